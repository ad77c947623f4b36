/*
 * Runs the window of the day's sheet: a new date leads to reload(), which fills the model, and the
 * grid, the summary and both printouts draw on that model. A state picked in the cell comes back
 * from the model as housekeepingChosen and ends in setHousekeeping(), as does one picked in the
 * menu; what is then shown is the store's answer, not the choice itself. Signal handlers that
 * load, store or print go through guardedAction(), while the public methods behind them let errors
 * through to a direct caller.
 */
#include "frontdesk/ArrivalsWindow.h"

#include "frontdesk/SheetDocuments.h"
#include "platform/Clock.h"
#include "platform/Colors.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "ui/FlatButton.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 30;
// In the order of ArrivalsModel::Column. A column added there without a width here would get 0 and
// be invisible; the last one is stretched to the window's edge anyway.
const int kColumnWidths[ArrivalsModel::ColumnCount] = {110, 190, 130, 90, 60, 100, 85, 85, 95, 110};

// The order of the entries in both the drop-down and the menu.
const Housekeeping::State kStates[] = {Housekeeping::State::Clean, Housekeeping::State::Dirty,
                                       Housekeeping::State::Inspected};

}   // namespace

QWidget *HousekeepingDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The box reports through activated, which fires on a user's choice but not when
    // setEditorData() selects the current entry, so merely opening the cell stores nothing.
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("HousekeepingBox"));
    box->setAccessibleName(tr("Housekeeping"));
    for (Housekeeping::State s : kStates)
        box->addItem(Housekeeping::word(s));
    // A choice is taken at once, without leaving the cell first.
    connect(box, &QComboBox::activated, this, [this, box] {
        // The signals are not const but this method is, hence the casts. The commit must come
        // first: it makes the view call setModelData() while the box is still there, and closing
        // then lets the view dispose of it.
        Q_EMIT const_cast<HousekeepingDelegate *>(this)->commitData(box);
        Q_EMIT const_cast<HousekeepingDelegate *>(this)->closeEditor(box);
    });
    return box;
}

void HousekeepingDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    // findText() gives -1 for a text that is not in the list; the first entry, clean, is selected
    // then.
    box->setCurrentIndex(qMax(0, box->findText(index.data(Qt::EditRole).toString())));
}

void HousekeepingDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The model receives the word as text, not the state or the entry's position, so reordering
    // the entries does not affect it.
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}

ArrivalsWindow::ArrivalsWindow(Services services, QWidget *parent)
    : QWidget(parent, Qt::Window), m_services(std::move(services)), m_model(new ArrivalsModel(this))
{
    setObjectName(QStringLiteral("ArrivalsSheet"));
    setWindowTitle(tr("Arrivals and departures"));
    setAccessibleName(tr("Arrivals and departures"));
    setFont(openSans(13));
    resize(1120, 620);

    auto *dateLabel = new QLabel(tr("Date:"), this);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("ArrivalsDate"));
    m_date->setAccessibleName(tr("Date:"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // Set before dateChanged is connected below, so building the window loads nothing; openToday()
    // does the first load.
    m_date->setDate(m_services.clock.today());
    dateLabel->setBuddy(m_date);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("ArrivalsSummary"));

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new FlatButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(caption);
        b->setFont(openSans(15, true));
        b->setIdleColor(Colors::darkTeal);
        b->setHotColor(Colors::orange);
        b->setMinimumSize(140, 34);
        return b;
    };
    m_print = button("ArrivalsPrint", tr("Print"));
    m_cleaning = button("CleaningListButton", tr("Cleaning list"));

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("ArrivalsGrid"));
    m_grid->setAccessibleName(tr("Arrivals and departures"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed);
    // Only this column gets the drop-down; the others keep the view's own delegate.
    m_grid->setItemDelegateForColumn(ArrivalsModel::HousekeepingColumn, new HousekeepingDelegate(m_grid));
    // Makes the grid emit customContextMenuRequested, which showMenu() answers.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < ArrivalsModel::ColumnCount; ++c)
        m_grid->setColumnWidth(c, kColumnWidths[c]);
    QPalette pal = m_grid->palette();
    pal.setColor(QPalette::AlternateBase, Colors::peach);
    // Set for both groups, so the chosen line stays orange when another window has the focus.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::Highlight, Colors::orange);
    m_grid->setPalette(pal);

    // One menu for the window's whole life; housekeepingMenu() refills it for the line asked for.
    m_menu = new QMenu(tr("Housekeeping"), this);
    m_menu->setObjectName(QStringLiteral("HousekeepingMenu"));

    auto *top = new QHBoxLayout;
    top->addWidget(dateLabel);
    top->addWidget(m_date);
    top->addSpacing(16);
    top->addWidget(m_summary, 1);
    top->addWidget(m_print);
    top->addWidget(m_cleaning);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    connect(m_date, &QDateEdit::dateChanged, this, [this] { guardedAction(m_date, [this] { reload(); }); });
    connect(m_print, &QPushButton::clicked, this, [this] { guardedAction(m_print, [this] { print(); }); });
    connect(m_cleaning, &QPushButton::clicked, this,
            [this] { guardedAction(m_cleaning, [this] { printCleaningList(); }); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &ArrivalsWindow::rowActivated);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &ArrivalsWindow::showMenu);
    // The model only announces the choice; storing it needs the services, which the window holds.
    connect(m_model, &ArrivalsModel::housekeepingChosen, this, [this](int row, Housekeeping::State state) {
        guardedAction(m_grid, [this, row, state] { setHousekeeping(row, state); });
    });
}

template<class F>
void ArrivalsWindow::guardedAction(QObject *reporter, F &&f)
{
    // The reporter is the widget the action came from, passed on along with the error sink.
    guarded(m_services.errors, reporter, std::forward<F>(f));
}

void ArrivalsWindow::openToday()
{
    show();
    raise();
    activateWindow();
    const QDate today = m_services.clock.today();
    // setDate() emits dateChanged only when the date really changes, so an unchanged date needs
    // the explicit reload(), and calling both would load twice. Today is asked for again because
    // the window may have stayed open past midnight.
    if (m_date->date() != today)
        m_date->setDate(today);   // loads it
    else
        guardedAction(m_date, [this] { reload(); });
}

void ArrivalsWindow::reload()
{
    // A failed load leaves no sheet of another day in view.
    m_model->setSheet({});
    m_summary->clear();
    // The store is made for this one load, so hid() is asked each time and a change of property
    // takes effect. If load() throws, the lines after it are skipped and the grid and summary stay
    // empty.
    m_model->setSheet(ArrivalsSheetStore(m_services.db, m_services.hid(), m_services.clock).load(m_date->date()));
    m_summary->setText(m_model->summary());
}

void ArrivalsWindow::setHousekeeping(int row, Housekeeping::State state)
{
    // row() reads the list with at(), which must not be given a position outside it.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const ArrivalsSheet &sheet = m_model->sheet();
    const qlonglong roomId = m_model->row(row).roomId;
    // A stay can refer to a room that is not among the property's rooms; there is no state to set
    // for it.
    if (!sheet.hasRoom(roomId))
        return;
    HousekeepingStore store(m_services.db, m_services.hid(), m_services.clock, m_services.dialogs, m_services.author());
    // set() may ask the user and may throw. On a throw the grid keeps the old state; otherwise it
    // shows what set() returns, which can be the other desk's state: choosing clean but keeping
    // their inspected shows inspected.
    m_model->roomChanged(store.set(sheet.housekeeping(roomId), state));
    m_summary->setText(m_model->summary());
}

void ArrivalsWindow::print()
{
    // Without a presenter nothing happens. The page is made from the sheet in view, not from a new
    // read.
    if (m_presenter)
        m_presenter(SheetDocuments::arrivals(m_model->sheet(), m_services.propertyTitle()),
                    QStringLiteral("Arrivals.pdf"));
}

void ArrivalsWindow::printCleaningList()
{
    // Uses the states as the sheet holds them now, including those set since it was loaded.
    if (m_presenter)
        m_presenter(SheetDocuments::cleaningList(m_model->sheet(), m_services.propertyTitle()),
                    QStringLiteral("CleaningList.pdf"));
}

void ArrivalsWindow::rowActivated(const QModelIndex &index)
{
    // The housekeeping cell opens its drop-down instead.
    if (!index.isValid() || index.column() == ArrivalsModel::HousekeepingColumn)
        return;
    const SheetRow &row = m_model->row(index.row());
    // A vacant room's line has order 0 and opens nothing. The day handed on is that of the sheet
    // the line came from.
    if (row.orderId > 0)
        Q_EMIT openOrderRequested(row.orderId, m_model->sheet().day());
}

QMenu *ArrivalsWindow::housekeepingMenu(int row)
{
    // Also deletes the previous entries, and with them the connections that captured another line.
    m_menu->clear();
    // The empty menu returned here is what showMenu() takes as nothing to show.
    if (row < 0 || row >= m_model->rowCount() || !m_model->sheet().hasRoom(m_model->row(row).roomId))
        return m_menu;
    const Housekeeping::State current = m_model->sheet().housekeeping(m_model->row(row).roomId).state;
    m_menu->setTitle(tr("Housekeeping of %1").arg(m_model->row(row).room));
    for (Housekeeping::State s : kStates) {
        QAction *a = m_menu->addAction(Housekeeping::word(s));
        a->setObjectName(QStringLiteral("Housekeeping_%1").arg(Housekeeping::word(s)));
        a->setCheckable(true);
        a->setChecked(s == current);
        // The line and its state are captured as they were when the menu was filled. Picking the
        // entry already checked stores nothing, so the record of who set the state, and when, is
        // left alone.
        connect(a, &QAction::triggered, this, [this, row, s, current] {
            if (s != current)
                guardedAction(m_grid, [this, row, s] { setHousekeeping(row, s); });
        });
    }
    return m_menu;
}

void ArrivalsWindow::showMenu(const QPoint &at)
{
    // The position is in the viewport's coordinates, which is why it is also mapped to the screen
    // through the viewport below.
    const QModelIndex index = m_grid->indexAt(at);
    if (!index.isValid())
        return;
    m_grid->selectRow(index.row());
    QMenu *menu = housekeepingMenu(index.row());
    // popup() returns at once, so the menu has to outlive this call; it belongs to the window.
    if (!menu->isEmpty())
        menu->popup(m_grid->viewport()->mapToGlobal(at));
}
