/*
 * Lays out the order list's toolbar controls at set pixel positions and turns clicks on them into
 * reads of the shared UniQuery1 dataset. The check-in buttons store a new date window in the
 * context and go through SearchClick, which reads the window and the search text back when it
 * builds the statement. The check-out and status buttons load their own statement directly,
 * without the search text, the databaseSearchStarted signal or the after-refresh action. Controls
 * are connected through connectGuarded with the context's error sink, so the handlers themselves
 * let exceptions pass.
 */
#include "orders/OrderList.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "platform/Clock.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "ui/FlatButton.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace {

constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 38;
constexpr int kGroupTop = 30;     // first row of buttons
// Rows start at 30, 72 and 114, so the third row of buttons ends at 152.
constexpr int kRowStep = 42;      // button height and a gap
constexpr int kColumnStep = 67;   // button width and a gap

QLabel *groupCaption(const QString &text, QWidget *parent, int left, int width)
{
    auto *caption = new QLabel(text, parent);
    caption->setGeometry(left, 8, width, 20);
    caption->setFont(openSans(12));
    return caption;
}

// A shortcut button: its caption may use the whole width, wrapped where long.
class ShortcutButton final : public FlatButton
{
public:
    using FlatButton::FlatButton;

protected:
    // Replaces the base class painting altogether, so the background has to be filled here before
    // the text. On a 60 by 38 button the caption gets 58 by 36 pixels, which lets a longer one
    // such as "Not Complete" break at its space.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), currentColor());
        p.setFont(font());
        p.setPen(Qt::white);
        p.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

}   // namespace

// The controls become children of `toolbar`, not of this object, so the member pointers are valid
// only while the toolbar lives. `ctx` is kept by reference and must outlive this object too.
OrderList::OrderList(AppContext &ctx, QWidget *toolbar, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_toolbar(toolbar)
{
    setObjectName(QStringLiteral("OrderList"));
    buildSearchBox();
    buildButtons();
}

void OrderList::buildSearchBox()
{
    auto *caption = new QLabel(tr("Search:"), m_toolbar);
    caption->setGeometry(12, 95, 50, 28);
    caption->setFont(openSans(13));

    LabeledEdit1 = new QLineEdit(m_toolbar);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1->setGeometry(62, 95, 110, 28);
    LabeledEdit1->setAccessibleName(tr("Search:"));
    // Mouse presses in the box reach eventFilter() first, which compares the watched object with
    // LabeledEdit1; the member must therefore be set by then.
    LabeledEdit1->installEventFilter(this);
    caption->setBuddy(LabeledEdit1);
    connectGuarded(m_ctx.errors, LabeledEdit1, &QLineEdit::returnPressed, this, [this] { SearchClick(); });

    // Typing narrows the rows shown; Enter or the magnifier runs the search in the database.
    Search = new QToolButton(m_toolbar);
    Search->setObjectName(QStringLiteral("Search"));
    Search->setGeometry(172, 95, 28, 28);
    Search->setIcon(QIcon(QStringLiteral(":/pictures/search.svg")));
    Search->setIconSize(QSize(18, 18));
    Search->setAutoRaise(true);
    Search->setAccessibleName(tr("Search"));
    Search->setToolTip(tr("Search"));
    connectGuarded(m_ctx.errors, Search, &QToolButton::clicked, this, [this] { SearchClick(); });

    m_arrivals = new FlatButton(tr("ARRIVALS"), m_toolbar);
    m_arrivals->setObjectName(QStringLiteral("ArrivalsButton"));
    m_arrivals->setAccessibleName(tr("ARRIVALS"));
    m_arrivals->setToolTip(tr("Arrivals, departures and stays in the house of a day, with the rooms' housekeeping"));
    m_arrivals->setGeometry(12, 133, 188, kButtonHeight);
    m_arrivals->setFont(openSans(17, true));
    m_arrivals->setIdleColor(Colors::darkTeal);
    m_arrivals->setHotColor(Colors::orange);
}

// `caption` arrives as untranslated text marked with QT_TR_NOOP and is translated here, since the
// tables in buildButtons() hold plain C strings. The caller connects the click.
FlatButton *OrderList::addButton(const char *name, const char *caption, int left, int top)
{
    auto *b = new ShortcutButton(tr(caption), m_toolbar);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(left, top, kButtonWidth, kButtonHeight);
    b->setFont(openSans(12));
    // The palette is read once, when the button is made; a later palette change does not reach the
    // idle colour set here.
    b->setIdleColor(QApplication::palette().color(QPalette::Dark));
    b->setHotColor(Colors::orange);
    return b;
}

void OrderList::buildButtons()
{
    using DateWindow::CheckIn;
    using DateWindow::CheckOut;
    using Filter = OrderListStatements::StatusFilter;

    // The caption spans the three columns below it: it runs from 215 to 410, and the last column
    // from 349 to 409.
    groupCaption(tr("Check-In:"), m_toolbar, 215, 195);
    struct In
    {
        const char *name;
        const char *caption;
        CheckIn shortcut;
    };
    const In checkIns[] = {{"cxButton1", QT_TR_NOOP("Week -"), CheckIn::WeekBack},
                           {"cxButton2", QT_TR_NOOP("This Week"), CheckIn::ThisWeek},
                           {"cxButton3", QT_TR_NOOP("Week +"), CheckIn::WeekAhead},
                           {"cxButton4", QT_TR_NOOP("Yesterday"), CheckIn::Yesterday},
                           {"cxButton13", QT_TR_NOOP("TODAY"), CheckIn::Today},
                           {"cxButton14", QT_TR_NOOP("Tomorrow"), CheckIn::Tomorrow},
                           {"cxButton15", QT_TR_NOOP("Month -"), CheckIn::MonthBack},
                           {"cxButton25", QT_TR_NOOP("This Month"), CheckIn::ThisMonth},
                           {"cxButton26", QT_TR_NOOP("Month +"), CheckIn::MonthAhead}};
    // Fills the grid row by row: i = 5 ("Tomorrow") gives column 2 and row 1, so left is 215 + 2 *
    // 67 = 349 and top is 30 + 42 = 72. The count must follow the table's length.
    for (int i = 0; i < 9; ++i) {
        FlatButton *b = addButton(checkIns[i].name, checkIns[i].caption, 215 + (i % 3) * kColumnStep,
                                  kGroupTop + (i / 3) * kRowStep);
        // The lambda runs long after the local table is gone, so it captures a copy of the value
        // instead of referring to the entry.
        const CheckIn shortcut = checkIns[i].shortcut;
        // Remembered so that runCheckIn() can report a failure as coming from this button.
        m_checkInButtons.insert(shortcut, b);
        connectGuarded(m_ctx.errors, b, &QPushButton::clicked, this, [this, shortcut] { checkIn(shortcut); });
    }

    groupCaption(tr("Check-Out:"), m_toolbar, 420, 68);
    struct Out
    {
        const char *name;
        const char *caption;
        CheckOut shortcut;
    };
    const Out checkOuts[] = {{"cxButton39", QT_TR_NOOP("Yesterday"), CheckOut::Yesterday},
                             {"cxButton41", QT_TR_NOOP("Today"), CheckOut::Today},
                             {"cxButton42", QT_TR_NOOP("Tomorrow"), CheckOut::Tomorrow}};
    // One column, so only the top changes. These buttons are not kept in a map, as runCheckIn()
    // serves check-in shortcuts alone.
    for (int i = 0; i < 3; ++i) {
        FlatButton *b = addButton(checkOuts[i].name, checkOuts[i].caption, 420, kGroupTop + i * kRowStep);
        const CheckOut shortcut = checkOuts[i].shortcut;
        connectGuarded(m_ctx.errors, b, &QPushButton::clicked, this, [this, shortcut] { checkOut(shortcut); });
    }

    groupCaption(tr("Status:"), m_toolbar, 490, 65);
    struct St
    {
        const char *name;
        const char *caption;
        Filter filter;
    };
    const St statuses[] = {{"cxButton43", QT_TR_NOOP("Balance <> 0"), Filter::BalanceNotZero},
                           {"cxButton44", QT_TR_NOOP("New"), Filter::New},
                           {"cxButton45", QT_TR_NOOP("Not Complete"), Filter::NotComplete}};
    for (int i = 0; i < 3; ++i) {
        FlatButton *b = addButton(statuses[i].name, statuses[i].caption, 490, kGroupTop + i * kRowStep);
        // As with the shortcuts, a copy for the lambda, which outlives the table.
        const Filter filter = statuses[i].filter;
        connectGuarded(m_ctx.errors, b, &QPushButton::clicked, this, [this, filter] { status(filter); });
    }
}

void OrderList::SearchClick()
{
    // Sent while the old rows are still loaded, so a directly connected slot finishes before the
    // dataset closes and reopens.
    Q_EMIT databaseSearchStarted();
    Dataset &orders = *m_ctx.data.UniQuery1;
    // Closing first means that an exception from building or running the statement leaves no rows
    // of the previous search on show.
    orders.close();
    orders.setSql(refreshStatement({m_ctx.dateWindow.from(), m_ctx.dateWindow.to()}));
    orders.open();
    // With two or more rows the cursor goes to row 1; with one row or none it stays where opening
    // put it.
    if (orders.recordCount() > 1)
        orders.setCurrentRow(1);
    // Calling an empty std::function would throw, so the action is optional. It runs last because
    // it may rely on the new rows and the cursor.
    if (m_afterRefresh)
        m_afterRefresh();
}

// Takes the window as an argument so that checkInStatement() can build the text for a window that
// is not selected yet. The search text is read from the box at the moment of the call.
QString OrderList::refreshStatement(const DateRange &window) const
{
    return OrderListStatements::refresh(m_ctx.data.db(), m_ctx.login.hid, window.from, window.to, LabeledEdit1->text());
}

QString OrderList::checkInStatement(DateWindow::CheckIn shortcut) const
{
    return refreshStatement(DateWindow::checkIn(shortcut, m_ctx.clock.today()));
}

void OrderList::checkIn(DateWindow::CheckIn shortcut)
{
    // The window must be set before the refresh, which reads it back from the context. If the read
    // then throws, the new window stays selected.
    m_ctx.dateWindow.set(DateWindow::checkIn(shortcut, m_ctx.clock.today()));
    SearchClick();
}

bool OrderList::runCheckIn(DateWindow::CheckIn shortcut)
{
    // The map gives a null button for a shortcut that has none.
    return guarded(m_ctx.errors, m_checkInButtons.value(shortcut), [this, shortcut] { checkIn(shortcut); });
}

// Leaves the context's date window as it is, so the next SearchClick() goes back to the check-in
// window chosen before.
void OrderList::checkOut(DateWindow::CheckOut shortcut)
{
    const QDate day = DateWindow::checkOut(shortcut, m_ctx.clock.today());
    m_ctx.data.UniQuery1->openWith(OrderListStatements::checkOut(m_ctx.data.db(), shortcut, m_ctx.login.hid, day));
}

void OrderList::status(OrderListStatements::StatusFilter filter)
{
    m_ctx.data.UniQuery1->openWith(OrderListStatements::status(m_ctx.data.db(), filter, m_ctx.login.hid,
                                                               m_ctx.dateWindow.from(), m_ctx.dateWindow.to()));
}

// Looks in the loaded rows first and queries the database only when the order is not among them.
// When it is missing from that result as well, the method returns false with the list already
// replaced by the orders staying on `day`.
bool OrderList::showOrder(qlonglong orderId, const QDate &day)
{
    Dataset &orders = *m_ctx.data.UniQuery1;
    // A closed dataset counts as not holding the order, which leads to the query below.
    int row = orders.isOpen() ? orders.findRow(QStringLiteral("order_id"), orderId) : -1;
    if (row < 0) {
        orders.openWith(OrderListStatements::staying(m_ctx.data.db(), m_ctx.login.hid, day));
        row = orders.findRow(QStringLiteral("order_id"), orderId);
    }
    if (row < 0)
        return false;
    orders.setCurrentRow(row);
    // The cursor is read back, so the result tells whether the move really took place.
    return orders.currentRow() == row;
}

bool OrderList::eventFilter(QObject *watched, QEvent *event)
{
    // A click anywhere in the search box empties it, also when it already has the focus.
    if (watched == LabeledEdit1 && event->type() == QEvent::MouseButtonPress)
        LabeledEdit1->clear();
    // The press is passed on after clearing, so the box still takes the focus and places its
    // cursor.
    return QObject::eventFilter(watched, event);
}
