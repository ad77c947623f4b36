#include "integrations/GoogleTokenStore.h"

#include "platform/IniFile.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("GoogleTokenStore", text);
}

// A value as the configuration files write one in quotes: \ and " escaped.
QByteArray quoted(const QString &value)
{
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw VelmorError(tr("Google sent a token that cannot be stored."));
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return '"' + v.toUtf8() + '"';
}

}   // namespace

GoogleTokenStore::GoogleTokenStore(QString path) : m_path(std::move(path)) { }

GoogleTokens GoogleTokenStore::load() const
{
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return {};
    // Tokens decide which account the guests' contacts go to: only a file of this user's own,
    // that no one else could have put there or read.
    const QByteArray text = PrivateFile::readOwnerOnly(m_path);
    try {
        const IniFile ini = IniFile::parse(m_path, QString::fromUtf8(text));
        return {ini.value(QStringLiteral("tokens"), QStringLiteral("access_token")).value_or(QString()),
                ini.value(QStringLiteral("tokens"), QStringLiteral("refresh_token")).value_or(QString())};
    } catch (const VelmorError &e) {
        throw VelmorError(tr("The Google sign-in file %1 cannot be read; delete it to sign in anew. (%2)")
                              .arg(QDir::toNativeSeparators(m_path), e.message()));
    }
}

void GoogleTokenStore::save(const GoogleTokens &tokens) const
{
    PrivateFile::write(m_path,
                       "[tokens]\naccess_token=" + quoted(tokens.accessToken)
                           + "\nrefresh_token=" + quoted(tokens.refreshToken) + '\n');
}
