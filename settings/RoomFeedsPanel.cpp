/*
 * Shows and edits one room's calendars in a grid that runs parallel to m_loaded, the list as last
 * read from the store. setRoom() reads the list and fill() rebuilds the grid from it; addFeed()
 * and removeFeed() change both together, because a grid row serves as the index into the list.
 * Typed text stays in the grid until saveFeeds() compares it with m_loaded and writes the
 * differences. Saving, removing a stored calendar and syncing end in reload(), so the grid then
 * shows what the store holds.
 */
#include "settings/RoomFeedsPanel.h"

#include "integrations/CalendarSync.h"
#include "integrations/SyncAction.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// An invalid time gives an empty text, so its cell stays blank.
QString when(const QDateTime &at)
{
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd hh:mm")) : QString();
}

// The tooltip repeats the text because an address can be longer than its column is wide. The
// caller passes the item to setItem(), which makes the table its owner.
QTableWidgetItem *item(const QString &text, bool editable)
{
    auto *i = new QTableWidgetItem(text);
    i->setToolTip(text);
    if (!editable)
        i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

}   // namespace

RoomFeedsPanel::RoomFeedsPanel(RoomFeedStore &store, CalendarSync &calendars, SyncAction &sync, Dialogs &dialogs,
                               ErrorSink &errors, QWidget *parent)
    : QWidget(parent), m_store(store), m_calendars(calendars), m_sync(sync), m_dialogs(dialogs), m_errors(errors)
{
    setObjectName(QStringLiteral("RoomFeedsPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);

    title = new QLabel(this);
    title->setObjectName(QStringLiteral("FeedsTitle"));
    title->setFont(openSans(14, true));
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);

    auto *addressRow = new QHBoxLayout;
    auto *addressLabel = new QLabel(tr("This room's calendar for booking sites:"), this);
    CalendarAddress = new QLineEdit(this);
    CalendarAddress->setObjectName(QStringLiteral("CalendarAddress"));
    CalendarAddress->setReadOnly(true);
    CalendarAddress->setPlaceholderText(tr("not published (no FTP server is configured, or the demo property)"));
    addressLabel->setBuddy(CalendarAddress);
    addressRow->addWidget(addressLabel);
    addressRow->addWidget(CalendarAddress, 1);
    layout->addLayout(addressRow);

    FeedsGrid = new QTableWidget(0, ColumnCount, this);
    FeedsGrid->setObjectName(QStringLiteral("FeedsGrid"));
    FeedsGrid->setAccessibleName(tr("Calendars of booking sites"));
    FeedsGrid->setHorizontalHeaderLabels({tr("Name"), tr("Address (export link of the booking site)"),
                                          tr("Last successful fetch"), tr("Events"), tr("Last error")});
    FeedsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FeedsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FeedsGrid->verticalHeader()->hide();
    FeedsGrid->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView *header = FeedsGrid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    FeedsGrid->setColumnWidth(NameColumn, 130);
    FeedsGrid->setColumnWidth(AddressColumn, 380);
    FeedsGrid->setColumnWidth(LastFetchColumn, 140);
    FeedsGrid->setColumnWidth(EventsColumn, 60);
    // Room for the header and five rows of 22 pixels, 110 in all, plus 4 to spare. The 22 must
    // match the section size set above.
    FeedsGrid->setFixedHeight(header->sizeHint().height() + 5 * 22 + 4);
    layout->addWidget(FeedsGrid);

    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &caption, void (RoomFeedsPanel::*action)()) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        // `b` and `action` are captured by value, because this helper's own variables are gone by
        // the time of a click.
        connect(b, &QPushButton::clicked, this,
                [this, b, action] { guarded(m_errors, b, [this, action] { (this->*action)(); }); });
        return b;
    };
    AddFeedButton = button("AddFeedButton", tr("Add calendar"), &RoomFeedsPanel::addFeed);
    RemoveFeedButton = button("RemoveFeedButton", tr("Remove calendar"), &RoomFeedsPanel::removeFeed);
    SaveFeedsButton = button("SaveFeedsButton", tr("Save calendars"), &RoomFeedsPanel::saveFeeds);
    buttons->addStretch(1);
    SyncCalendarsButton = button("SyncCalendarsButton", tr("Sync calendars now"), &RoomFeedsPanel::syncNow);
    layout->addLayout(buttons);
    // Starts without a room. This sets texts and enables or disables buttons, so it has to come
    // after all the widgets are created.
    setRoom(0, QString());
}

// Text typed into the grid but not saved is dropped, since the grid is rebuilt from the store. For
// a room id of 0 the store is not asked and the grid is left empty.
void RoomFeedsPanel::setRoom(qlonglong room, const QString &roomTitle)
{
    m_room = room;
    m_title = roomTitle;
    m_loaded.clear();
    if (room > 0)
        m_loaded = m_store.feeds(room);
    fill();
}

void RoomFeedsPanel::reload()
{
    setRoom(m_room, m_title);
}

void RoomFeedsPanel::fill()
{
    title->setText(m_room > 0 ? tr("Calendars of room \"%1\"").arg(m_title)
                              : tr("Calendars: save the room first, then add the booking sites' calendars"));
    CalendarAddress->setText(m_calendars.address(m_room));
    // Going down to zero rows first deletes the old items and the current cell with them, so no
    // selection carries over from the previous list.
    FeedsGrid->setRowCount(0);
    FeedsGrid->setRowCount(int(m_loaded.size()));
    for (int row = 0; row < m_loaded.size(); ++row) {
        const RoomFeed &f = m_loaded.at(row);
        FeedsGrid->setItem(row, NameColumn, item(f.name, true));
        FeedsGrid->setItem(row, AddressColumn, item(f.url, true));
        FeedsGrid->setItem(row, LastFetchColumn, item(when(f.lastSuccess), false));
        // A null count gives a blank cell, which keeps it apart from a count of 0.
        FeedsGrid->setItem(row, EventsColumn, item(f.eventCount.isNull() ? QString() : f.eventCount.toString(), false));
        FeedsGrid->setItem(
            row, ErrorColumn,
            item(f.lastError.isEmpty() ? QString() : when(f.lastErrorAt) + QStringLiteral(": ") + f.lastError, false));
    }
    updateButtons();
}

// Has to run after each change of the row count, as adding stops at the maximum and removing needs
// at least one row. The sync button is left alone: its action does not depend on the room shown.
void RoomFeedsPanel::updateButtons()
{
    const bool room = m_room > 0;
    FeedsGrid->setEnabled(room);
    AddFeedButton->setEnabled(room && FeedsGrid->rowCount() < FeedRules::kMaxFeedsPerRoom);
    RemoveFeedButton->setEnabled(room && FeedsGrid->rowCount() > 0);
    SaveFeedsButton->setEnabled(room);
}

// A cell without an item reads as empty. Outer spaces are dropped, so an address made of spaces
// counts as no address.
QString RoomFeedsPanel::cellText(int row, Column column) const
{
    const QTableWidgetItem *i = FeedsGrid->item(row, column);
    return i ? i->text().trimmed() : QString();
}

// A cell being edited hands its text over, as leaving it would.
void RoomFeedsPanel::commitOpenEditor()
{
    // The focus may be in a child of the editor, so the search climbs until it finds the widget
    // directly inside the viewport, where item views place their editors. If the focus is
    // elsewhere, it climbs past the top window to null and there is nothing to commit.
    QWidget *editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != FeedsGrid->viewport())
        editor = editor->parentWidget();
    if (!editor)
        return;
    // The text goes into the model before the editor is closed, because closing alone would lose
    // it.
    FeedsGrid->itemDelegate()->setModelData(editor, FeedsGrid->model(), FeedsGrid->currentIndex());
    Q_EMIT FeedsGrid->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void RoomFeedsPanel::addFeed()
{
    // The button is disabled in these cases too, but the method is public and can be called
    // without it.
    if (m_room <= 0 || FeedsGrid->rowCount() >= FeedRules::kMaxFeedsPerRoom)
        return;
    const int row = FeedsGrid->rowCount();
    FeedsGrid->insertRow(row);
    // The default entry, with id 0, keeps the list as long as the grid. Without it the lookups by
    // row in saveFeeds() would run past the end.
    m_loaded << RoomFeed{};
    for (int c = 0; c < ColumnCount; ++c)
        FeedsGrid->setItem(row, c, item(QString(), c == NameColumn || c == AddressColumn));
    // Editing starts in the address because a new row is saved only if it has one; the name may
    // stay empty.
    FeedsGrid->setCurrentCell(row, AddressColumn);
    FeedsGrid->editItem(FeedsGrid->item(row, AddressColumn));
    updateButtons();
}

void RoomFeedsPanel::saveFeeds()
{
    if (m_room <= 0)
        return;
    commitOpenEditor();
    // Every address is checked before anything is written.
    for (int row = 0; row < FeedsGrid->rowCount(); ++row)
        if (m_loaded.at(row).id != 0 || !cellText(row, AddressColumn).isEmpty())
            FeedRules::feedUrl(cellText(row, AddressColumn));

    QStringList notes;
    // The loop leaves m_loaded as it is, so rows and entries keep matching while the store
    // changes; reload() fetches the new state afterwards.
    for (int row = 0; row < FeedsGrid->rowCount(); ++row) {
        const RoomFeed &loaded = m_loaded.at(row);
        const QString name = cellText(row, NameColumn), address = cellText(row, AddressColumn);
        if (loaded.id == 0) {
            if (!address.isEmpty())
                m_store.addFeed(m_room, name, address);
            continue;
        }
        // Rows the user did not change are not written, so a change made to them on another
        // computer raises no question here.
        if (name == loaded.name && address == loaded.url)
            continue;
        RoomFeed current;
        // The calendar goes along as it was loaded, so that a change made elsewhere can be
        // noticed; `current` then holds the stored version for the question below.
        switch (m_store.updateFeed(loaded, name, address, &current)) {
        case RoomFeedStore::Update::Done: break;
        case RoomFeedStore::Update::Gone:
            notes << tr("The calendar \"%1\" was removed on another computer meanwhile; your changes to it were not "
                        "saved.")
                         .arg(loaded.name);
            break;
        case RoomFeedStore::Update::Changed:
            // A yes repeats the update on the basis of `current`, the version the user has just
            // been shown. A no writes nothing, and reload() then shows the other computer's
            // values.
            if (m_dialogs.ask(tr("The calendar \"%1\" was changed on another computer meanwhile: it is now \"%2\" at "
                                 "%3.\n\nSave yours, \"%4\" at %5, over it?")
                                  .arg(loaded.name, current.name, current.url, name, address),
                              Dialogs::Icon::Question))
                m_store.updateFeed(current, name, address);
            break;
        }
    }
    reload();
    // The notes wait until after the reload, so the grid behind the message is already up to date.
    if (!notes.isEmpty())
        m_dialogs.message(notes.join(QLatin1Char('\n')), Dialogs::Icon::Warning);
}

void RoomFeedsPanel::removeFeed()
{
    // The current row is -1 when no cell is current, and then nothing is removed.
    const int row = FeedsGrid->currentRow();
    if (m_room <= 0 || row < 0 || row >= m_loaded.size())
        return;
    // A row that was never saved exists only here, so it leaves the grid and the list without a
    // call to the store. Text typed in the other rows stays.
    if (m_loaded.at(row).id == 0) {
        FeedsGrid->removeRow(row);
        m_loaded.removeAt(row);
        updateButtons();
        return;
    }
    m_store.removeFeed(m_loaded.at(row).id);
    reload();
}

void RoomFeedsPanel::syncNow()
{
    m_sync.runCalendars();
    // Brings the fetch times, event counts and errors of the shown room into the grid after the
    // run.
    reload();
}
