/*
 * Keeps named text values in one QSettings store, which the constructor picks and the other
 * methods share.
 */
#include "platform/SettingsKey.h"

#include <QFileInfo>
#include <QSettings>

QSettingsKey::QSettingsKey(const QString &iniPath)
    : m_settings(iniPath.isEmpty()
                     ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                   QStringLiteral("VELMORDESK"), QStringLiteral("VELMORDESK"))
                     : std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{ }

QSettingsKey::~QSettingsKey() = default;

bool QSettingsKey::exists() const
{
    return QFileInfo::exists(m_settings->fileName()) && m_settings->status() == QSettings::NoError;
}

std::optional<QString> QSettingsKey::read(const QString &name) const
{
    // Tells a missing name (nullopt) from a stored empty text, which comes back as an empty
    // string.
    if (!m_settings->contains(name))
        return std::nullopt;
    return m_settings->value(name).toString();
}

void QSettingsKey::write(const QString &name, const QString &value)
{
    m_settings->setValue(name, value);
    // Writes the value out now rather than at a later pass of the event loop.
    m_settings->sync();
}
