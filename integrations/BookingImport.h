#pragma once

#include "data/ImportedBooking.h"
#include "integrations/BookingImportStore.h"
#include "integrations/ChannelAnswers.h"
#include "integrations/ImportSummary.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class ChannelExchange;
namespace OrderHistory {
class Source;
}
struct AppContext;
struct ChannelCredentials;

// The booking import: reads the bookings created at the channel manager since the last import
// and makes each new one an order of the list, handed to the order editor with the booking it
// comes from. It waits without blocking: after each new order it returns to the event loop, and
// the editor's SAVE action resumes it once that order is stored.
//
// No booking is lost or doubled on the way:
//  - the next import window starts at the moment this one's list was asked for, less
//    `[channel] overlap_minutes`, so that a booking made while an import waits comes with the
//    next one; bookings met twice are recognised by their order id, exactly, in the property;
//  - a booking whose values cannot make an order is set aside with its reason and remembered,
//    and the import goes on; a booking whose card request fails is imported without card
//    details;
//  - the editor stores an imported order only when no other desk stored the booking meanwhile
//    (ImportedOrders), and moves on when one did;
//  - when the waiting order is dropped unsaved, the import is cancelled, or more bookings came
//    than one import takes (`[channel] max_bookings`), `ch_lastimport` stays, so that the next
//    import asks for the same bookings again.
class BookingImport : public QObject
{
    Q_OBJECT
public:
    // Reading: asking for the list and reading the bookings (their card details); Waiting: a new
    // order waits in the editor.
    enum class State { Idle, Reading, Waiting };

    // `nextInvoiceNumber` gives the invoice number of a new order of the property.
    BookingImport(AppContext &ctx, ChannelExchange &exchange, std::function<int()> nextInvoiceNumber,
                  QObject *parent = nullptr);
    ~BookingImport() override;

    State state() const { return m_state; }

    // Whether the property's channel manager settings allow an import.
    bool channelEnabled() const;
    // Lines that the closing message of the next import adds after its own (until it ends).
    void setClosingLines(const QStringList &lines) { m_closingLines = lines; }

    // Starts an import; while one runs, asks whether to cancel it instead. Throws VelmorError
    // when the import stops on an error before its first pause.
    void start();

    // The order editor's SAVE action ended: the import goes on with the next booking, once the
    // event loop runs again, when its waiting order has been stored.
    void saveActionEnded();
    // The order editor found the waiting booking stored at another desk and dropped its copy.
    void importedElsewhere();

    static ChannelCredentials credentialsOf(const AppContext &ctx);
    // The first name of the guest of the booking taken last (kept once the import ends).
    const QString &guestFirstName() const { return m_guest; }

Q_SIGNALS:
    void serverResponse(const QString &text);
    void cardResponse(const QString &text);
    // Show the order editor on the current row of the order list, the order of `booking`,
    // without blocking.
    void editorRequested(const ImportedBooking &booking);
    void waitingChanged(bool waiting);
    // How far the import is ("Booking 3 of 12 ..."); empty once it ends.
    void progressChanged(const QString &text);

private:
    void read();
    void run();
    bool importBooking(qsizetype index);
    bool takesNoMore() const;
    void fetchCard(ImportedBooking &order);
    void noteCancellation(const QString &orderId, const QString &status);
    bool createOrder(const ImportedBooking &order, const QByteArray &digest);
    void finish();
    void resume();
    void stop(const QString &message);
    void setState(State state);
    void showProgress();
    void askToCancel();

    // The order waiting in the editor, watched in the order list until it is stored.
    void orderPosted(int row);
    void orderDropped();

    AppContext &m_ctx;
    ChannelExchange &m_exchange;
    std::function<int()> m_nextInvoiceNumber;
    State m_state = State::Idle;
    std::unique_ptr<BookingImportStore> m_store;
    QDateTime m_askedAt;   // when the list was asked for
    // The orders' history names the writes of a running import by it.
    std::unique_ptr<OrderHistory::Source> m_historySource;
    QList<ChannelBooking> m_bookings;
    qsizetype m_total = 0;   // bookings in the answer, also those beyond what was read
    qsizetype m_next = 0;
    QStringList m_closingLines;
    int m_taken = 0;   // bookings that became new orders or were set aside
    QList<BookingImportStore::StoredOrder> m_stored;
    QSet<QString> m_storedIds;
    QHash<QString, QVariant> m_rooms;
    QSet<QByteArray> m_remembered;
    QList<BookingImportStore::SetAside> m_setAside;   // remembered when the import ends
    ImportSummary m_summary;
    std::optional<ImportedBooking> m_waiting;   // the booking whose order waits in the editor
    int m_waitingRow = -1;                      // its row of the order list while it is not stored
    bool m_done = false;                        // the waiting order was stored (here or at another desk)
    bool m_cancel = false;                      // cancelled while reading
    std::optional<int> m_nextInvoice;           // the invoice number of the next new order
    QString m_guest;
};
