/*
 * Carries values both ways between a dataset's current row and the bound controls. Row to control
 * runs through load() and show(), with m_loading set so that signals sent by the controls
 * meanwhile are not taken for user edits. Control to row starts in userEdited() and
 * editingFinished(): OnEdit writes through push(), OnCommit marks the binding and writes it later
 * through commit(). During a write, m_pushing and m_committing keep the row's own change signals
 * from overwriting text. The dataset and the error sink are held by reference and must outlive the
 * mapper.
 */
#include "ui/DatasetMapper.h"

#include "data/Dataset.h"
#include "platform/ErrorSink.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

struct DatasetMapper::Binding
{
    // Becomes null when the widget is destroyed, so a binding may outlast its control.
    QPointer<QWidget> control;
    QString field;
    Accessors accessors;
    QComboBox *lookup = nullptr;   // a lookup: the row's value is the key of a row of `choices`
    Dataset *choices = nullptr;
    QString key;
    bool modified = false;   // OnCommit: changed by the user since it last showed the row
    bool pending = false;    // OnEdit: holds a text the field has not taken yet
};

namespace {

// Ends the editing of a text edit when the focus leaves it (a popup such as its own context
// menu is no leaving).
class FocusOutWatch final : public QObject
{
public:
    // The watch is a child of the widget and goes with it. The mapper may go earlier, hence the
    // QPointer to it.
    FocusOutWatch(QWidget *watched, DatasetMapper *mapper) : QObject(watched), m_watched(watched), m_mapper(mapper)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_mapper && event->type() == QEvent::FocusOut
            && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            m_mapper->editingFinished(m_watched);
        return false;
    }

private:
    QWidget *m_watched;
    QPointer<DatasetMapper> m_mapper;
};

}   // namespace

DatasetMapper::DatasetMapper(Dataset &dataset, ErrorSink &errors, Submit submit, QObject *parent)
    : QObject(parent), m_dataset(dataset), m_errors(errors), m_submit(submit)
{
    // OnEdit keeps no unsaved edits apart from a held-back text, so any change may reload every
    // control. OnCommit has to tell a move to another row, which replaces everything, from a
    // change within the row, which spares the user's edits.
    if (submit == Submit::OnEdit) {
        connect(&dataset, &QAbstractItemModel::modelReset, this, &DatasetMapper::refresh);
        connect(&dataset, &QAbstractItemModel::dataChanged, this, &DatasetMapper::refresh);
        connect(&dataset, &QAbstractItemModel::rowsRemoved, this, &DatasetMapper::refresh);
        connect(&dataset, &Dataset::currentRowChanged, this, &DatasetMapper::refresh);
        connect(&dataset, &Dataset::stateChanged, this, &DatasetMapper::refresh);
    } else {
        connect(&dataset, &Dataset::currentRowChanged, this, &DatasetMapper::rowMoved);
        connect(&dataset, &QAbstractItemModel::modelReset, this, &DatasetMapper::rowMoved);
        connect(&dataset, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) { rowDataChanged(from.row(), to.row()); });
    }
}

DatasetMapper::~DatasetMapper()
{
    // The controls may outlive the mapper: nothing they signal may reach it any more.
    for (const auto &b : m_bindings)
        if (b->control)
            b->control->disconnect(this);
}

DatasetMapper::Binding &DatasetMapper::bind(QWidget *control, const QString &field, Accessors accessors)
{
    auto b = std::make_unique<Binding>();
    b->control = control;
    b->field = field;
    b->accessors = std::move(accessors);
    // The vector holds pointers, so the reference returned here and the address in m_pushing stay
    // valid when later bindings make it grow.
    m_bindings.push_back(std::move(b));
    return *m_bindings.back();
}

void DatasetMapper::addLineEdit(QLineEdit *edit, const QString &field)
{
    const bool onCommit = m_submit == Submit::OnCommit;
    Binding &b = bind(edit, field,
                      {[edit] { return edit->text(); },
                       [edit, onCommit](const QString &text) {
                           edit->setText(text);
                           if (onCommit)
                               edit->setCursorPosition(0);   // the start of a long text
                       }});
    // textEdited is sent for typing but not for setText(), so showing the row does not come back
    // as an edit.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { userEdited(edit); });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { editingFinished(edit); });
    show(b);
}

void DatasetMapper::addTextEdit(QPlainTextEdit *edit, const QString &field)
{
    Binding &b =
        bind(edit, field,
             {[edit] { return edit->toPlainText(); }, [edit](const QString &text) { edit->setPlainText(text); }});
    // textChanged is also sent for setPlainText(); the m_loading test in userEdited() filters that
    // out.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] { userEdited(edit); });
    // QPlainTextEdit has no editingFinished signal, so the watch supplies the end of an edit.
    if (m_submit == Submit::OnCommit)
        new FocusOutWatch(edit, this);
    show(b);
}

void DatasetMapper::addComboBox(QComboBox *box, const QString &field)
{
    const bool onCommit = m_submit == Submit::OnCommit;
    Binding &b = bind(box, field,
                      {[box] { return box->currentText(); },
                       [box, onCommit](const QString &text) {
                           if (!onCommit) {
                               box->setCurrentText(text);
                               return;
                           }
                           // A text missing from the list gives index -1, which shows nothing in a
                           // fixed box. Selecting an index also changes the text of an editable
                           // box, so the row's text is set after it.
                           box->setCurrentIndex(box->findText(text, Qt::MatchExactly));
                           if (box->isEditable())
                               box->setEditText(text);
                       }});
    if (onCommit) {
        if (box->isEditable()) {
            connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, box] { userEdited(box); });
            connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box] { editingFinished(box); });
        }
        // activated is sent for the user's choice, not for setCurrentIndex(). A choice is a
        // complete edit, so it is marked and committed in one go.
        connect(box, &QComboBox::activated, this, [this, box] {
            userEdited(box);
            editingFinished(box);
        });
    } else {
        connect(box, &QComboBox::currentTextChanged, this, [this, box] { userEdited(box); });
    }
    // New choices may change what an editable box shows.
    connect(box->model(), &QAbstractItemModel::modelReset, this, [this, box] {
        if (Binding *bound = bindingOf(box); bound && !bound->modified)
            show(*bound);
    });
    show(b);
}

void DatasetMapper::addLookup(QComboBox *box, const QString &field, Dataset &choices, const QString &key)
{
    // There is no setText because show() selects a lookup's entry by key.
    Binding &b = bind(box, field, {[box] { return box->currentText(); }, {}});
    b.lookup = box;
    b.choices = &choices;
    b.key = key;
    connect(box, &QComboBox::activated, this, [this, box] {
        userEdited(box);
        editingFinished(box);
    });
    // The list follows its rows; a choice the user has not made yet follows the row's value.
    auto choicesChanged = [this, box] {
        if (Binding *bound = bindingOf(box); bound && !bound->modified)
            show(*bound);
    };
    connect(&choices, &QAbstractItemModel::modelReset, this, choicesChanged);
    connect(&choices, &QAbstractItemModel::rowsInserted, this, choicesChanged);
    connect(&choices, &QAbstractItemModel::rowsRemoved, this, choicesChanged);
    connect(&choices, &QAbstractItemModel::dataChanged, this, choicesChanged);
    show(b);
}

void DatasetMapper::addControl(QWidget *control, const QString &field, Accessors accessors)
{
    show(bind(control, field, std::move(accessors)));
}

DatasetMapper::Binding *DatasetMapper::bindingOf(const QWidget *control) const
{
    for (const auto &b : m_bindings)
        if (b->control == control)
            return b.get();
    return nullptr;
}

QWidget *DatasetMapper::controlOf(const QWidget *widget) const
{
    // Climbs the parents, so that the line edit inside an editable combo box leads to the box that
    // was bound.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (Binding *b = bindingOf(w))
            return b->control;
    return nullptr;
}

QList<QWidget *> DatasetMapper::controls() const
{
    QList<QWidget *> all;
    // A control destroyed since it was bound appears here as a null pointer.
    for (const auto &b : m_bindings)
        all << b->control;
    return all;
}

QString DatasetMapper::textOf(const QWidget *control) const
{
    const Binding *b = bindingOf(control);
    return b && b->control ? b->accessors.text() : QString();
}

bool DatasetMapper::isModified(const QWidget *control) const
{
    const Binding *b = bindingOf(control);
    return b && b->modified;
}

QVariant DatasetMapper::chosenKey(const QComboBox *lookup) const
{
    const Binding *b = bindingOf(lookup);
    if (!b || !b->choices)
        return {};
    const int row = lookup->currentIndex();
    // The box lists the choices in their row order, so its index serves as the row number: entry 2
    // takes its key from row 2.
    return row < 0 ? QVariant() : b->choices->value(row, b->key);
}

void DatasetMapper::userEdited(QWidget *control)
{
    Binding *b = bindingOf(control);
    if (!b || m_loading)
        return;
    // The user is still typing, so a refusal is kept quiet and remembered as pending.
    if (m_submit == Submit::OnEdit)
        push(*b, false);
    else
        b->modified = true;
}

void DatasetMapper::editingFinished(QWidget *control)
{
    Binding *b = bindingOf(control);
    if (!b)
        return;
    if (m_submit == Submit::OnEdit) {
        // A text that was taken while typing is already in the row; just a refused one is tried
        // again, this time with a report.
        if (b->pending)
            push(*b, true);
    } else {
        commitReported(*b);
    }
}

void DatasetMapper::show(Binding &b)
{
    if (!b.control)
        return;
    if (m_submit == Submit::OnEdit) {
        if (m_pushing == &b)
            return;   // the row took this control's own text
        // This follows the dataset's state because stateChanged leads here through refresh().
        b.control->setEnabled(m_dataset.isOpen());
        b.pending = false;
    }
    // The old value is restored instead of false, so a nested show() does not end the outer one's
    // protection.
    const bool wasLoading = m_loading;
    m_loading = true;
    if (b.lookup) {
        const QVariant key = m_dataset.value(b.field);
        // Index -1 clears the selection when the row has no value or the choices are closed.
        b.lookup->setCurrentIndex(key.isNull() || !b.choices->isOpen() ? -1 : b.choices->findRow(b.key, key));
    } else {
        const QString text = m_dataset.text(b.field);
        // While the user types into a control of an OnEdit mapper, the row changes with every
        // key: a control that already shows the row's text is left alone.
        if (m_submit == Submit::OnCommit || b.accessors.text() != text)
            b.accessors.setText(text);
    }
    m_loading = wasLoading;
    b.modified = false;
}

void DatasetMapper::load(bool all)
{
    // With all false, a control with an uncommitted edit is passed over and keeps its text.
    for (const auto &b : m_bindings)
        if (all || !b->modified)
            show(*b);
}

void DatasetMapper::refresh()
{
    load(true);
}

void DatasetMapper::commit(Binding &b)
{
    if (!b.modified || !b.control)
        return;
    try {
        if (b.lookup) {
            const QVariant chosen = chosenKey(b.lookup);
            const QVariant now = m_dataset.value(b.field);
            // Null is compared apart from the text, so null and an empty string count as
            // different. Other values are compared as text: the number 7 and the string "7" are
            // equal and cause no write.
            if (chosen.isNull() != now.isNull() || (!chosen.isNull() && chosen.toString() != now.toString()))
                m_dataset.setValue(b.field, chosen);
        } else {
            const QString text = b.accessors.text();
            // An equal text is not written, so leaving a control with its old value restored does
            // not touch the row.
            if (text != m_dataset.text(b.field))
                m_dataset.setText(b.field, text);
        }
        b.modified = false;
    } catch (...) {
        // This also clears the modified mark, so the refused text is not tried again by the next
        // commitAll().
        show(b);   // the control shows the row's value again
        throw;
    }
}

void DatasetMapper::commitAll()
{
    // Writing one field makes the dataset signal a change. While this count is above zero,
    // rowDataChanged() and rowMoved() ignore it, so controls still waiting for their turn keep
    // their edits. It is a count because commits may nest.
    ++m_committing;
    try {
        for (const auto &b : m_bindings)
            commit(*b);
    } catch (...) {
        --m_committing;
        // Fields written before the refusal stay in the row. Bindings after it are still marked
        // modified, so this reload leaves their text for another attempt.
        load(false);
        throw;
    }
    --m_committing;
    load(false);
}

void DatasetMapper::commitReported(Binding &b)
{
    if (m_loading)
        return;
    guarded(m_errors, b.control.data(), [this, &b] {
        ++m_committing;
        try {
            commit(b);
        } catch (...) {
            // The count has to drop on failure too, or later row changes would go unnoticed.
            --m_committing;
            throw;
        }
        --m_committing;
        // Catches up on the signals ignored during the commit, such as other fields that changed
        // with this one.
        load(false);
    });
}

void DatasetMapper::push(Binding &b, bool report)
{
    if (!m_dataset.isOpen())
        return;
    const QString text = b.accessors.text();
    // A pending text is pushed even when it equals the row's: if the row holds 5, "-" is refused
    // and the user types 5 again, this second push clears the pending mark.
    if (text == m_dataset.text(b.field) && !b.pending)
        return;
    // The write sends change signals that reload the controls. show() skips this binding, so the
    // text and cursor under the user's hands stay put while the others refresh.
    m_pushing = &b;
    bool stored = false;
    if (report) {
        stored = guarded(m_errors, b.control.data(), [&] { m_dataset.setText(b.field, text); });
    } else {
        try {
            m_dataset.setText(b.field, text);
            stored = true;
        } catch (const VelmorError &) { }
    }
    // Must be cleared before the show() below, which would otherwise skip this binding and leave
    // the refused text standing.
    m_pushing = nullptr;
    b.pending = !stored;
    if (report && !stored)
        show(b);   // back to what the row holds
}

void DatasetMapper::rowDataChanged(int firstRow, int lastRow)
{
    if (m_committing)
        return;
    const int row = m_dataset.currentRow();
    // With current row 3, a change to rows 2 to 5 reloads the controls and one to rows 4 to 5 does
    // not.
    if (row >= firstRow && row <= lastRow)
        load(false);
}

void DatasetMapper::rowMoved()
{
    // A control written while the row is appended (the list was empty) keeps the others' edits.
    if (m_committing)
        return;
    // Uncommitted edits belong to the row just left and are dropped here, so a caller that wants
    // them kept runs commitAll() before moving.
    load(true);
}
