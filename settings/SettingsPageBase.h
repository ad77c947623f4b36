#pragma once

#include <QString>
#include <QWidget>

class Dataset;
class DatasetGrid;
class DatasetMapper;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
struct AppContext;

// One page of the Settings tab. A page edits one dataset (or none); the contract every page
// shares: load() when the page is shown, save() writes the row being edited, discard() drops it.
class SettingsPageBase : public QWidget
{
    Q_OBJECT
public:
    // Whether a failed Save reaches the application-wide error handler or is ignored (the row
    // stays in editing either way).
    enum class SaveFailure { Report, Ignore };

    SettingsPageBase(AppContext &ctx, const QString &caption, Dataset *dataset, QWidget *parent = nullptr);

    const QString &caption() const { return m_caption; }
    Dataset *dataset() const { return m_dataset; }

    // Runs each time the page is shown; by default it changes nothing.
    virtual void load() { }
    // Writes the dataset's row when one is being edited or added and has been changed; returns
    // whether it wrote. Throws VelmorError when the post is refused.
    bool save();
    // Drops the changes of the row being edited (a new row goes away).
    void discard();
    // Appends an empty row to fill in the grid.
    void add();
    // Deletes the grid's current row from the database at once; a new row is only dropped.
    void remove();

protected:
    // The page's content goes here, between the caption and the buttons.
    QBoxLayout *content() const { return m_content; }
    // The grid the row commands act on (Add, Remove, and Save commits its open cell editor).
    void setGrid(DatasetGrid *grid) { m_grid = grid; }
    // The icon buttons at the lower right, named AddButton, RemoveButton and SaveButton.
    QToolButton *addRowButtons();
    QToolButton *addSaveButton(SaveFailure failure);
    QBoxLayout *buttonBar() const { return m_buttons; }
    // Runs `save()` from a button: a failure is reported or ignored.
    void saveFrom(QObject *button, SaveFailure failure);

    // Entry controls bound to a field of the page's dataset, named after the field, with
    // their label as buddy: what the user types goes into the row at once.
    enum class Entry { Plain, Masked, WholeNumber };
    QLineEdit *addLineEdit(QFormLayout *form, const QString &label, const QString &field, Entry entry = Entry::Plain);
    QPlainTextEdit *addTextEdit(QFormLayout *form, const QString &label, const QString &field, int height);
    QPlainTextEdit *textEdit(const QString &accessibleName, const QString &field);
    QComboBox *addComboBox(QFormLayout *form, const QString &label, const QString &field, const QStringList &items);
    // A yes/no field (1 or 0): ticked when the row holds a true value.
    QCheckBox *addCheckBox(QFormLayout *form, const QString &label, const QString &field);
    static QFormLayout *newForm();

    AppContext &m_ctx;

private:
    DatasetMapper &mapper();
    QToolButton *iconButton(const QString &objectName, const QString &hint, const QString &icon);

    QString m_caption;
    Dataset *m_dataset;
    DatasetGrid *m_grid = nullptr;
    DatasetMapper *m_mapper = nullptr;
    QBoxLayout *m_content;
    QBoxLayout *m_buttons;
};
