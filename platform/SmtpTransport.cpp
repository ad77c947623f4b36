/*
 * Turns a MailMessage into header lines and body parts, sends them with libcurl and reports a
 * failed transfer as a VelmorError. send() checks the host, the recipients and the sender before
 * it touches curl, so bad input throws without a connection. During the transfer curl calls back
 * into serverLine(), which notes the login methods offered, and progressed(), which reports the
 * bytes and keeps the windows alive. Both work through raw pointers to locals of send(), which
 * must stay alive through curl_easy_perform().
 */
#include "platform/SmtpTransport.h"

#include "platform/BusyPointer.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimeZone>
#include <QUuid>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

// Each send() calls this; call_once makes the global set-up happen once, even when two threads
// send their first mail together.
void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString tr(const char *text)
{
    return QCoreApplication::translate("SmtpTransport", text);
}

// Tabs and line breaks count as unprintable, so a name or subject that holds one is base64 encoded
// and cannot start a new header line. Empty text passes.
bool isPrintableAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// An address goes into headers and protocol lines as it is, so nothing in it may end a line,
// start another field or close the angle brackets around it.
void checkAddress(const QString &address)
{
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        // Below 0x21 lie the blank, CR, LF and the other control characters. Characters above 0x7f
        // pass and go out as UTF-8.
        if (u < 0x21 || u == 0x7f || u == '<' || u == '>' || u == ',')
            throw VelmorError(
                tr("Invalid e-mail address: %1").arg(QString(address).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    }
}

bool isAtom(const QString &word)
{
    static const QString specials = QStringLiteral("!#$%&'*+-/=?^_`{|}~");
    // A word that starts with "=?" would be taken for an encoded word by the reader, so it must be
    // encoded itself.
    if (word.isEmpty() || word.startsWith(QLatin1String("=?")))
        return false;
    // The range test comes first because isLetterOrNumber() also accepts letters such as "é",
    // which may not stand bare in a header.
    for (const QChar c : word)
        if (c.unicode() > 0x7e || !(c.isLetterOrNumber() || specials.contains(c)))
            return false;
    return true;
}

// One encoded word for a whole run of text, even past the 75 characters the standard asks of
// an encoded word (readers take longer ones), as long as the header line stays within its limit.
QByteArray encodedRun(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // 700 bytes become 936 characters of base64, 948 with the frame, which stays below the 998
    // characters a header line may have.
    if (utf8.size() <= 700)
        return "=?UTF-8?B?" + utf8.toBase64() + "?=";
    return SmtpTransport::encodedWords(text);
}

// A display name: a quoted string when it is plain ASCII. Otherwise its plain words stay as
// they are and each run of other words becomes one encoded word with its own blanks inside.
// Two encoded words are next to each other only in a run too long for one line, because
// decoders disagree about the blank between such words in a name: the standard drops it,
// common parsers keep it.
QByteArray phrase(const QString &name)
{
    if (isPrintableAscii(name)) {
        QByteArray quoted = name.toLatin1();
        // Backslashes are doubled first; the other way round, the ones just added before quotes
        // would be doubled as well.
        quoted.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + quoted + '"';
    }
    const QStringList words = name.split(QLatin1Char(' '));
    QList<bool> plain;
    for (const QString &w : words)
        plain << isAtom(w);
    // An empty word stands for a second blank, which only an encoded word keeps.
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (!words.at(i).isEmpty())
            continue;
        // The word after an empty one joins its run, or the last real word when the name ends in a
        // blank. "Jo  Li é" splits into "Jo", "", "Li", "é": "Jo" stays plain and the other three
        // become one encoded word for " Li é", whose leading blank is the second one.
        if (i + 1 < words.size())
            plain[i + 1] = false;
        else if (i > 0)
            plain[i - 1] = false;
    }
    QList<QByteArray> items;
    for (qsizetype i = 0; i < words.size();) {
        if (plain.at(i)) {
            items << words.at(i++).toLatin1();
            continue;
        }
        QStringList run;
        // Takes all neighbouring words that need encoding, so two encoded words never come from
        // two adjacent runs.
        while (i < words.size() && !plain.at(i))
            run << words.at(i++);
        items << encodedRun(run.join(QLatin1Char(' ')));
    }
    QByteArray out;
    qsizetype lineLength = 6;   // "From: "
    for (const QByteArray &item : std::as_const(items)) {
        if (!out.isEmpty()) {
            // An item that would take the line past 76 characters starts a new one, whose leading
            // blank counts as 1. A run over 700 bytes brings its own folds but is counted in full,
            // so the item after it starts a new line.
            const bool fold = lineLength + 1 + item.size() > 76;
            out += fold ? "\r\n " : " ";
            lineLength = fold ? 1 : lineLength + 1;
        }
        out += item;
        lineLength += item.size();
    }
    return out;
}

QByteArray unstructured(const QString &text)
{
    // Plain text containing "=?" is encoded too, or a reader might decode part of the subject.
    if (isPrintableAscii(text) && !text.contains(QLatin1String("=?")))
        return text.toLatin1();
    return SmtpTransport::encodedWords(text);
}

QByteArray rfc5322Date(const QDateTime &date)
{
    // The sign is set apart and the rest worked out from the absolute value: -12600 seconds are
    // -210 minutes, giving "-0330". The C locale keeps day and month names English, as mail dates
    // require, whatever the user's language.
    const int offset = date.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss ")) + zone).toLatin1();
}

// Line breaks of the text part as CRLF, which quoted-printable keeps as line breaks.
QByteArray crlfText(QString text)
{
    // CRLF shrinks to LF before lone CRs are replaced; otherwise each CRLF would count as two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text.toUtf8();
}

QByteArray contentType(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? "application/pdf"
                                                                         : "application/octet-stream";
}

struct Progress
{
    const std::function<void(qint64, qint64)> *report;
};

// The login methods of the server's last EHLO answer (the one after STARTTLS counts), read from
// what the server sent; nothing the client sent is looked at.
struct Offer
{
    bool seen = false;
    QStringList mechanisms;
};

int serverLine(CURL *, curl_infotype type, char *data, size_t size, void *userData)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto *offer = static_cast<Offer *>(userData);
    // The data has no terminating zero, so its size must be passed along.
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    // "250-AUTH PLAIN LOGIN" loses four characters of reply code and five of "AUTH ", leaving
    // PLAIN and LOGIN. A later answer replaces the list, so the one given after STARTTLS wins.
    if (line.size() > 4 && line.startsWith("250") && line.mid(4).toUpper().startsWith("AUTH ")) {
        offer->seen = true;
        offer->mechanisms = QString::fromLatin1(line.mid(9)).toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return 0;
}

QString bareHost(const QString &host)
{
    // send() puts its own scheme in front, so one written in the account must go first.
    for (const QLatin1String scheme : {QLatin1String("smtps://"), QLatin1String("smtp://")})
        if (host.startsWith(scheme, Qt::CaseInsensitive))
            return host.mid(scheme.size());
    return host;
}

int progressed(void *userData, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent)
{
    const auto *p = static_cast<Progress *>(userData);
    if (*p->report)
        (*p->report)(qint64(sent), qint64(total));
    // Clicks and keys wait until the transfer is over, so the user cannot start a second action
    // from inside this callback; painting and timers still run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Any other value would make curl abort the transfer.
    return 0;
}

}   // namespace

SmtpTransport::SmtpTransport(SmtpAccount account) : m_account(std::move(account)) { }

bool SmtpTransport::implicitTls(const SmtpAccount &account)
{
    return account.port == 465 || account.host.startsWith(QLatin1String("smtps://"), Qt::CaseInsensitive);
}

QStringList SmtpTransport::recipients(const QString &to)
{
    QStringList addresses;
    for (const QString &part : to.split(QLatin1Char(','))) {
        const QString address = part.trimmed();
        if (address.isEmpty())
            continue;
        checkAddress(address);
        addresses << address;
    }
    return addresses;
}

QByteArray SmtpTransport::encodedWords(const QString &text)
{
    // At most 45 bytes of UTF-8 per word: 60 characters of base64, 72 with the frame. A
    // character is never split between words.
    constexpr qsizetype kBytesPerWord = 45;
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is converted as one unit, since half of it has no UTF-8 form. With
        // characters of four bytes, a word closes after 11 of them (44 bytes), because a twelfth
        // would make 48.
        const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray bytes = text.mid(i, length).toUtf8();
        i += length - 1;
        if (chunk.size() + bytes.size() > kBytesPerWord) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    // Empty text still yields one empty encoded word, so the result is never empty.
    if (!chunk.isEmpty() || words.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray &word : std::as_const(words)) {
        // Readers drop the break and blank between adjacent encoded words, so the folds don't show
        // up in the decoded text.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + word.toBase64() + "?=";
    }
    return out;
}

QList<QByteArray> SmtpTransport::headerLines(const MailMessage &message, const QDateTime &date)
{
    // An empty sender address is allowed here: the Sender and Reply-To lines are then left out and
    // the Message-ID uses a placeholder domain.
    if (!message.fromAddress.isEmpty())
        checkAddress(message.fromAddress);
    const QByteArray address = message.fromAddress.toUtf8();
    QList<QByteArray> lines;
    QByteArray from = "From: ";
    if (!message.fromName.isEmpty())
        from += phrase(message.fromName) + (address.isEmpty() ? QByteArray() : " <" + address + '>');
    else
        from += address;
    lines << from;
    if (!address.isEmpty()) {
        lines << "Sender: " + address;
        lines << "Reply-To: " + address;
    }
    lines << "To: " + recipients(message.to).join(QLatin1String(", ")).toUtf8();
    lines << "Subject: " + unstructured(message.subject);
    lines << "Date: " + rfc5322Date(date);
    // The domain follows the last "@", as a quoted local part may contain one too.
    const qsizetype at = message.fromAddress.lastIndexOf(QLatin1Char('@'));
    const QString domain = at >= 0 ? message.fromAddress.mid(at + 1) : QStringLiteral("velmor.invalid");
    lines << "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + '@' + domain.toUtf8()
            + '>';
    return lines;
}

void SmtpTransport::send(const MailMessage &message)
{
    if (m_account.host.isEmpty())
        throw VelmorError(tr("No mail server is configured"));
    const QStringList to = recipients(message.to);
    if (to.isEmpty())
        throw VelmorError(tr("No recipient address: the mail cannot be sent"));
    const QList<QByteArray> headers = headerLines(message, QDateTime::currentDateTime());

    initialiseCurl();
    // The lists and the mime tree are declared after the handle, so they are freed before it on
    // every way out, exceptions included.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw VelmorError(tr("The mail client could not be started"));
    CURL *h = curl.get();

    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(nullptr, &curl_slist_free_all);
    // release() gives up the list before reset() takes the returned head; without it, reset()
    // would free the list still in use. curl copies each string, so the temporaries may go.
    for (const QByteArray &line : headers)
        headerList.reset(curl_slist_append(headerList.release(), line.constData()));
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptList(nullptr, &curl_slist_free_all);
    for (const QString &address : to)
        rcptList.reset(curl_slist_append(rcptList.release(), ('<' + address.toUtf8() + '>').constData()));

    std::unique_ptr<curl_mime, decltype(&curl_mime_free)> mime(curl_mime_init(h), &curl_mime_free);
    const QByteArray text = crlfText(message.text);
    curl_mimepart *textPart = curl_mime_addpart(mime.get());
    curl_mime_data(textPart, text.constData(), size_t(text.size()));
    curl_mime_type(textPart, "text/plain; charset=UTF-8");
    curl_mime_encoder(textPart, "quoted-printable");
    for (const MailAttachment &attachment : message.attachments) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        // The explicit size keeps attachments with zero bytes whole; curl takes its own copy of
        // the data.
        curl_mime_data(part, attachment.data.constData(), size_t(attachment.data.size()));
        curl_mime_filename(part, attachment.fileName.toUtf8().constData());
        curl_mime_type(part, contentType(attachment.fileName).constData());
        curl_mime_encoder(part, "base64");
    }

    const bool implicit = implicitTls(m_account);
    const QString host = bareHost(m_account.host);
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(implicit ? QLatin1String("smtps") : QLatin1String("smtp"), host)
                               .arg(m_account.port)
                               .toUtf8();
    // Without a sender address this becomes "<>", the empty return path of SMTP.
    const QByteArray sender = '<' + message.fromAddress.toUtf8() + '>';
    const QByteArray user = m_account.user.toUtf8();
    const QByteArray password = m_account.password.toUtf8();
    const QByteArray caFile = m_caFile.toLocal8Bit();
    // Starts empty, so that a failure for which curl writes no text can be told apart below.
    char errorText[CURL_ERROR_SIZE] = {};
    Progress progress{&m_progress};
    Offer offer;
    // An empty user name sends no credentials and also drops the demand for TLS.
    const bool login = !user.isEmpty();

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Keeps curl from using signals for its time-outs, which would disturb other threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // A password only over TLS; without one (or where the account allows it) TLS when offered.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(login && !m_account.allowPlainLogin ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    // The peer check tests the certificate chain and the host check the name in it. A failure of
    // either ends the send, even where TLS is optional.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    if (login) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
        // These two methods are also the ones the error text below tests for and names, so change
        // both places together.
        curl_easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN;AUTH=LOGIN");
    }
    // curl calls the debug function only in verbose mode.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);   // lines go to serverLine() only, never to a log
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &serverLine);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &offer);
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcptList.get());
    // For a mail with mime parts, this option carries the mail's own header lines.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(m_timeoutSeconds));
    // Limits the wait for each answer, not the whole transfer, so a large attachment may take
    // longer than the time-out.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(m_timeoutSeconds));
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    // Progress calls are off by default; without this, progressed() would never run and the
    // windows would freeze.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progressed);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &progress);

    CURLcode result;
    {
        BusyPointer busy;
        result = curl_easy_perform(h);
    }
    if (result != CURLE_OK) {
        QString reason = errorText[0] ? QString::fromUtf8(errorText) : QString::fromUtf8(curl_easy_strerror(result));
        // Two failures get a clearer reason than curl's own. A refused login is reworded only when
        // the server listed its methods and neither PLAIN nor LOGIN was among them; a wrong
        // password on a server offering PLAIN keeps curl's text.
        if (result == CURLE_USE_SSL_FAILED)
            reason = tr("the server offers no TLS, and the password is not sent in the clear (the account's "
                        "plain log-in setting allows it for old servers)");
        else if (result == CURLE_LOGIN_DENIED && offer.seen && !offer.mechanisms.contains(QLatin1String("PLAIN"))
                 && !offer.mechanisms.contains(QLatin1String("LOGIN")))
            reason = tr("no login method in common (the server offers %1; the client logs in with PLAIN or "
                        "LOGIN)")
                         .arg(offer.mechanisms.join(QLatin1Char(' ')));
        // A server may echo what it was sent; the password never goes further than here.
        if (!m_account.password.isEmpty()) {
            // The test for an empty password matters: replacing an empty string would put "***"
            // between all the characters of the reason.
            reason.replace(m_account.password, QStringLiteral("***"));
            reason.replace(QString::fromLatin1(password.toBase64()), QStringLiteral("***"));
        }
        throw VelmorError(tr("The mail could not be sent through %1: %2").arg(host, reason));
    }
}
