#pragma once

#include <QComboBox>
#include <QDate>
#include <QIdentityProxyModel>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

// A date box that can be empty: the day as "yyyy-MM-dd" text (typed or picked) and a button
// that drops a calendar down.
class DateBox : public QWidget
{
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_edit; }
    QCalendarWidget *calendar() const { return m_calendar; }
    QString text() const;
    void setText(const QString &text);   // as loaded from the row; not an edit by the user
    // The day the box shows; invalid when it is empty or holds no day.
    QDate date() const;
    bool isCalendarOpen() const;

public Q_SLOTS:
    void openCalendar();
    void closeCalendar();
    // What a click on a day of the calendar does: the day goes into the box, the calendar closes.
    void pick(const QDate &day);

Q_SIGNALS:
    void textEdited();        // the user typed
    void editingFinished();   // typing ended (Enter or the box lost the focus)
    void picked();            // a day was picked in the calendar
    void calendarClosed();    // the calendar closed, whether a day was picked or not

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup;
    QCalendarWidget *m_calendar;
};

// A drop-down list that says when its list closes (after the chosen row has been taken).
class ListBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    void closedUp();

private:
    bool m_open = false;
};

// Shows one heading over the list column of a drop-down list (and passes everything else on).
class HeadingProxy : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Headings by the source's column (field) name.
    void setHeadings(QHash<QString, QString> headings) { m_headings = std::move(headings); }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QHash<QString, QString> m_headings;
};
