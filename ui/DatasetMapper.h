#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class Dataset;
class ErrorSink;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Shows the current row of a dataset in entry controls, one field per control, and writes what
// the user enters back into the row. A control the user has not changed always shows the row.
//
// Two ways of writing:
//  - OnEdit (the settings pages): every change goes into the row at once, putting it into
//    editing. A text the field cannot take yet (half a date, a lone minus) is held back quietly
//    while typing and reported when the user leaves the control. Controls are enabled only while
//    the dataset is open, and a control already showing the row's text is left as it is.
//  - OnCommit (the order editor): a changed control writes its text when its editing ends (Enter,
//    leaving it, a choice from its list) or when commitAll() runs before an action; a text the
//    field refuses is reported and the control shows the row's value again.
class DatasetMapper : public QObject
{
    Q_OBJECT
public:
    enum class Submit { OnEdit, OnCommit };

    // How the mapper reads and writes a control of another kind. Such a control reports its
    // user's edits with userEdited() and the end of an edit with editingFinished().
    struct Accessors
    {
        std::function<QString()> text;
        std::function<void(const QString &)> setText;
    };

    DatasetMapper(Dataset &dataset, ErrorSink &errors, Submit submit, QObject *parent = nullptr);
    ~DatasetMapper() override;

    Dataset &dataset() const { return m_dataset; }

    void addLineEdit(QLineEdit *edit, const QString &field);
    void addTextEdit(QPlainTextEdit *edit, const QString &field);
    // An editable box takes typed text or a choice; a box that is not editable shows the item
    // with the row's text.
    void addComboBox(QComboBox *box, const QString &field);
    // A list of the rows of `choices` (in their order): the field holds the `key` of the chosen row.
    void addLookup(QComboBox *box, const QString &field, Dataset &choices, const QString &key);
    void addControl(QWidget *control, const QString &field, Accessors accessors);

    void userEdited(QWidget *control);
    void editingFinished(QWidget *control);

    // The bound control that is `widget` or holds it (nullptr for none).
    QWidget *controlOf(const QWidget *widget) const;
    QList<QWidget *> controls() const;
    QString textOf(const QWidget *control) const;
    bool isModified(const QWidget *control) const;
    // The key of the row chosen in a lookup (null when none is).
    QVariant chosenKey(const QComboBox *lookup) const;

    // Writes the changed controls' values into the row. Throws the first refusal; that control
    // then shows the row again, the others keep their text.
    void commitAll();
    // Shows the row in every control, or only in those the user has not changed.
    void load(bool all);

private:
    struct Binding;
    Binding &bind(QWidget *control, const QString &field, Accessors accessors);
    Binding *bindingOf(const QWidget *control) const;
    void show(Binding &b);
    void commit(Binding &b);
    void commitReported(Binding &b);
    void push(Binding &b, bool report);
    void rowDataChanged(int firstRow, int lastRow);
    void rowMoved();
    void refresh();

    Dataset &m_dataset;
    ErrorSink &m_errors;
    Submit m_submit;
    std::vector<std::unique_ptr<Binding>> m_bindings;
    bool m_loading = false;
    int m_committing = 0;
    Binding *m_pushing = nullptr;
};
