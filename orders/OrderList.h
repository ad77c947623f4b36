#pragma once

#include "orders/DateWindow.h"
#include "orders/OrderListStatements.h"

#include <QMap>
#include <QObject>

#include <functional>

class QLineEdit;
class QToolButton;
class QWidget;
class FlatButton;
struct AppContext;

// The toolbar controls of the order list and the operations that choose its rows: the refresh
// (`SearchClick`) with the "Search:" box, and the "Check-In:", "Check-Out:" and "Status:" buttons.
class OrderList : public QObject
{
    Q_OBJECT
public:
    // Places its controls on `toolbar`. The window it selects is the context's date window.
    OrderList(AppContext &ctx, QWidget *toolbar, QObject *parent = nullptr);

    // Runs at the end of every successful refresh (the calendar fill while its page is active).
    void setAfterRefresh(std::function<void()> action) { m_afterRefresh = std::move(action); }

    // The refresh: the window's orders matching the search text, the focus rule, then the
    // follow-up. Throws VelmorError; the list then stays closed.
    void SearchClick();
    void checkIn(DateWindow::CheckIn shortcut);
    void checkOut(DateWindow::CheckOut shortcut);
    void status(OrderListStatements::StatusFilter filter);

    // What the shortcut's button runs when it is pressed ("TODAY" after LOGIN, "This Month" for
    // the calendar and the charts): a failure goes to the application-wide handler as that
    // button's. Returns whether the list was read.
    bool runCheckIn(DateWindow::CheckIn shortcut);
    // The statement the shortcut's refresh would load now (to be read ahead of it).
    QString checkInStatement(DateWindow::CheckIn shortcut) const;

    QLineEdit *searchBox() const { return LabeledEdit1; }
    // "ARRIVALS": opens the front desk's sheet of the day (wired by the main window).
    FlatButton *arrivalsButton() const { return m_arrivals; }

    // Makes `orderId` the list's current order: the cursor moves to it when the list holds it,
    // otherwise the list shows the orders staying on `day` (arriving, leaving or in the house)
    // first. Returns whether the order is current. Throws VelmorError.
    bool showOrder(qlonglong orderId, const QDate &day);

Q_SIGNALS:
    // The refresh is about to read the rows for the text of the search box: the rows it gives are
    // the database's answer to that text, not to be narrowed by it again.
    void databaseSearchStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FlatButton *addButton(const char *name, const char *caption, int left, int top);
    void buildSearchBox();
    void buildButtons();
    QString refreshStatement(const DateRange &window) const;

    AppContext &m_ctx;
    QWidget *m_toolbar;
    QMap<DateWindow::CheckIn, FlatButton *> m_checkInButtons;
    QLineEdit *LabeledEdit1 = nullptr;
    QToolButton *Search = nullptr;
    FlatButton *m_arrivals = nullptr;
    std::function<void()> m_afterRefresh;
};
