#include "orders/OrderEditorController.h"

#include "data/Database.h"
#include "data/Dataset.h"
#include "data/ImportedBooking.h"
#include "data/LoginState.h"
#include "data/OrderHistory.h"
#include "data/TDataModule.h"
#include "orders/OrderCommands.h"
#include "orders/OrderMailing.h"
#include "orders/Pricing.h"
#include "orders/TOrderInfoRules.h"
#include "platform/Dialogs.h"
#include "platform/VelmorError.h"

#include <QGuiApplication>
#include <QScopeGuard>

namespace {

// The day a date box shows for a field ("yyyy-MM-dd"); invalid when it holds none.
QDate dayOf(const Dataset &list, const char *field)
{
    return QDate::fromString(list.text(QLatin1String(field)).trimmed(), QStringLiteral("yyyy-MM-dd"));
}

// The hourglass pointer left by the transfers of a mailing goes.
void restorePointer()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

}   // namespace

OrderEditorController::OrderEditorController(TDataModule &data, LoginState &login, Dialogs &dialogs,
                                             OrderCommands &commands, QObject *parent)
    : QObject(parent),
      m_data(data),
      m_login(login),
      m_dialogs(dialogs),
      m_commands(commands),
      m_noMailing(std::make_unique<NoOrderMailing>()),
      m_stays(data.db(), login, [this] {
          m_dialogs.message(tr("This room already booked - please check availability !"), Dialogs::Icon::None);
      })
{
    setObjectName(QStringLiteral("OrderEditorController"));
    m_mailing = m_noMailing.get();
    Dataset &list = orders();
    // However the imported order is stored (this SAVE, the list's SAVE, a move to another row),
    // its insert checks that no other desk stored the booking.
    list.setInsertGuard([this](const Dataset &row, const QString &keySql) {
        if (!isImportedRow(row))
            return QStringList();
        const QString guard =
            ImportedOrders::onceGuard(m_data.db(), row.value(QStringLiteral("hotel_id")), m_imported->orderId, keySql);
        return guard.isEmpty() ? QStringList() : QStringList{guard};
    });
    // The imported order is a new row until it is stored or dropped.
    connect(&list, &Dataset::stateChanged, this, [this](Dataset::State state) {
        if (state != Dataset::State::Insert && m_imported) {
            m_imported.reset();
            Q_EMIT importedBookingChanged();
        }
    });
}

OrderEditorController::~OrderEditorController() = default;

void OrderEditorController::setMailing(OrderMailing *mailing)
{
    m_mailing = mailing ? mailing : m_noMailing.get();
}

Dataset &OrderEditorController::orders() const
{
    return *m_data.UniQuery1;
}

void OrderEditorController::commitBoxes()
{
    if (m_commitBoxes)
        m_commitBoxes();
}

QString OrderEditorController::text(const char *field) const
{
    return orders().text(QLatin1String(field));
}

QVariant OrderEditorController::roomOfRow() const
{
    const Dataset &rooms = *m_data.UniQuery20;
    const QVariant room = orders().value(QStringLiteral("room_id"));
    if (room.isNull() || !rooms.isOpen())
        return {};
    const int row = rooms.findRow(QStringLiteral("room_id"), room);
    return row < 0 ? QVariant() : rooms.value(row, QStringLiteral("room_id"));
}

void OrderEditorController::setImportedBooking(const ImportedBooking &booking)
{
    m_imported = booking;
    Q_EMIT importedBookingChanged();
}

bool OrderEditorController::isImportedRow(const Dataset &list) const
{
    return m_imported && list.state() == Dataset::State::Insert
        && list.text(QStringLiteral("referral_order_id")) == m_imported->orderId;
}

bool OrderEditorController::storedElsewhere()
{
    Dataset &list = orders();
    if (!isImportedRow(list))
        return false;
    Database &db = m_data.db();
    return db.query(ImportedOrders::storedStatement(db, list.value(QStringLiteral("hotel_id")), m_imported->orderId))
               .size()
        > 0;
}

void OrderEditorController::save()
{
    try {
        saveOrder();
    } catch (const VelmorError &) {
        if (!storedElsewhere())
            throw;
        const QString orderId = m_imported->orderId;
        Q_EMIT importedElsewhere();
        orders().cancel();
        Q_EMIT hideRequested();
        restorePointer();
        m_dialogs.message(tr("Booking %1 was imported at another desk meanwhile: its order there stays, and this copy "
                             "is not saved.")
                              .arg(orderId),
                          Dialogs::Icon::None);
        Q_EMIT saveActionEnded();
    }
}

void OrderEditorController::saveOrder()
{
    using namespace OrderEditorRules;
    commitBoxes();
    if (roomOfRow().isNull()) {
        m_dialogs.message(tr("Please select one of your rooms"), Dialogs::Icon::None);
        return;
    }
    Dataset &list = orders();
    // Every store of the order during this action checks its stay again, in the same round trip.
    list.setPostCheck(m_stays.postCheck());
    const auto endCheck = qScopeGuard([&list] { list.setPostCheck(std::nullopt); });
    bool reread = false;   // an offer's SAVE re-read the list with the order stored
    // The re-read list may no longer hold the order this action is about: the editor then shows
    // another order, and nothing more is offered or changed.
    bool sameOrder = true;

    const auto savedOrder = [this] { return SavedOrder{text("email"), text("status"), text("total"), text("prepay")}; };
    if (offersConfirmation(savedOrder())) {
        if (m_dialogs.ask(tr("Do you want to send CONFIRMATION?"), Dialogs::Icon::Question)) {
            list.edit();
            if (const auto status = statusAfterConfirmation(text("prepay")))
                list.setText(QStringLiteral("status"), *status);
            m_mailing->sendApproval();
        }
        m_commands.store();
        reread = true;
        sameOrder = list.currentRow() >= 0 && list.text(QStringLiteral("order_id")) == m_commands.savedOrderId();
        Q_EMIT hideRequested();
    }
    if (sameOrder && offersInvoice(savedOrder())) {
        if (m_dialogs.ask(tr("Do you want to send INVOICE?"), Dialogs::Icon::Question)) {
            list.edit();
            if (const auto status = statusAfterInvoice(text("total"), text("prepay")))
                list.setText(QStringLiteral("status"), *status);
            m_mailing->sendInvoice();
        }
        m_commands.store();
        reread = true;
        Q_EMIT hideRequested();
    }
    if (hidesAfterSave(text("status")))
        Q_EMIT hideRequested();

    restorePointer();
    // Re-reading stores a changed row first; a refused row reaches the caller here. After an
    // offer's SAVE stored the order and read the list, reading it again would only repeat that work.
    if (!reread || list.isEditing())
        list.refresh();
    Q_EMIT saveActionEnded();
}

void OrderEditorController::close()
{
    commitBoxes();
    const Dataset &list = orders();
    if (OrderEditorRules::asksToSaveOnClose(list.state() == Dataset::State::Edit, list.isModified())
        && m_dialogs.ask(tr("Do you want to save data?"), Dialogs::Icon::None))
        m_commands.store();
    Q_EMIT hideRequested();
}

void OrderEditorController::checkinCalendarClosed()
{
    commitBoxes();
    const Dataset &list = orders();
    if (const auto checkout = Pricing::defaultCheckout(dayOf(list, "checkin"), dayOf(list, "checkout"));
        checkout && text("checkout").isEmpty()) {
        orders().setValue(QStringLiteral("checkout"), *checkout);
        commitBoxes();
    }
}

void OrderEditorController::roomChosen()
{
    commitBoxes();
    const QVariant room = roomOfRow();
    if (room.isNull())
        return;   // the list closed without a room: nothing to check or price
    Dataset &list = orders();
    Database &db = m_data.db();
    const QDate checkin = dayOf(list, "checkin");
    const QDate checkout = dayOf(list, "checkout");
    try {
        Dataset &conflicts = *m_data.qTemp2;
        conflicts.openWith(Pricing::roomConflictStatement(db, checkin, checkout, m_login.hid, room,
                                                          list.value(QStringLiteral("order_id"))));
        if (conflicts.recordCount() > 0) {
            m_dialogs.message(tr("This room already booked - please check availability !"), Dialogs::Icon::None);
            QList<qlonglong> ids;
            for (int r = 0; r < conflicts.recordCount(); ++r)
                ids << conflicts.value(r, QStringLiteral("order_id")).toLongLong();
            m_stays.warned({room.toLongLong(), checkin, checkout}, ids);
        }

        if (list.isNull(QStringLiteral("total"))) {
            Dataset &rooms = *m_data.qTemp1;
            rooms.openWith(Pricing::roomStatement(db, room));
            if (rooms.isEmpty())
                throw VelmorError(QStringLiteral("Room %1 not found").arg(room.toString()));
            const Pricing::Quote q =
                Pricing::quote(rooms.value(0, QStringLiteral("price_day")).toDouble(), checkin, checkout);
            list.setValue(QStringLiteral("price"), q.price);
            list.setValue(QStringLiteral("nights"), q.nights ? QVariant(*q.nights) : QVariant());
            list.setValue(QStringLiteral("total"), q.total);
        }
    } catch (const VelmorError &) {
        m_dialogs.message(tr("Please select checkin / checkout dates"), Dialogs::Icon::None);
    }
}

void OrderEditorController::serviceChosen()
{
    Dataset &services = *m_data.UniQuery5;
    Dataset &extra = *m_data.qTemp1;
    extra.openWith(
        m_data.db().format(QStringLiteral("select * from additional_service where additional_service_id = ?"),
                           {services.value(QStringLiteral("service_id"))}));
    services.setValue(QStringLiteral("price"), extra.value(0, QStringLiteral("price")));
}

void OrderEditorController::addService()
{
    commitBoxes();
    // An order that cannot be stored has no id to attach the extra to: its error ends this.
    m_commands.store();
    // The order just saved, also when the re-read list no longer holds it (its check-in lies
    // outside the date window) and another order became the current row.
    if (m_commands.savedOrderId().isEmpty())
        return;   // no order in the list
    m_login.oid = m_commands.savedOrderId();
    m_data.UniQuery5->append();
    Q_EMIT servicesFocusRequested();
}

void OrderEditorController::removeService()
{
    m_data.UniQuery5->remove();
}

void OrderEditorController::saveService()
{
    Dataset &services = *m_data.UniQuery5;
    if (services.isEditing())
        services.post();
}

void OrderEditorController::recordCardShown()
{
    const Dataset &list = orders();
    const QVariant order =
        list.isOpen() && list.currentRow() >= 0 ? list.value(QStringLiteral("order_id")) : QVariant();
    if (order.isNull())
        return;
    Database &db = m_data.db();
    db.execute(OrderHistory::shownStatement(db, list.value(QStringLiteral("hotel_id")), order, QStringLiteral("cc")));
}

ResultSet OrderEditorController::history()
{
    const Dataset &list = orders();
    const QVariant order =
        list.isOpen() && list.currentRow() >= 0 ? list.value(QStringLiteral("order_id")) : QVariant();
    if (order.isNull())
        return {};
    Database &db = m_data.db();
    return db.query(OrderHistory::listStatement(db, order));
}
