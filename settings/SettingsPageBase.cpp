/*
 * Gives the settings pages their frame: a caption, a content area, a button row, form controls
 * bound to dataset fields and the commands behind the buttons. A typed value passes through the
 * mapper into the dataset's row, and save() posts that row to the database. When a grid is set,
 * save(), add() and remove() first commit its open cell editor, as that text is not in the row
 * yet. Without a dataset these commands do nothing, but the bound controls need one, because
 * mapper() dereferences it.
 */
#include "settings/SettingsPageBase.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "settings/DatasetGrid.h"
#include "ui/DatasetMapper.h"
#include "ui/PasswordLook.h"
#include "ui/PictureButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

SettingsPageBase::SettingsPageBase(AppContext &ctx, const QString &caption, Dataset *dataset, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_caption(caption), m_dataset(dataset)
{
    setAccessibleName(caption);
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(8);
    auto *heading = new QLabel(caption, this);
    heading->setObjectName(QStringLiteral("PageCaption"));
    heading->setFont(openSans(17, true));
    layout->addWidget(heading);
    m_content = new QVBoxLayout;
    m_content->setSpacing(6);
    // Only the content has a stretch factor, so spare height goes to it and the buttons stay at
    // the bottom.
    layout->addLayout(m_content, 1);
    m_buttons = new QHBoxLayout;
    // This leading stretch pushes the buttons added later to the right.
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
}

bool SettingsPageBase::save()
{
    if (m_grid)
        m_grid->commitPendingEdit();
    // An untouched new row (offered at login on an empty list) is not written.
    if (!m_dataset || !m_dataset->isOpen() || !m_dataset->isEditing() || !m_dataset->isModified())
        return false;
    // A refused post leaves by exception, so true means that the row was written.
    m_dataset->post();
    return true;
}

void SettingsPageBase::discard()
{
    if (m_dataset && m_dataset->isOpen())
        m_dataset->cancel();
}

void SettingsPageBase::add()
{
    if (m_grid)
        m_grid->commitPendingEdit();
    if (m_dataset)
        m_dataset->append();
}

void SettingsPageBase::remove()
{
    if (!m_dataset)
        return;
    if (m_grid) {
        m_grid->commitPendingEdit();
        // The dataset removes its own current row, so that is first set to the grid's. The commit
        // comes before the row is read. With no current cell the row is -1, and the dataset's
        // position stays as it is.
        const int row = m_grid->currentIndex().row();
        if (row >= 0 && m_dataset->isOpen())
            m_dataset->setCurrentRow(row);
    }
    m_dataset->remove();
}

void SettingsPageBase::saveFrom(QObject *button, SaveFailure failure)
{
    if (failure == SaveFailure::Report) {
        guarded(m_ctx.errors, button, [this] { save(); });
        return;
    }
    // Only VelmorError is swallowed; other exceptions pass through to the caller.
    try {
        save();
    } catch (const VelmorError &) {
        // This page's Save stays silent; the row stays in editing for another try.
    }
}

QToolButton *SettingsPageBase::iconButton(const QString &objectName, const QString &hint, const QString &icon)
{
    auto *b = new QToolButton(this);
    b->setObjectName(objectName);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(QIcon(picture(icon, QSize(32, 32))));
    b->setIconSize(QSize(32, 32));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // Taking the focus on a click closes an open cell editor first, as leaving the cell would.
    b->setFocusPolicy(Qt::StrongFocus);
    m_buttons->addWidget(b);
    return b;
}

// Returns the Remove button only; the Add button can be found by its object name.
QToolButton *SettingsPageBase::addRowButtons()
{
    QToolButton *add =
        iconButton(QStringLiteral("AddButton"), tr("Add service"), QStringLiteral(":/pictures/settings-add.svg"));
    // The local `add` hides the method of the same name, hence `this->add()`. The same holds for
    // `remove` below.
    connect(add, &QToolButton::clicked, this, [this, add] { guarded(m_ctx.errors, add, [this] { this->add(); }); });
    QToolButton *remove = iconButton(QStringLiteral("RemoveButton"), tr("Remove service"),
                                     QStringLiteral(":/pictures/settings-remove.svg"));
    connect(remove, &QToolButton::clicked, this,
            [this, remove] { guarded(m_ctx.errors, remove, [this] { this->remove(); }); });
    return remove;
}

QToolButton *SettingsPageBase::addSaveButton(SaveFailure failure)
{
    QToolButton *save =
        iconButton(QStringLiteral("SaveButton"), tr("Save"), QStringLiteral(":/pictures/settings-save.svg"));
    connect(save, &QToolButton::clicked, this, [this, save, failure] { saveFrom(save, failure); });
    return save;
}

// Created with the first bound control, so a page that binds none has no mapper. All controls of a
// page share the one.
DatasetMapper &SettingsPageBase::mapper()
{
    // What the user types goes into the row at once.
    if (!m_mapper)
        m_mapper = new DatasetMapper(*m_dataset, m_ctx.errors, DatasetMapper::Submit::OnEdit, this);
    return *m_mapper;
}

QFormLayout *SettingsPageBase::newForm()
{
    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(5);
    return form;
}

QLineEdit *SettingsPageBase::addLineEdit(QFormLayout *form, const QString &label, const QString &field, Entry entry)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(field);
    edit->setAccessibleName(label);
    if (entry == Entry::Masked) {
        showAsPassword(*edit);
    } else if (entry == Entry::WholeNumber) {
        // The validator matches the whole text: "-12" can be typed, "1.5" cannot. Empty text
        // passes too, so a number can be cleared.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), edit));
    }
    auto *caption = new QLabel(label, this);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    mapper().addLineEdit(edit, field);
    return edit;
}

// Makes the bound box without a label or a place in a layout; the caller has to add it to one, as
// addTextEdit() does.
QPlainTextEdit *SettingsPageBase::textEdit(const QString &accessibleName, const QString &field)
{
    auto *edit = new QPlainTextEdit(this);
    edit->setObjectName(field);
    edit->setAccessibleName(accessibleName);
    // Tab moves on to the next control instead of putting a tab character into the text.
    edit->setTabChangesFocus(true);
    mapper().addTextEdit(edit, field);
    return edit;
}

QPlainTextEdit *SettingsPageBase::addTextEdit(QFormLayout *form, const QString &label, const QString &field, int height)
{
    QPlainTextEdit *edit = textEdit(label, field);
    edit->setFixedHeight(height);
    auto *caption = new QLabel(label, this);
    // The label lines up with the first line of the tall box rather than with its middle.
    caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

QCheckBox *SettingsPageBase::addCheckBox(QFormLayout *form, const QString &label, const QString &field)
{
    auto *box = new QCheckBox(label, this);
    box->setObjectName(field);
    box->setAccessibleName(label);
    form->addRow(box);
    // The first function gives the box's state as field text, the second shows field text in the
    // box. "1" and "true" in any letter case tick it; other text, including empty, clears it. A
    // stored "TRUE" is thus shown ticked, and the box itself reports "1".
    mapper().addControl(box, field,
                        {[box] { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); },
                         [box](const QString &text) {
                             box->setChecked(text == QLatin1String("1")
                                             || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
                         }});
    // A click is a finished entry, unlike typing, so the edit and its end are reported together.
    // The connection follows addControl(), so the mapper already knows the box by then.
    connect(box, &QCheckBox::toggled, this, [this, box] {
        mapper().userEdited(box);
        mapper().editingFinished(box);
    });
    return box;
}

QComboBox *SettingsPageBase::addComboBox(QFormLayout *form, const QString &label, const QString &field,
                                         const QStringList &items)
{
    auto *box = new QComboBox(this);
    box->setObjectName(field);
    box->setAccessibleName(label);
    box->setEditable(true);
    // In an editable combo box the inner line edit is what the user types in, so it needs the name
    // as well.
    box->lineEdit()->setAccessibleName(label);
    // Pressing Enter on typed text would otherwise add it to the list of choices.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    // Adding items to an empty box selects the first one, which would look like a stored value.
    // The box is cleared before it is bound, so that choice is not taken for the field's.
    box->setCurrentIndex(-1);
    auto *caption = new QLabel(label, this);
    caption->setBuddy(box);
    form->addRow(caption, box);
    mapper().addComboBox(box, field);
    return box;
}
