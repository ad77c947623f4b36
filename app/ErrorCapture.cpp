#include "app/ErrorCapture.h"

#include "data/Dataset.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Dialogs.h"

namespace {

const QString kHidden = QStringLiteral("*****");

}   // namespace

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
}

void ErrorCapture::addSecret(const QString &secret)
{
    if (!secret.isEmpty() && !m_knownSecrets.contains(secret))
        m_knownSecrets << secret;
}

QString ErrorCapture::scrub(const QString &text) const
{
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
                m_held << row;
            }
        } else {
            // Earlier rows wait: this one goes after them.
            m_held << row;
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
    Database &db = m_sources->data.db();
    // Written with the errors dataset's own insert statement, not through the dataset: this
    // runs right after another statement, possibly in the middle of that dataset's own work.
    while (!m_held.isEmpty()) {
        const ErrorRow &row = m_held.first();
        try {
            db.execute(db.format(QStringLiteral("INSERT INTO errors (hotel_id, ip, user, created, exception) "
                                                "VALUES (?, ?, ?, ?, ?)"),
                                 {row.hotelId, row.ip, row.user, row.created, row.exception}));
        } catch (...) {
            break;
        }
        m_held.removeFirst();
    }
    m_writing = false;
}
