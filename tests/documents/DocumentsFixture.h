#pragma once

#include "data/AppContext.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"

#include <QBuffer>
#include <QColor>
#include <QFileDevice>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QProcess>
#include <QStringList>

using namespace Qt::StringLiterals;

// A file that holds a guest's data is readable and writable by its owner alone.
constexpr QFileDevice::Permissions kAnyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::WriteOther | QFileDevice::ExeOther;
constexpr QFileDevice::Permissions kOwnerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A photo web server on loopback: each of a property's six pictures is a JPEG of one colour,
// so a picture slot shows which file went into it. Records the paths asked for; files in
// `missing` answer 404 and files in `broken` answer with a body that is no picture.
class PhotoServer
{
public:
    static QColor colourOf(const QString &file)
    {
        static const QHash<QString, QColor> colours{
            {u"logo.jpg"_s, QColor(200, 30, 30)},    {u"photo1.jpg"_s, QColor(30, 160, 40)},
            {u"photo2.jpg"_s, QColor(30, 60, 200)},  {u"photo3.jpg"_s, QColor(220, 200, 20)},
            {u"photo4.jpg"_s, QColor(150, 40, 170)}, {u"photo5.jpg"_s, QColor(20, 170, 170)}};
        return colours.value(file);
    }

    PhotoServer()
    {
        server.route(QStringLiteral("/<arg>/<arg>/<arg>"),
                     [this](const QString &type, const QString &hid, const QString &file) {
                         requests << type + QLatin1Char('/') + hid + QLatin1Char('/') + file;
                         if (missing.contains(file) || !colourOf(file).isValid())
                             return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
                         if (broken.contains(file))
                             return QHttpServerResponse("image/jpeg", QByteArray("not a picture"));
                         QImage picture(250, 141, QImage::Format_RGB32);
                         picture.fill(colourOf(file));
                         QByteArray jpeg;
                         QBuffer buffer(&jpeg);
                         buffer.open(QIODevice::WriteOnly);
                         picture.save(&buffer, "JPEG", 95);
                         return QHttpServerResponse("image/jpeg", jpeg);
                     });
        port = server.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    QHttpServer server;
    quint16 port = 0;
    QStringList requests;
    QStringList missing;
    QStringList broken;
};

// One order of a property with its room and extras, logged in the way the login leaves things,
// with the order current in the list.
struct DocumentOrder
{
    int vat = 21;
    double total = 100;
    QList<double> services{12, 8};
    QString hotelTitle = QStringLiteral("Amber House");
    QString roomTitle = QStringLiteral("Double");
    QString guest = QStringLiteral("Žydrūnė Čiurlionytė");
    bool operatorProperty = false;
    QString reviewLink = QStringLiteral("https://reviews.test/amber");
    QString directLink = QStringLiteral("www.amber.test/direct");
};

inline qlonglong enterOrder(TestApp &app, const DocumentOrder &o)
{
    Database &db = app.db.admin();
    Fixtures::addHotel(db, {42, QStringLiteral("Hotel"), o.hotelTitle});
    db.execute(
        db.format(QStringLiteral("UPDATE hotel SET vat = ?, company_details = ?, checkin_time = '14:00', "
                                 "checkout_time = '11:00', other_info = ?, invoice_prefix = 'AB', promo_discount = 10, "
                                 "review_link = ?, direct_link = ? WHERE hotel_id = 42"),
                  {o.vat, QStringLiteral("Amber House UAB\nGedimino pr. 1, Vilnius\nVAT LT100000000"),
                   QStringLiteral("Payment by bank transfer within 7 days."), o.reviewLink, o.directLink}));
    const qlonglong room = Fixtures::addRoom(db, {42, o.roomTitle});
    Fixtures::Order order;
    order.roomId = room;
    order.invoice = 7;
    order.name = o.guest;
    order.price = o.total / 2;
    order.nights = 2;
    order.total = o.total;
    order.checkout = QDate(2015, 8, 3);
    order.email = QStringLiteral("guest@test.lt");
    order.address = QStringLiteral("Laisvės al. 5, Kaunas");
    order.phone = QStringLiteral("+370 600 00000");
    const qlonglong id = Fixtures::addOrder(db, order);
    for (double price : o.services)
        db.execute(db.format(
            QStringLiteral("INSERT INTO orders_service (order_id, service_id, price) VALUES (?, 1, ?)"), {id, price}));

    AppContext &ctx = app.ctx();
    ctx.login.hid = QStringLiteral("42");
    ctx.login.htype = QStringLiteral("Hotel");
    ctx.login.operatorProperty = o.operatorProperty;
    ctx.login.loggedIn = true;
    ctx.data.UniQuery1->openWith(QStringLiteral("select * from orders where hotel_id = 42 order by order_id"));
    ctx.data.UniQuery1->setCurrentRow(ctx.data.UniQuery1->findRow(QStringLiteral("order_id"), id));
    return id;
}

// Runs a program of poppler-utils or qpdf and returns what it printed.
inline QString runTool(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}
