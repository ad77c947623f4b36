/*
 * Keeps the text of a control and one dataset field in step, in both directions. Dataset signals
 * lead to refresh(), which writes the field into the control; edit signals lead to push(), which
 * writes the control's text into the field. Two flags break the loop between them: m_refreshing
 * mutes edits caused by refresh(), and m_pushing mutes refreshes caused by push(). m_pending
 * remembers that the last text was refused.
 */
#include "settings/FieldBinding.h"

#include "data/Dataset.h"
#include "platform/ErrorSink.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

FieldBinding::FieldBinding(QWidget *control, Dataset &dataset, QString field, ErrorSink &errors,
                           std::function<QString()> read, std::function<void(const QString &)> write)
    : QObject(control),
      m_control(control),
      m_dataset(dataset),
      m_field(std::move(field)),
      m_errors(errors),
      m_read(std::move(read)),
      m_write(std::move(write))
{
    connect(&dataset, &QAbstractItemModel::modelReset, this, &FieldBinding::refresh);
    connect(&dataset, &QAbstractItemModel::dataChanged, this, &FieldBinding::refresh);
    connect(&dataset, &QAbstractItemModel::rowsRemoved, this, &FieldBinding::refresh);
    connect(&dataset, &Dataset::currentRowChanged, this, &FieldBinding::refresh);
    connect(&dataset, &Dataset::stateChanged, this, &FieldBinding::refresh);
    // The dataset may already be open, in which case no signal would come to fill the control.
    refresh();
}

FieldBinding *FieldBinding::bind(QLineEdit *edit, Dataset &dataset, const QString &field, ErrorSink &errors)
{
    auto *b = new FieldBinding(edit, dataset, field, errors, [edit] { return edit->text(); },
                               [edit](const QString &text) { edit->setText(text); });
    connect(edit, &QLineEdit::textEdited, b, &FieldBinding::userEdited);
    connect(edit, &QLineEdit::editingFinished, b, &FieldBinding::editingFinished);
    return b;
}

FieldBinding *FieldBinding::bind(QPlainTextEdit *edit, Dataset &dataset, const QString &field, ErrorSink &errors)
{
    auto *b = new FieldBinding(edit, dataset, field, errors, [edit] { return edit->toPlainText(); },
                               [edit](const QString &text) { edit->setPlainText(text); });
    // textChanged also fires when refresh() sets the text, unlike the line edit's textEdited, so
    // this binding depends on the m_refreshing check in userEdited().
    connect(edit, &QPlainTextEdit::textChanged, b, &FieldBinding::userEdited);
    return b;
}

FieldBinding *FieldBinding::bind(QComboBox *box, Dataset &dataset, const QString &field, ErrorSink &errors)
{
    auto *b = new FieldBinding(box, dataset, field, errors, [box] { return box->currentText(); },
                               [box](const QString &text) { box->setCurrentText(text); });
    connect(box, &QComboBox::currentTextChanged, b, &FieldBinding::userEdited);
    return b;
}

void FieldBinding::refresh()
{
    if (!m_control || m_pushing)
        return;
    m_control->setEnabled(m_dataset.isOpen());
    const QString text = m_dataset.text(m_field);
    m_pending = false;
    // Setting an equal text again would still move the text cursor, so it is skipped.
    if (m_read() == text)
        return;
    m_refreshing = true;
    m_write(text);
    m_refreshing = false;
}

void FieldBinding::userEdited()
{
    if (!m_refreshing)
        push(false);
}

void FieldBinding::editingFinished()
{
    if (m_pending)
        push(true);
}

void FieldBinding::push(bool report)
{
    if (!m_dataset.isOpen())
        return;
    const QString text = m_read();
    // A pending text is written even when it equals the field. With 12 in the field, a refused "-"
    // sets m_pending; typing 12 again then goes through setText() and clears the flag.
    if (text == m_dataset.text(m_field) && !m_pending)
        return;
    m_pushing = true;
    bool stored = false;
    if (report) {
        stored = guarded(m_errors, m_control.data(), [&] { m_dataset.setText(m_field, text); });
    } else {
        try {
            m_dataset.setText(m_field, text);
            stored = true;
        } catch (const VelmorError &) {
        }
    }
    m_pushing = false;
    m_pending = !stored;
    // This works only after m_pushing is cleared, as refresh() returns at once while it is set.
    // The refresh also drops the pending state.
    if (report && !stored)
        refresh();   // back to what the row holds
}
