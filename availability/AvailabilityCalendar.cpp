/*
 * Builds the grid once and then only exchanges its content. The constructor joins the model, the
 * two headings and the cell delegate to one table view; fill() collects a fresh CalendarContent
 * from the data, login, date window and clock of the shared context and passes it to publish(),
 * which gives it to the model. The context is held by reference and must outlive the page.
 */
#include "availability/AvailabilityCalendar.h"

#include "availability/CalendarCellDelegate.h"
#include "availability/CalendarFill.h"
#include "availability/CalendarHeading.h"
#include "availability/CalendarModel.h"
#include "availability/CalendarRules.h"
#include "availability/RoomHeading.h"
#include "data/AppContext.h"
#include "data/DateWindowState.h"
#include "data/LoginState.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Without a screen a fixed width stands in, so the column width can still be worked out.
int screenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1366;
}

}   // namespace

AvailabilityCalendar::AvailabilityCalendar(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_model(new CalendarModel(this)), StringGrid1(new QTableView(this))
{
    setObjectName(QStringLiteral("AvailabilityCalendar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(StringGrid1);

    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setAccessibleName(tr("Availability"));
    StringGrid1->setFrameShape(QFrame::NoFrame);
    StringGrid1->setFont(openSans(13));
    QPalette pal = StringGrid1->palette();
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    StringGrid1->setPalette(pal);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    StringGrid1->setWordWrap(false);

    // The heading gets a function and not a date, so it asks the clock anew each time and follows
    // midnight in a long run. It refers to the context's clock, which must outlive it.
    auto *heading = new CalendarHeading([&clock = ctx.clock] { return clock.today(); }, StringGrid1);
    StringGrid1->setHorizontalHeader(heading);
    StringGrid1->setVerticalHeader(new RoomHeading(StringGrid1));
    StringGrid1->setModel(m_model);
    StringGrid1->setItemDelegate(new CalendarCellDelegate(StringGrid1));

    // Must come after the custom headings are set: the loop would otherwise adjust the default
    // headers, which the view then replaces.
    for (QHeaderView *header : {StringGrid1->horizontalHeader(), StringGrid1->verticalHeader()}) {
        header->setFont(openSans(13));
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Lowers the style's own minimum, which could otherwise widen the computed columns.
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setHighlightSections(false);
    }
    StringGrid1->horizontalHeader()->setFixedHeight(Calendar::kRowHeight);
    StringGrid1->horizontalHeader()->setDefaultSectionSize(Calendar::dayColumnWidth(screenWidth()));
    StringGrid1->verticalHeader()->setFixedWidth(Calendar::kTitleColumnWidth);
    StringGrid1->verticalHeader()->setDefaultSectionSize(Calendar::kRowHeight);
}

const CalendarContent &AvailabilityCalendar::content() const
{
    return m_model->content();
}

void AvailabilityCalendar::fill()
{
    CalendarContent content;
    try {
        Calendar::fill(m_ctx.data, m_ctx.login.hid, m_ctx.dateWindow.from(), m_ctx.dateWindow.to(), m_ctx.clock.now(),
                       content);
    } catch (...) {
        // Rows collected before the failure are still shown; the caller then gets the same
        // exception.
        publish(std::move(content));
        throw;
    }
    publish(std::move(content));
}

void AvailabilityCalendar::publish(CalendarContent content)
{
    m_model->setContent(std::move(content));
    // Worked out again at each fill, so a changed primary screen takes effect with the next
    // refresh.
    StringGrid1->horizontalHeader()->setDefaultSectionSize(Calendar::dayColumnWidth(screenWidth()));
}
