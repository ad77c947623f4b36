#include "app/ErrorCapture.h"

#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "platform/CardNumbers.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Dialogs.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace {

const QString kHidden = QStringLiteral("*****");

QByteArray toLine(const QString &token, const ErrorRow &row)
{
    const QJsonObject o{
        {QStringLiteral("token"), token},
        {QStringLiteral("hotel_id"), row.hotelId.isNull() ? QJsonValue() : QJsonValue(row.hotelId.toLongLong())},
        {QStringLiteral("ip"), row.ip},
        {QStringLiteral("user"), row.user},
        {QStringLiteral("created"), row.created.toString(Qt::ISODate)},
        {QStringLiteral("exception"), row.exception}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}   // namespace

QString ErrorCapture::heldFileFor(const ConnectionSettings &settings)
{
    const QByteArray database =
        QStringList{settings.host, QString::number(settings.port), settings.socket, settings.database}
            .join(QLatin1Char('\n'))
            .toUtf8();
    const QString key =
        QString::fromLatin1(QCryptographicHash::hash(database, QCryptographicHash::Sha256).toHex().left(16));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("velmor/held-errors-%1.json").arg(key));
}

ErrorCapture::ErrorCapture(Dialogs &dialogs) : m_dialogs(dialogs) { }

ErrorCapture::~ErrorCapture()
{
    if (m_sources)
        m_sources->data.db().setSucceededListener({});
}

void ErrorCapture::attach(Sources sources)
{
    m_sources.emplace(std::move(sources));
    m_sources->data.db().setSucceededListener([this] {
        if (!m_held.isEmpty())
            writeHeld();
    });
    // Rows an earlier run could not write go now, while the connection is fresh.
    loadHeld();
    if (!m_held.isEmpty())
        writeHeld();
}

void ErrorCapture::addSecret(const QString &secret)
{
    if (!secret.isEmpty() && !m_knownSecrets.contains(secret))
        m_knownSecrets << secret;
}

QString ErrorCapture::scrub(const QString &rawText) const
{
    // A card number never shows in a message nor lands in the error log.
    const QString text = CardNumbers::maskAll(rawText);
    QStringList secrets = m_knownSecrets;
    if (m_sources && m_sources->secrets)
        secrets << m_sources->secrets();
    secrets.removeAll(QString());

    // The program puts no secret into a message of its own. The one way a secret reaches a message
    // is as a value the database server quotes back from a statement text ("... near 'x' and
    // password = 'secret'' at line 1"): a whole quoted literal, spelt as the statement spelt it.
    // Only such literals are blotted out. The same letters as part of other words, names or
    // numbers ("Table 'velmor.orders'", "Found 1 records", an e-mail address) stay as they are.
    QStringList forms;
    for (const QString &secret : std::as_const(secrets)) {
        QString backslashed = secret;
        backslashed.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char('\''), QLatin1String("\\'"))
            .replace(QLatin1Char('"'), QLatin1String("\\\""));
        QString doubled = secret;
        doubled.replace(QLatin1Char('\''), QLatin1String("''"));
        forms << secret << backslashed << doubled;
    }
    forms.removeDuplicates();

    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        out += c;
        ++i;
        if (c != QLatin1Char('\'') && c != QLatin1Char('"'))
            continue;
        for (const QString &form : std::as_const(forms)) {
            const qsizetype close = i + form.size();
            if (close < text.size() && text.at(close) == c && QStringView(text).mid(i, form.size()) == form) {
                out += kHidden;
                i = close;   // the closing quote is copied next and may open the next literal
                break;
            }
        }
    }
    return out;
}

void ErrorCapture::report(const QString &reporter, const QString &message)
{
    const QString shown = scrub(message);
    if (m_sources) {
        const LoginState &login = m_sources->login;
        const QString user = m_sources->user ? m_sources->user() : QString();
        // Cut to the widths of the columns, as the dataset does, so a held row can always be written.
        ErrorRow row{Database::idValue(login.hid), login.external_ip.left(64), user.left(255), m_sources->clock.now(),
                     scrub((m_sources->importedGuest ? m_sources->importedGuest() : QString()) + QStringLiteral(": ")
                           + reporter + QLatin1Char(' ') + message)};
        if (m_held.isEmpty()) {
            try {
                ErrorLog::append(*m_sources->data.UniQuery2, row);
            } catch (...) {
                hold(row);
            }
        } else {
            // Earlier rows wait: this one goes after them.
            hold(row);
            writeHeld();
        }
    }
    m_dialogs.message(shown, Dialogs::Icon::None);
}

void ErrorCapture::writeHeld()
{
    if (!m_sources || m_writing)
        return;
    m_writing = true;
    const qsizetype before = m_held.size();
    while (!m_held.isEmpty() && writeOne(m_held.first()))
        m_held.removeFirst();
    if (m_held.size() != before)
        saveHeld();
    m_writing = false;
}

// Written with the errors dataset's own insert statement, not through the dataset: this runs
// right after another statement, possibly in the middle of that dataset's own work.
bool ErrorCapture::writeOne(const HeldRow &held)
{
    Database &db = m_sources->data.db();
    const ErrorRow &row = held.row;
    const QVariantList values{row.hotelId, row.ip, row.user, row.created, row.exception};
    try {
        if (m_tokens) {
            // The row and its token commit together; a row whose token is there was stored before.
            const QString batch = db.format(
                QStringLiteral("START TRANSACTION;\n"
                               "INSERT INTO errors (hotel_id, ip, user, created, exception) SELECT ?, ?, ?, ?, ? "
                               "FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM client_writes WHERE token = ?);\n"
                               "INSERT IGNORE INTO client_writes (token, row_id, row_count, created) "
                               "VALUES (?, LAST_INSERT_ID(), ROW_COUNT(), NOW());\n"
                               "COMMIT"),
                QVariantList(values) << held.token << held.token);
            try {
                db.execute(batch);
                return true;
            } catch (const VelmorError &) {
                try {
                    db.execute(QStringLiteral("ROLLBACK"));
                } catch (const VelmorError &) {
                    return false;   // the server is still away
                }
                // The server answers: the batch failed for a reason of its own (no token table?).
                const ResultSet table = db.query(QStringLiteral(
                    "SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = DATABASE() "
                    "AND table_name = 'client_writes'"));
                if (table.value(0, QStringLiteral("n")).toInt() > 0)
                    return false;
                m_tokens = false;
            }
        }
        db.execute(db.format(QStringLiteral("INSERT INTO errors (hotel_id, ip, user, created, exception) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             values));
        return true;
    } catch (...) {
        return false;
    }
}

void ErrorCapture::hold(const ErrorRow &row)
{
    m_held << HeldRow{QUuid::createUuid().toString(QUuid::Id128), row};
    saveHeld();
}

void ErrorCapture::loadHeld()
{
    const QString path = m_sources->heldFile;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QByteArray text;
    try {
        text = PrivateFile::readOwnerOnly(path);
    } catch (const VelmorError &) {
        return;   // not a file of this user's own: nothing of this program's
    }
    for (const QByteArray &line : text.split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        const QString token = o.value(QStringLiteral("token")).toString();
        if (token.isEmpty() || m_held.end() != std::find_if(m_held.begin(), m_held.end(), [&](const HeldRow &h) {
                                   return h.token == token;
                               }))
            continue;
        const QJsonValue hotel = o.value(QStringLiteral("hotel_id"));
        m_held << HeldRow{token,
                          {hotel.isDouble() ? QVariant(qlonglong(hotel.toDouble())) : QVariant(),
                           o.value(QStringLiteral("ip")).toString(), o.value(QStringLiteral("user")).toString(),
                           QDateTime::fromString(o.value(QStringLiteral("created")).toString(), Qt::ISODate),
                           o.value(QStringLiteral("exception")).toString()}};
    }
}

void ErrorCapture::saveHeld()
{
    const QString path = m_sources ? m_sources->heldFile : QString();
    if (path.isEmpty())
        return;
    try {
        if (m_held.isEmpty()) {
            QFile::remove(path);
            return;
        }
        QByteArray text;
        for (const HeldRow &held : std::as_const(m_held))
            text += toLine(held.token, held.row) + '\n';
        QDir().mkpath(QFileInfo(path).absolutePath());
        PrivateFile::write(path, text);
    } catch (const VelmorError &) {
        // The rows stay held in memory; the file is for a run that ends before the server is back.
    }
}
