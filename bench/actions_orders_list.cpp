// The login and the order list: LOGIN to the loaded list, and the shortcuts and search over
// the 20,000 orders of the benchmark property.
#include "bench/BenchHarness.h"

#include "data/AppContext.h"
#include "data/Database.h"
#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "orders/OrderList.h"
#include "orders/OrderListStatements.h"
#include "ui/FlatButton.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

namespace {

// A local IP-information service answering "/json" with the address and host on lines 2 and 3.
QString addressServiceBase()
{
    static QHttpServer *server = nullptr;
    static quint16 port = 0;
    if (!server) {
        server = new QHttpServer;
        server->route(QStringLiteral("/json"), [] {
            return QHttpServerResponse("application/json",
                                       "{\n  \"ip\": \"203.0.113.7\",\n  \"hostname\": \"bench.example\",\n}\n");
        });
        port = server->listen(QHostAddress::LocalHost, 0);
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

void click(BenchContext &c, const char *button)
{
    c.window->findChild<FlatButton *>(QLatin1String(button))->click();
}

void requireList(BenchContext &c, const char *action)
{
    if (!c.dialogs.messages.isEmpty())
        qFatal("%s: %s", action, qPrintable(c.dialogs.messages.join(QLatin1String(" | "))));
    if (!c.data->UniQuery1->isOpen())
        qFatal("%s: the order list is not open", action);
}

BenchRegistration login({
    QStringLiteral("login"),
    [](BenchContext &c) {
        // A later moment for every run, so the manager row always has a new login time to write.
        static int run = 0;
        c.clock.set(QDateTime(c.env.today, QTime(10, 0)).addSecs(++run));
        c.window->emailEdit()->setText(QLatin1String(BenchEnv::kEmail));
        c.window->passwordEdit()->setText(QLatin1String(BenchEnv::kPassword));
    },
    [](BenchContext &c) {
        click(c, "LoginButton");
        requireList(c, "login");
        if (c.window->login().hid != QLatin1String("1"))
            qFatal("login: not logged in");
    },
    [](Config &config) { config.ipInfoUrl = addressServiceBase(); },
});

BenchRegistration today({
    QStringLiteral("today"),
    [](BenchContext &c) { c.enterProperty(); },
    [](BenchContext &c) {
        click(c, "cxButton13");
        requireList(c, "today");
    },
});

BenchRegistration thisMonth({
    QStringLiteral("this-month"),
    [](BenchContext &c) { c.enterProperty(); },
    [](BenchContext &c) {
        click(c, "cxButton25");
        requireList(c, "this-month");
    },
});

QDate searchFrom(const QDate &day)
{
    return day.addDays(-400);
}
QDate searchTo(const QDate &day)
{
    return day.addDays(400);
}
const QLatin1String kSearchText("12");

// The search over the whole data set: two years of arrivals, matched in five columns.
BenchRegistration search({
    QStringLiteral("search"),
    [](BenchContext &c) {
        c.enterProperty();
        OrderList *list = c.window->orderList();
        c.setDateWindow(searchFrom(c.env.today), searchTo(c.env.today));
        list->searchBox()->setText(kSearchText);
    },
    [](BenchContext &c) {
        QTest::keyClick(c.window->orderList()->searchBox(), Qt::Key_Return);
        requireList(c, "search");
    },
});

// The search's floor: the server's own execution time of the same statement (ANALYZE
// FORMAT=JSON, r_total_time_ms), on a direct connection.
BenchCustomRegistration searchServer(QStringLiteral("search-server"), [](BenchEnv &env) {
    Database db(env.direct);
    db.open();
    const ResultSet plan =
        db.query(QStringLiteral("ANALYZE FORMAT=JSON ")
                 + OrderListStatements::refresh(db, QString::number(BenchEnv::kHotelId), searchFrom(env.today),
                                                searchTo(env.today), kSearchText));
    const QJsonObject json = QJsonDocument::fromJson(plan.rows.value(0).value(0).toString().toUtf8()).object();
    BenchSample s;
    s.statements = 1;
    s.ms = json.value(QLatin1String("query_block")).toObject().value(QLatin1String("r_total_time_ms")).toDouble(-1);
    if (s.ms < 0)
        qFatal("search-server: no execution time in the server's plan");
    return s;
});

}   // namespace
