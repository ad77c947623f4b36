#pragma once

#include "integrations/ChannelAnswers.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class ChannelExchange;
namespace OrderHistory {
class Source;
}
struct AppContext;
struct ChannelCredentials;

// The booking import: reads the bookings created at the channel manager since the last import
// and makes each new one an order of the list, shown in the order editor. It waits without
// blocking: after each new order it returns to the event loop, and the editor's SAVE action
// resumes it once that order is stored. No booking is lost on the way: when the waiting order
// is dropped unsaved or the import is cancelled, the import ends without moving `ch_lastimport`,
// so the next import asks for the same bookings again.
class BookingImport : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Importing, Waiting };

    // `nextInvoiceNumber` gives the invoice number of a new order of the property.
    BookingImport(AppContext &ctx, ChannelExchange &exchange, std::function<int()> nextInvoiceNumber,
                  QObject *parent = nullptr);
    ~BookingImport() override;

    State state() const { return m_state; }

    // Whether the property's channel manager settings allow an import.
    bool channelEnabled() const;
    // Lines that the closing message of the next import adds after its own (until it ends).
    void setClosingLines(const QStringList &lines) { m_closingLines = lines; }

    // Starts an import; while one waits, asks whether to cancel it instead. Throws VelmorError
    // when the import stops on an error before its first pause.
    void start();

    // The order editor's SAVE action ended: the import goes on with the next booking, once the
    // event loop runs again, when its waiting order has been stored.
    void saveActionEnded();

    static ChannelCredentials credentialsOf(const AppContext &ctx);

Q_SIGNALS:
    void serverResponse(const QString &text);
    void cardResponse(const QString &text);
    // Show the order editor on the current row of the order list, without blocking.
    void editorRequested();
    void waitingChanged(bool waiting);

private:
    void run();
    bool importBooking(const ChannelBooking &booking);
    void readBooking(const ChannelBooking &booking);
    void downloadCardDetails(const QString &orderId);
    QVariant findRoom(const QString &roomType, const QString &roomDesc);
    void noteCancellation();
    void createOrder(const QVariant &room);
    void finish();
    void resume();
    void stop(const QString &message);
    void setState(State state);
    void clearCard();

    // The order waiting in the editor, watched in the order list until it is stored.
    void orderPosted(int row);
    void orderDropped();

    AppContext &m_ctx;
    ChannelExchange &m_exchange;
    std::function<int()> m_nextInvoiceNumber;
    State m_state = State::Idle;
    // The orders' history names the writes of a running import by it.
    std::unique_ptr<OrderHistory::Source> m_historySource;
    QList<ChannelBooking> m_bookings;
    qsizetype m_next = 0;
    QStringList m_cancellations;
    QStringList m_closingLines;
    int m_waitingRow = -1;   // row of the order list while the new order is not stored
    bool m_stored = false;
};
