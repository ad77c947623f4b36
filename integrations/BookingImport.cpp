#include "integrations/BookingImport.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/OrderHistory.h"
#include "data/OrderStatus.h"
#include "data/TDataModule.h"
#include "integrations/ChannelDocuments.h"
#include "integrations/ChannelExchange.h"
#include "integrations/ChannelImportRules.h"
#include "platform/CardNumbers.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"

#include <QTime>

#include <utility>

namespace {

void clearBooking(LoginState &s)
{
    for (QString *field : {&s.REFERRAL, &s.REFERRAL_ID, &s.STATUS,   &s.NAME,      &s.SURNAME, &s.ADDRESS,   &s.PHONE,
                           &s.EMAIL,    &s.NOTE,        &s.CHECK_IN, &s.CHECK_OUT, &s.ROOM,    &s.ROOM_DESC, &s.PRICE,
                           &s.NIGHTS,   &s.TOTAL,       &s.CC_CODE,  &s.CC_HOLDER, &s.CC_DATE, &s.CC_CVV})
        field->clear();
}

}   // namespace

BookingImport::BookingImport(AppContext &ctx, ChannelExchange &exchange, std::function<int()> nextInvoiceNumber,
                             QObject *parent)
    : QObject(parent), m_ctx(ctx), m_exchange(exchange), m_nextInvoiceNumber(std::move(nextInvoiceNumber))
{
    setObjectName(QStringLiteral("BookingImport"));
    Dataset &orders = *ctx.data.UniQuery1;
    connect(&orders, &Dataset::posted, this, &BookingImport::orderPosted);
    connect(&orders, &Dataset::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int first, int last) {
        if (m_waitingRow >= first && m_waitingRow <= last)
            orderDropped();
    });
    connect(&orders, &Dataset::closed, this, &BookingImport::orderDropped);
}

bool BookingImport::channelEnabled() const
{
    const Dataset &hotel = *m_ctx.data.uHotel;
    return !hotel.value(QStringLiteral("ch_lastimport")).isNull()
        && !hotel.text(QStringLiteral("ch_user_id")).isEmpty();
}

ChannelCredentials BookingImport::credentialsOf(const AppContext &ctx)
{
    const Dataset &hotel = *ctx.data.uHotel;
    return {hotel.text(QStringLiteral("ch_user_id")),         hotel.text(QStringLiteral("ch_user_pasw")),
            hotel.text(QStringLiteral("ch_property_id")),     hotel.text(QStringLiteral("ch_vendor_id")),
            hotel.text(QStringLiteral("ch_vendor_password")), hotel.text(QStringLiteral("ch_cc_pasw"))};
}

BookingImport::~BookingImport() = default;

void BookingImport::setState(State state)
{
    if (state == m_state)
        return;
    const bool wasWaiting = m_state == State::Waiting;
    m_state = state;
    if (state == State::Idle)
        m_historySource.reset();
    else if (!m_historySource)
        m_historySource = std::make_unique<OrderHistory::Source>(m_ctx.data.db(), QStringLiteral("import"));
    if (wasWaiting != (state == State::Waiting))
        Q_EMIT waitingChanged(state == State::Waiting);
}

void BookingImport::start()
{
    if (m_state == State::Waiting) {
        if (m_ctx.dialogs.ask(tr("An import of channel bookings waits until its order in the order editor is saved. "
                                 "Do you want to cancel that import?"),
                              Dialogs::Icon::Question))
            stop(tr("The import of channel bookings was cancelled. The bookings it did not import come again with "
                    "the next import."));
        return;
    }
    if (m_state != State::Idle)
        return;   // an import is reading its answers right now

    if (!channelEnabled()) {
        m_closingLines.clear();
        m_ctx.dialogs.message(tr("Please contact VELMORDESK to enable channel managment"), Dialogs::Icon::None);
        return;
    }
    const QVariant lastImport = m_ctx.data.uHotel->value(QStringLiteral("ch_lastimport"));

    setState(State::Importing);
    try {
        Q_EMIT serverResponse(QString());
        const QString answer = m_exchange.send(
            ChannelDocuments::bookingList(credentialsOf(m_ctx), lastImport.toDateTime(), m_ctx.clock.now().addDays(1)));
        Q_EMIT serverResponse(answer);
        m_bookings = ChannelAnswers::parseBookingList(answer).bookings;
        m_next = 0;
        m_cancellations.clear();
        m_ctx.login.lContinue = true;
        run();
    } catch (...) {
        stop(QString());
        throw;
    }
}

// The bookings one after another, until a new order waits in the editor or none is left.
void BookingImport::run()
{
    while (m_next < m_bookings.size()) {
        const ChannelBooking booking = m_bookings.at(m_next++);
        if (importBooking(booking)) {
            m_ctx.login.lContinue = false;
            setState(State::Waiting);
            return;
        }
    }
    finish();
}

bool BookingImport::importBooking(const ChannelBooking &booking)
{
    LoginState &s = m_ctx.login;
    readBooking(booking);
    downloadCardDetails(s.REFERRAL_ID);
    s.ROOM = booking.roomType;
    s.ROOM_DESC = booking.roomDesc;
    const QVariant room = findRoom(booking.roomType, booking.roomDesc);
    s.ROOM = room.isNull() ? QString() : room.toString();
    s.PRICE = booking.roomPrice;
    s.REFERRAL = ChannelImportRules::referralName(s.REFERRAL);
    s.STATUS = ChannelImportRules::orderStatus(s.STATUS);

    Dataset &scratch = *m_ctx.data.qTemp1;
    scratch.openWith(ChannelImportRules::importedOrdersStatement(m_ctx.data.db(), s.REFERRAL_ID));
    if (!scratch.isEmpty()) {
        noteCancellation();
        return false;
    }
    createOrder(room);
    return true;
}

// Every field of the booking before is emptied, so an element this one lacks stays empty.
void BookingImport::readBooking(const ChannelBooking &booking)
{
    LoginState &s = m_ctx.login;
    clearBooking(s);
    s.NAME = booking.firstName;
    s.SURNAME = booking.lastName;
    s.ADDRESS = booking.country;
    s.PHONE = booking.phone;
    s.EMAIL = booking.email;
    s.NOTE = booking.note;
    s.CHECK_IN = booking.startDate;
    s.CHECK_OUT = booking.endDate;
    s.TOTAL = booking.totalPrice;
    s.REFERRAL = booking.channel;
    s.REFERRAL_ID = booking.orderId;
    s.STATUS = booking.isCancellation;
    // The booking names its first and last night: one night more than the days between them.
    const QDate first = ParseChannelDate(booking.startDate);
    const QDate last = ParseChannelDate(booking.endDate);
    if (first.isValid() && last.isValid())
        s.NIGHTS = QString::number(first.daysTo(last) + 1);
}

void BookingImport::downloadCardDetails(const QString &orderId)
{
    clearCard();
    const QString answer = m_exchange.sendCardRequest(ChannelDocuments::cardRequest(credentialsOf(m_ctx), orderId));
    // The box shows the answer with the card's number and code masked.
    Q_EMIT cardResponse(CardNumbers::maskedAnswer(answer));
    const CardDetails card = ChannelAnswers::parseCardDetails(answer);
    LoginState &s = m_ctx.login;
    s.CC_CODE = card.number;
    s.CC_HOLDER = card.holder;
    s.CC_DATE = card.date;
    s.CC_CVV = card.cvv;
}

// The first room of the property whose channel ids hold the room type. A booking without a
// room type matches no room (the pattern would otherwise take any room that has channel ids).
QVariant BookingImport::findRoom(const QString &roomType, const QString &roomDesc)
{
    if (!roomType.isEmpty()) {
        Dataset &scratch = *m_ctx.data.qTemp1;
        scratch.openWith(ChannelImportRules::roomStatement(m_ctx.data.db(), m_ctx.login.hid, roomType));
        if (!scratch.isEmpty())
            return scratch.value(0, QStringLiteral("room_id"));
    }
    m_ctx.dialogs.message(tr("Unknown room: %1 ID : %2").arg(roomDesc, roomType), Dialogs::Icon::None);
    return {};
}

// A cancellation of a booking that is already an order of this property, and not cancelled
// there yet, is named in the closing message: the order keeps its status, the manager decides.
void BookingImport::noteCancellation()
{
    if (m_ctx.login.STATUS != OrderStatuses::text(OrderStatus::Canceled))
        return;
    const Dataset &existing = *m_ctx.data.qTemp1;
    const QVariant hid = Database::idValue(m_ctx.login.hid);
    for (int row = 0; row < existing.recordCount(); ++row) {
        if (hid.isNull() || existing.value(row, QStringLiteral("hotel_id")).toLongLong() != hid.toLongLong()
            || existing.text(row, QStringLiteral("status")) == OrderStatuses::text(OrderStatus::Canceled))
            continue;
        m_cancellations << tr("Cancelled at the channel: invoice %1, %2, %3")
                               .arg(existing.text(row, QStringLiteral("invoice")),
                                    existing.text(row, QStringLiteral("name")).trimmed(),
                                    existing.text(row, QStringLiteral("checkin")));
    }
}

// The new order stays unsaved in the order list; the order editor shows it and stores it.
void BookingImport::createOrder(const QVariant &room)
{
    const int invoice = m_nextInvoiceNumber();
    Dataset &orders = *m_ctx.data.UniQuery1;
    orders.append();
    m_waitingRow = orders.currentRow();
    m_stored = false;
    try {
        ChannelImportRules::fillOrder(orders, m_ctx.login, invoice, room);
    } catch (...) {
        // A half-made order is not left behind.
        const int row = m_waitingRow;
        m_waitingRow = -1;
        if (orders.state() == Dataset::State::Insert && orders.currentRow() == row)
            orders.cancel();
        throw;
    }
    Q_EMIT editorRequested();
}

void BookingImport::finish()
{
    Dataset &hotel = *m_ctx.data.uHotel;
    const bool wasEditing = hotel.isEditing();
    const QVariant before = hotel.value(QStringLiteral("ch_lastimport"));
    QDateTime now = m_ctx.clock.now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    hotel.setValue(QStringLiteral("ch_lastimport"), now);
    try {
        hotel.post();
    } catch (...) {
        // The next import asks for the same window again; other typed values stay as typed.
        if (wasEditing)
            hotel.setValue(QStringLiteral("ch_lastimport"), before);
        else
            hotel.cancel();
        throw;
    }
    clearCard();
    setState(State::Idle);
    QString done = tr("Channel synchronization done");
    for (const QStringList *lines : {&m_cancellations, &m_closingLines})
        if (!lines->isEmpty())
            done += QStringLiteral("\n\n") + lines->join(QLatin1Char('\n'));
    m_cancellations.clear();
    m_closingLines.clear();
    m_ctx.dialogs.message(done, Dialogs::Icon::None);
}

void BookingImport::saveActionEnded()
{
    if (m_state == State::Waiting && m_stored)
        QMetaObject::invokeMethod(this, &BookingImport::resume, Qt::QueuedConnection);
}

void BookingImport::resume()
{
    if (m_state != State::Waiting || !m_stored)
        return;
    m_stored = false;
    setState(State::Importing);
    guarded(m_ctx.errors, this, [this] {
        try {
            run();
        } catch (...) {
            stop(QString());
            throw;
        }
    });
}

// Ends the import where it is; `ch_lastimport` keeps its value.
void BookingImport::stop(const QString &message)
{
    Dataset &orders = *m_ctx.data.UniQuery1;
    if (m_state == State::Importing && m_waitingRow >= 0 && orders.state() == Dataset::State::Insert
        && orders.currentRow() == m_waitingRow) {
        m_waitingRow = -1;
        orders.cancel();
    }
    m_waitingRow = -1;
    m_stored = false;
    m_bookings.clear();
    m_cancellations.clear();
    // What SYNC had to add is said also when the import ends early.
    const QStringList closing = std::exchange(m_closingLines, {});
    clearCard();
    setState(State::Idle);
    if (!message.isEmpty())
        m_ctx.dialogs.message(closing.isEmpty() ? message
                                                : message + QStringLiteral("\n\n") + closing.join(QLatin1Char('\n')),
                              Dialogs::Icon::None);
}

void BookingImport::clearCard()
{
    LoginState &s = m_ctx.login;
    for (QString *field : {&s.CC_CODE, &s.CC_HOLDER, &s.CC_DATE, &s.CC_CVV})
        field->clear();
}

void BookingImport::orderPosted(int row)
{
    if (m_waitingRow >= 0 && row == m_waitingRow) {
        m_waitingRow = -1;
        m_stored = true;
    }
}

// The waiting order left the list unsaved (the list was read again, or the order removed). The
// message waits for the event loop: this runs in the middle of the list's own work.
void BookingImport::orderDropped()
{
    if (m_waitingRow < 0 || m_state != State::Waiting)
        return;
    m_waitingRow = -1;
    const QString orderId = m_ctx.login.REFERRAL_ID;
    const QStringList closing = m_closingLines;
    stop(QString());
    QMetaObject::invokeMethod(
        this,
        [this, orderId, closing] {
            QString text = tr("The import of channel bookings stopped: the order of booking %1 was not saved. "
                              "The bookings it did not import come again with the next import.")
                               .arg(orderId);
            if (!closing.isEmpty())
                text += QStringLiteral("\n\n") + closing.join(QLatin1Char('\n'));
            m_ctx.dialogs.message(text, Dialogs::Icon::None);
        },
        Qt::QueuedConnection);
}
