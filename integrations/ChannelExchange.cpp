/*
 * Carries request documents to the service and hands back the answer as text. Both public senders
 * go through post(), which joins the address, sets headers and limits, sends the output of
 * formBody() and decodes the body with answerText(). The settings are held by reference and read
 * on each post, so they and the HTTP client must outlive this object.
 */
#include "integrations/ChannelExchange.h"

#include "platform/Config.h"
#include "platform/HttpClient.h"

#include <QStringDecoder>
#include <QUrl>

ChannelExchange::ChannelExchange(HttpClient &http, const ChannelSettings &settings) : m_http(http), m_settings(settings)
{ }

QString ChannelExchange::send(const QString &document)
{
    return post(kRequestPath, document, "UTF-8");
}

QString ChannelExchange::sendCardRequest(const QString &document)
{
    return post(kCardPath, document, "utf-8");
}

QByteArray ChannelExchange::formBody(const QString &document)
{
    // Percent-encoding turns "&" into %26 and "+" into %2B, so neither can end the form field nor
    // be read as a space.
    return QByteArrayLiteral("xmlRequestString=") + document.toUtf8().toPercentEncoding();
}

QString ChannelExchange::answerText(const QByteArray &body)
{
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(body);
    QStringDecoder decode(marked.value_or(QStringConverter::Utf8));
    QString text = decode(body);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString ChannelExchange::post(const char *path, const QString &document, const QByteArray &contentEncoding)
{
    QString base = m_settings.endpoint;
    // The paths begin with "/", so trailing slashes of the configured endpoint are removed to
    // avoid a double one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QLatin1String(path));
    const HttpClient::Headers headers{{"Accept", "application/x-www-form-urlencoded"},
                                      {"Content-Type", "application/x-www-form-urlencoded"},
                                      {"Content-Encoding", contentEncoding}};
    HttpLimits limits;
    // Bounding the seconds before multiplying keeps the result within an int: at most 86,400,000
    // ms. Zero or a negative setting becomes one second.
    limits.timeoutMs = qBound(1, m_settings.timeoutSeconds, 24 * 3600) * 1000;
    // The cast comes first because 2048 megabytes would already overflow a 32-bit product.
    limits.maxBodyBytes = qint64(m_settings.maxAnswerMegabytes) * 1024 * 1024;
    return answerText(m_http.post(url, formBody(document), headers, limits).body);
}
