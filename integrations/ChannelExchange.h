#pragma once

#include <QByteArray>
#include <QString>

class HttpClient;
struct ChannelSettings;

// The transport of the channel manager's XML interface: a request document goes out as the one
// field "xmlRequestString" of a form POST, and the answer comes back as text. The exchange waits
// for the answer with the hourglass shown; an unreachable service, an HTTP error status, an
// answer over the size limit and the time-out raise VelmorError.
class ChannelExchange
{
public:
    static constexpr const char *kRequestPath = "/pms/v201408/xml/HelloWorld";
    static constexpr const char *kCardPath = "/pms/v201408/xml/";

    ChannelExchange(HttpClient &http, const ChannelSettings &settings);

    // The connectivity test and the booking list.
    QString send(const QString &document);
    // The card request.
    QString sendCardRequest(const QString &document);

    // The form body: "xmlRequestString=" and the document, UTF-8 and percent-encoded.
    static QByteArray formBody(const QString &document);
    // An answer's bytes as text: UTF-8 unless a byte-order mark says otherwise; the mark itself
    // is not part of the text.
    static QString answerText(const QByteArray &body);

private:
    QString post(const char *path, const QString &document, const QByteArray &contentEncoding);

    HttpClient &m_http;
    const ChannelSettings &m_settings;
};
