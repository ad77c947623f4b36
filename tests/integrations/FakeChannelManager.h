#pragma once

#include <QDateTime>
#include <QHash>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QList>
#include <QUrlQuery>

#include <functional>

// The channel manager's XML interface on loopback: answers the booking list (and the test) on
// ".../HelloWorld" and the card requests on the interface's base path, and keeps every request
// as it arrived.
class FakeChannelManager
{
public:
    struct Request
    {
        QString path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        QString document;   // the form field "xmlRequestString", decoded

        QByteArray header(const QByteArray &name) const
        {
            for (const auto &[key, value] : headers)
                if (key.compare(name, Qt::CaseInsensitive) == 0)
                    return value;
            return {};
        }
        bool isCardRequest() const { return document.contains(QLatin1String("<BookingPaymentDownload>")); }
    };

    FakeChannelManager()
    {
        m_server.route(QStringLiteral("/pms/v201408/xml/HelloWorld"), QHttpServerRequest::Method::Post,
                       [this](const QHttpServerRequest &r) {
                           const Request &request = record(r);
                           if (created.isEmpty())
                               return QHttpServerResponse("text/xml", listAnswer, listStatus);
                           return QHttpServerResponse("text/xml", window(request.document), listStatus);
                       });
        m_server.route(QStringLiteral("/pms/v201408/xml/"), QHttpServerRequest::Method::Post,
                       [this](const QHttpServerRequest &r) {
                           const QString orderId = element(record(r).document, "OrderId");
                           if (onCardRequest)
                               onCardRequest(orderId);
                           return QHttpServerResponse("text/xml", cards.value(orderId, defaultCard).toUtf8());
                       });
        port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString endpoint() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    const QList<Request> &requests() const { return m_requests; }
    QList<Request> cardRequests() const
    {
        QList<Request> out;
        for (const Request &r : m_requests)
            if (r.isCardRequest())
                out << r;
        return out;
    }

    // The booking list (or test) answer as bytes and its HTTP status.
    QByteArray listAnswer = "<BookingListResponse><Bookings></Bookings></BookingListResponse>";
    QHttpServerResponder::StatusCode listStatus = QHttpServerResponder::StatusCode::Ok;
    // Bookings with the time they were made at the channel: when there are any, the booking list
    // holds those made within the window the request asks for, instead of `listAnswer`.
    QList<QPair<QDateTime, QString>> created;
    // Called with the order id of each card request before it is answered.
    std::function<void(const QString &)> onCardRequest;
    // Card answers by channel order id, and the one for any other id.
    QHash<QString, QString> cards;
    QString defaultCard = QStringLiteral("<BookingPaymentDownloadResponse><Payments CardNumber=\"4111111111111111\" "
                                         "CardHolderName=\"A Holder\" CardExpiryMonth=\"7\" CardExpiryYear=\"2017\" "
                                         "CardCVV=\"123\"/></BookingPaymentDownloadResponse>");
    quint16 port = 0;

    static QString element(const QString &document, const char *name)
    {
        const QString tag = QLatin1String(name);
        return document.section(QLatin1Char('<') + tag + QLatin1Char('>'), 1).section(QLatin1String("</") + tag, 0, 0);
    }

private:
    QByteArray window(const QString &document) const
    {
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        const QDateTime from = QDateTime::fromString(element(document, "CreationStartDate"), format);
        const QDateTime to = QDateTime::fromString(element(document, "CreationEndDate"), format);
        QString bookings;
        for (const auto &[at, booking] : created)
            if (at >= from && at <= to)
                bookings += booking;
        return (QStringLiteral("<BookingListResponse><Bookings>") + bookings
                + QStringLiteral("</Bookings></BookingListResponse>"))
            .toUtf8();
    }

    const Request &record(const QHttpServerRequest &r)
    {
        Request request{r.url().path(), r.headers(), r.body(), {}};
        request.document = QUrlQuery(QString::fromLatin1(r.body()))
                               .queryItemValue(QStringLiteral("xmlRequestString"), QUrl::FullyDecoded);
        m_requests << request;
        return m_requests.last();
    }

    QHttpServer m_server;
    QList<Request> m_requests;
};
