/*
 * Starts one thread per entry of `clients`; each builds its own program objects and stores its
 * orders through OrderCommands. The threads write to only two shared things: the counter `ready`,
 * which holds them back until all are set up, and the error list, where each has its own slot. The
 * results are counted over a fresh connection after every thread has been joined, so no order is
 * still being written then.
 */
#include "TwoWriters.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/DateWindowState.h"
#include "data/LoginState.h"
#include "data/SessionEvents.h"
#include "data/TDataModule.h"
#include "orders/OrderCommands.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/ErrorSink.h"
#include "platform/HttpClient.h"
#include "platform/VelmorError.h"
#include "tests/support/ScriptedDialogs.h"

#include <QStringListModel>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class KeptErrors final : public ErrorSink
{
public:
    void report(const QString &reporter, const QString &message) override
    {
        // The first report is kept, since later ones may only follow from it.
        first = first.isEmpty() ? reporter + u' ' + message : first;
    }
    void addSecret(const QString &) override { }
    QString first;
};

// One client: ADD, the fields a manager fills, SAVE; `ordersEach` times.
QString client(const ConnectionSettings &settings, int ordersEach, bool checked, std::atomic<int> &ready, int clients)
{
    try {
        Config config;
        FixedClock clock(QDate(2015, 8, 10));
        ScriptedDialogs dialogs;
        RecordingDesktop desktop;
        HttpClient http;
        KeptErrors errors;
        LoginState login;
        login.hid = QStringLiteral("42");
        TDataModule data(settings, login, std::nullopt, clock);
        QStringListModel referrals;
        SessionEvents events;
        DateWindowState dateWindow;
        AppContext ctx{config, clock, dialogs, desktop, http, errors, data, login, referrals, events, dateWindow};
        if (!checked)
            data.UniQuery1->setInsertFollowUp(std::nullopt);
        // MIN gives NULL when the property has no room, and `room` is then 0.
        const qlonglong room = data.db()
                                   .query(QStringLiteral("SELECT MIN(room_id) FROM room WHERE hotel_id = 42"))
                                   .rows.value(0)
                                   .value(0)
                                   .toLongLong();
        data.UniQuery1->openWith(QStringLiteral("SELECT * FROM orders WHERE hotel_id = 42 AND order_id = 0"));
        OrderCommands commands(ctx);
        // All clients start together.
        ++ready;
        // With two clients, the first to arrive reads 1 and yields until the second raises the
        // counter to 2.
        while (ready.load() < clients)
            std::this_thread::yield();
        for (int n = 0; n < ordersEach; ++n) {
            commands.add();
            Dataset &orders = *data.UniQuery1;
            orders.setValue(QStringLiteral("room_id"), room);
            // Every client uses the same room and the same nights: n = 0 is 1 to 2 September, n =
            // 2 is 3 to 4 September.
            orders.setValue(QStringLiteral("checkin"), QDate(2015, 9, 1).addDays(n));
            orders.setValue(QStringLiteral("checkout"), QDate(2015, 9, 2).addDays(n));
            orders.setValue(QStringLiteral("price"), 40);
            orders.setValue(QStringLiteral("nights"), 1);
            orders.setValue(QStringLiteral("total"), 40);
            commands.store();
        }
        return errors.first;
    } catch (const VelmorError &e) {
        // A client that fails during its setup would leave the others waiting forever, so it opens
        // the gate for them. Late arrivals may then push the counter past `clients`, which is why
        // the wait tests for less than.
        ready = clients;
        return e.message();
    }
}

}   // namespace

namespace TwoWriters {

int duplicates(Database &db)
{
    // The earliest order of a number is not counted: three orders sharing one invoice number give
    // 2. A NULL invoice equals nothing and is never counted.
    return db
        .query(QStringLiteral("SELECT COUNT(*) FROM orders o WHERE o.hotel_id = 42 AND EXISTS (SELECT 1 FROM orders e "
                              "WHERE e.hotel_id = 42 AND e.invoice = o.invoice AND e.order_id < o.order_id)"))
        .rows.value(0)
        .value(0)
        .toInt();
}

Outcome run(const QList<ConnectionSettings> &clients, int ordersEach, bool checked)
{
    std::atomic<int> ready{0};
    const int n = int(clients.size());
    // Full length before any thread starts, so a thread only assigns its own element. `i` is
    // captured by value because the loop goes on changing it.
    QStringList errors(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] { errors[i] = client(clients.at(i), ordersEach, checked, ready, n); });
    for (std::thread &t : threads)
        t.join();
    Outcome out;
    // The first error in the order of `clients`, not in time.
    for (const QString &e : std::as_const(errors))
        out.error = out.error.isEmpty() ? e : out.error;
    Database db(clients.first());
    db.open();
    // Orders may have been committed through other nodes; this makes the counts wait until this
    // node has applied them.
    if (db.onClusterNode())
        db.execute(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
    out.orders =
        db.query(QStringLiteral("SELECT COUNT(*) FROM orders WHERE hotel_id = 42")).rows.value(0).value(0).toInt();
    out.duplicates = duplicates(db);
    return out;
}

}   // namespace TwoWriters
