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
#include "platform/Config.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"
#include "platform/Money.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QTime>

#include <utility>

namespace {

// An answer is read up to this many times the bookings one import takes: the bookings already
// imported or set aside before do not count against that, and every booking read costs memory.
constexpr int kReadPerTaken = 20;

QDateTime toSeconds(QDateTime t)
{
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

QVariant amount(const std::optional<qint64> &cents)
{
    return cents ? QVariant(Money::fromCents(*cents)) : QVariant();
}

// The columns of the new order, the current row of `orders`, from `o`: the invoice number,
// the property, the channel's ids and status, the stay, the guest, the room (none when no room
// matched), the amounts and the card. No other column.
void fillOrder(Dataset &orders, const ImportedBooking &o, int invoice, const QVariant &hotelId)
{
    orders.setValue(QStringLiteral("invoice"), invoice);
    orders.setValue(QStringLiteral("hotel_id"), hotelId);
    orders.setText(QStringLiteral("referral"), o.referral);
    orders.setText(QStringLiteral("referral_order_id"), o.orderId);
    orders.setText(QStringLiteral("status"), o.status);
    orders.setValue(QStringLiteral("checkin"), o.checkin.isValid() ? QVariant(o.checkin) : QVariant());
    orders.setValue(QStringLiteral("checkout"), o.checkout.isValid() ? QVariant(o.checkout) : QVariant());
    orders.setText(QStringLiteral("name"), o.name);
    orders.setText(QStringLiteral("address"), o.address);
    orders.setText(QStringLiteral("phone"), o.phone);
    orders.setText(QStringLiteral("email"), o.email);
    orders.setText(QStringLiteral("comment"), o.comment);
    if (!o.room.isNull())
        orders.setValue(QStringLiteral("room_id"), o.room);
    orders.setValue(QStringLiteral("price"), amount(o.priceCents));
    orders.setValue(QStringLiteral("nights"), o.nights ? QVariant(*o.nights) : QVariant());
    orders.setValue(QStringLiteral("total"), amount(o.totalCents));
    orders.setValue(QStringLiteral("prepay"), 0);
    orders.setText(QStringLiteral("cc"), o.cardNumber);
    orders.setText(QStringLiteral("ch"), o.cardHolder);
    orders.setText(QStringLiteral("cd"), o.cardDate);
    orders.setText(QStringLiteral("cv"), o.cardCvv);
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

BookingImport::~BookingImport() = default;

ChannelCredentials BookingImport::credentialsOf(const AppContext &ctx)
{
    const Dataset &hotel = *ctx.data.uHotel;
    return {hotel.text(QStringLiteral("ch_user_id")),         hotel.text(QStringLiteral("ch_user_pasw")),
            hotel.text(QStringLiteral("ch_property_id")),     hotel.text(QStringLiteral("ch_vendor_id")),
            hotel.text(QStringLiteral("ch_vendor_password")), hotel.text(QStringLiteral("ch_cc_pasw"))};
}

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
    showProgress();
}

void BookingImport::showProgress()
{
    QString text;
    const qsizetype position = m_waiting ? m_waiting->position : m_next;
    if (m_state == State::Waiting)
        text = tr("Booking %1 of %2 waits until its order is saved in the order editor").arg(position).arg(m_total);
    else if (m_state == State::Reading && m_next == 0)
        text = tr("Asking the channel manager for new bookings");
    else if (m_state == State::Reading)
        text = tr("Reading booking %1 of %2 from the channel manager").arg(position).arg(m_total);
    Q_EMIT progressChanged(text);
}

void BookingImport::start()
{
    if (m_state != State::Idle) {
        askToCancel();
        return;
    }
    if (!channelEnabled()) {
        m_closingLines.clear();
        m_ctx.dialogs.message(tr("Please contact VELMORDESK to enable channel managment"), Dialogs::Icon::None);
        return;
    }

    m_store = std::make_unique<BookingImportStore>(m_ctx.data.db(), Database::idValue(m_ctx.login.hid));
    m_bookings.clear();
    m_total = m_next = 0;
    m_taken = 0;
    m_stored.clear();
    m_storedIds.clear();
    m_rooms.clear();
    m_remembered.clear();
    m_setAside.clear();
    m_summary = ImportSummary();
    m_waiting.reset();
    m_nextInvoice.reset();
    m_cancel = false;
    m_askedAt = toSeconds(m_ctx.clock.now());
    setState(State::Reading);
    try {
        read();
        run();
    } catch (...) {
        stop(QString());
        throw;
    }
}

void BookingImport::askToCancel()
{
    const QString question = m_state == State::Waiting
        ? tr("An import of channel bookings waits until its order in the order editor is saved. "
             "Do you want to cancel that import?")
        : tr("An import of channel bookings is under way. Do you want to cancel it?");
    if (!m_ctx.dialogs.ask(question, Dialogs::Icon::Question) || m_state == State::Idle)
        return;
    if (m_state == State::Waiting)
        stop(tr("The import of channel bookings was cancelled. The bookings it did not import come again with "
                "the next import.")
             + QStringLiteral("\n\n") + m_summary.partText());
    else
        m_cancel = true;   // the reading stops before the next booking
}

// The list, and what the property holds of its bookings: three statements for the whole answer.
void BookingImport::read()
{
    Q_EMIT serverResponse(QString());
    const QString answer = m_exchange.send(ChannelDocuments::bookingList(
        credentialsOf(m_ctx), m_ctx.data.uHotel->value(QStringLiteral("ch_lastimport")).toDateTime(),
        m_askedAt.addDays(1)));
    Q_EMIT serverResponse(answer);
    const int maxBookings = qMax(1, m_ctx.config.channel.maxBookings);
    BookingListAnswer list = ChannelAnswers::parseBookingList(answer, qsizetype(maxBookings) * kReadPerTaken);
    m_bookings = std::move(list.bookings);
    m_total = list.total;
    if (m_bookings.isEmpty())
        return;
    QStringList orderIds, roomTypes;
    for (const ChannelBooking &b : std::as_const(m_bookings)) {
        orderIds << b.orderId;
        roomTypes << b.roomType;
    }
    m_stored = m_store->storedOrders(orderIds);
    for (const BookingImportStore::StoredOrder &o : std::as_const(m_stored))
        m_storedIds.insert(o.orderId);
    m_rooms = m_store->rooms(roomTypes);
    m_remembered = m_store->setAside();
}

bool BookingImport::takesNoMore() const
{
    return m_taken >= qMax(1, m_ctx.config.channel.maxBookings);
}

// The bookings one after another, until a new order waits in the editor or none is left. Between
// two bookings the window's events run, so that a cancel can come through.
void BookingImport::run()
{
    while (m_next < m_bookings.size() && !m_cancel && !takesNoMore()) {
        if (importBooking(m_next++)) {
            setState(State::Waiting);
            return;
        }
        QCoreApplication::processEvents();
    }
    if (m_cancel) {
        stop(tr("The import of channel bookings was cancelled. The bookings it did not import come again with "
                "the next import.")
             + QStringLiteral("\n\n") + m_summary.partText());
        return;
    }
    finish();
}

bool BookingImport::importBooking(qsizetype index)
{
    const ChannelBooking &booking = m_bookings.at(index);
    m_guest = booking.firstName;
    showProgress();
    const QByteArray digest = ChannelImportRules::fingerprint(booking);
    ChannelImportRules::Decision decision = ChannelImportRules::decide(booking);
    if (m_remembered.contains(digest)) {
        m_summary.passedBy();
        m_setAside.append({digest, booking.orderId, decision.setAside});
        return false;
    }
    if (!decision.setAside.isEmpty()) {
        m_summary.setAside(booking.orderId, decision.setAside);
        m_setAside.append({digest, booking.orderId, decision.setAside});
        ++m_taken;
        return false;
    }
    ImportedBooking &order = decision.order;
    fetchCard(order);
    if (m_cancel)
        return false;
    if (m_storedIds.contains(order.orderId)) {
        m_summary.alreadyThere();
        noteCancellation(order.orderId, order.status);
        return false;
    }
    order.room = m_rooms.value(order.roomType);
    order.position = int(index + 1);
    order.count = int(m_total);
    ++m_taken;
    return createOrder(order, digest);
}

// A failed card request costs the order its card details, not its import.
void BookingImport::fetchCard(ImportedBooking &order)
{
    try {
        const QString answer =
            m_exchange.sendCardRequest(ChannelDocuments::cardRequest(credentialsOf(m_ctx), order.orderId));
        // The box shows the answer with the card's number and code masked.
        Q_EMIT cardResponse(CardNumbers::maskedAnswer(answer));
        const CardDetails card = ChannelAnswers::parseCardDetails(answer);
        order.cardNumber = card.number;
        order.cardHolder = card.holder;
        order.cardDate = card.date;
        order.cardCvv = card.cvv;
    } catch (const VelmorError &e) {
        order.cardProblem = e.message();
    }
}

// A cancellation of a booking that is already an order of this property, and not cancelled
// there yet, is named in the closing message: the order keeps its status, the manager decides.
void BookingImport::noteCancellation(const QString &orderId, const QString &status)
{
    if (status != OrderStatuses::text(OrderStatus::Canceled))
        return;
    for (const BookingImportStore::StoredOrder &o : std::as_const(m_stored))
        if (o.orderId == orderId && o.status != OrderStatuses::text(OrderStatus::Canceled))
            m_summary.cancelledAtTheChannel(tr("Cancelled at the channel: invoice %1, %2, %3")
                                                .arg(o.invoice, o.name.trimmed(), o.checkin.toString(Qt::ISODate)));
}

// The new order stays unsaved in the order list; the order editor shows it and stores it. An
// order whose values the list refuses is set aside like any booking that makes no order.
bool BookingImport::createOrder(const ImportedBooking &order, const QByteArray &digest)
{
    // After the import's first order, the next number follows the one it was stored with; the
    // insert makes sure of it against the other desks' (InvoiceNumbering).
    const int invoice = m_nextInvoice ? *m_nextInvoice : m_nextInvoiceNumber();
    Dataset &orders = *m_ctx.data.UniQuery1;
    orders.append();
    m_waitingRow = orders.currentRow();
    m_done = false;
    try {
        fillOrder(orders, order, invoice, Database::idValue(m_ctx.login.hid));
    } catch (const VelmorError &e) {
        const int row = m_waitingRow;
        m_waitingRow = -1;
        if (orders.state() == Dataset::State::Insert && orders.currentRow() == row)
            orders.cancel();
        m_summary.setAside(order.orderId, e.message());
        m_setAside.append({digest, order.orderId, e.message()});
        return false;
    }
    if (order.room.isNull())
        m_summary.unknownRoom(order.roomDesc, order.roomType);
    if (!order.cardProblem.isEmpty())
        m_summary.withoutCard(order.orderId, order.cardProblem);
    m_waiting = order;
    Q_EMIT editorRequested(order);
    return true;
}

void BookingImport::finish()
{
    m_summary.setWaiting(m_total - m_next);
    // A booking that waits was created before the list was asked for: the window stays for it.
    const bool complete = m_next >= m_total;
    const QDateTime lastImport = m_askedAt.addSecs(-qint64(qMax(0, m_ctx.config.channel.overlapMinutes)) * 60);
    try {
        m_store->rememberSetAside(m_setAside, m_askedAt, complete ? lastImport : QDateTime());
    } catch (const VelmorError &) {
        // Set-aside bookings that are not remembered are only listed again by the next import.
    }
    if (complete) {
        Dataset &hotel = *m_ctx.data.uHotel;
        const bool wasEditing = hotel.isEditing();
        const QVariant before = hotel.value(QStringLiteral("ch_lastimport"));
        hotel.setValue(QStringLiteral("ch_lastimport"), lastImport);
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
    }
    QString done = m_summary.doneText();
    if (!m_closingLines.isEmpty())
        done += QStringLiteral("\n\n") + m_closingLines.join(QLatin1Char('\n'));
    m_closingLines.clear();
    stop(QString());
    m_ctx.dialogs.message(done, Dialogs::Icon::None);
}

void BookingImport::saveActionEnded()
{
    if (m_state == State::Waiting && m_done)
        QMetaObject::invokeMethod(this, &BookingImport::resume, Qt::QueuedConnection);
}

void BookingImport::importedElsewhere()
{
    if (m_state != State::Waiting || !m_waiting || m_waitingRow < 0)
        return;
    m_waitingRow = -1;   // the editor drops its copy: no loss
    m_done = true;
    m_summary.alreadyThere();
    m_storedIds.insert(m_waiting->orderId);
}

void BookingImport::resume()
{
    if (m_state != State::Waiting || !m_done)
        return;
    m_done = false;
    m_waiting.reset();
    setState(State::Reading);
    guarded(m_ctx.errors, this, [this] {
        try {
            run();
        } catch (...) {
            stop(QString());
            throw;
        }
    });
}

// Ends the import where it is; `ch_lastimport` keeps its value unless finish() moved it. An order
// on screen stays the manager's to save.
void BookingImport::stop(const QString &message)
{
    m_waitingRow = -1;
    m_done = false;
    m_cancel = false;
    m_waiting.reset();
    m_bookings.clear();
    m_stored.clear();
    m_setAside.clear();
    m_store.reset();
    // What SYNC had to add is said also when the import ends early.
    const QStringList closing = std::exchange(m_closingLines, {});
    setState(State::Idle);
    if (!message.isEmpty())
        m_ctx.dialogs.message(closing.isEmpty() ? message
                                                : message + QStringLiteral("\n\n") + closing.join(QLatin1Char('\n')),
                              Dialogs::Icon::None);
}

void BookingImport::orderPosted(int row)
{
    if (m_waitingRow >= 0 && row == m_waitingRow && m_waiting) {
        m_waitingRow = -1;
        m_done = true;
        const QVariant invoice = m_ctx.data.UniQuery1->value(row, QStringLiteral("invoice"));
        if (!invoice.isNull())
            m_nextInvoice = invoice.toInt() + 1;
        m_summary.imported();
        m_storedIds.insert(m_waiting->orderId);
    }
}

// The waiting order left the list unsaved (the list was read again, or the order removed). The
// message waits for the event loop: this runs in the middle of the list's own work.
void BookingImport::orderDropped()
{
    if (m_waitingRow < 0 || m_state != State::Waiting || !m_waiting)
        return;
    m_waitingRow = -1;
    const QString orderId = m_waiting->orderId;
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
