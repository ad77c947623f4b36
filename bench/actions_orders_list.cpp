// The login and the order list: LOGIN to the loaded list, and the shortcuts and search over
// the 20,000 orders of the benchmark property.
#include "bench/BenchHarness.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/TDataModule.h"
#include "orders/OrderList.h"
#include "ui/FlatButton.h"

#include <QHttpServer>
#include <QHttpServerResponse>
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

// The search over the whole data set: two years of arrivals, matched in five columns.
BenchRegistration search({
    QStringLiteral("search"),
    [](BenchContext &c) {
        c.enterProperty();
        OrderList *list = c.window->orderList();
        c.setDateWindow(c.env.today.addDays(-400), c.env.today.addDays(400));
        list->searchBox()->setText(QStringLiteral("12"));
    },
    [](BenchContext &c) {
        QTest::keyClick(c.window->orderList()->searchBox(), Qt::Key_Return);
        requireList(c, "search");
    },
});

}   // namespace
