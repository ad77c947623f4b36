#include "integrations/GoogleTokenStore.h"

#include "platform/VelmorError.h"

#include <QFile>
#include <QSettings>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}   // namespace

GoogleTokenStore::GoogleTokenStore(QString path) : m_path(std::move(path)) { }

GoogleTokens GoogleTokenStore::load() const
{
    if (!QFile::exists(m_path))
        return {};
    const QSettings ini(m_path, QSettings::IniFormat);
    return {ini.value(QStringLiteral("tokens/access_token")).toString(),
            ini.value(QStringLiteral("tokens/refresh_token")).toString()};
}

void GoogleTokenStore::save(const GoogleTokens &tokens) const
{
    // The file is made owner-only before a token goes into it. QSettings replaces it through a
    // temporary file that takes over the permissions of the one it replaces.
    QFile file(m_path);
    if (!file.exists() && !file.open(QIODevice::WriteOnly, kOwnerOnly))
        throw VelmorError(QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()));
    file.close();
    if (!file.setPermissions(kOwnerOnly))
        throw VelmorError(QStringLiteral("Cannot make %1 private: %2").arg(m_path, file.errorString()));

    QSettings ini(m_path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("tokens/access_token"), tokens.accessToken);
    ini.setValue(QStringLiteral("tokens/refresh_token"), tokens.refreshToken);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw VelmorError(QStringLiteral("Cannot write %1.").arg(m_path));
}
