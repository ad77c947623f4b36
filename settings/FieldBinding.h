#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Dataset;
class ErrorSink;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Ties one entry control to one field of a dataset's current row: what the user types goes
// straight into the row (putting it into editing), and the control shows the row's value
// whenever the dataset loads, moves or changes. The control is enabled only while the dataset
// is open.
class FieldBinding : public QObject
{
    Q_OBJECT
public:
    static FieldBinding *bind(QLineEdit *edit, Dataset &dataset, const QString &field, ErrorSink &errors);
    static FieldBinding *bind(QPlainTextEdit *edit, Dataset &dataset, const QString &field, ErrorSink &errors);
    // An editable drop-down list: a choice or typed text.
    static FieldBinding *bind(QComboBox *box, Dataset &dataset, const QString &field, ErrorSink &errors);

    const QString &field() const { return m_field; }
    // Shows the dataset's value in the control.
    void refresh();

private:
    FieldBinding(QWidget *control, Dataset &dataset, QString field, ErrorSink &errors,
                 std::function<QString()> read, std::function<void(const QString &)> write);
    // A text the field cannot take yet (half a date, a lone minus) is held back quietly while
    // typing and reported when the user leaves the control.
    void userEdited();
    void editingFinished();
    void push(bool report);

    QPointer<QWidget> m_control;
    Dataset &m_dataset;
    QString m_field;
    ErrorSink &m_errors;
    std::function<QString()> m_read;
    std::function<void(const QString &)> m_write;
    bool m_refreshing = false;
    bool m_pushing = false;
    bool m_pending = false;
};
