#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

// The per-user settings key of the program ("user", "hid", "eip"; the password lives in the
// credential store instead).
class SettingsKey
{
public:
    virtual ~SettingsKey() = default;
    // False when the key cannot be opened (it does not exist yet, or cannot be read).
    virtual bool exists() const = 0;
    virtual std::optional<QString> read(const QString &name) const = 0;
    virtual void write(const QString &name, const QString &value) = 0;
};

// The key as a QSettings store: the platform's per-user settings of "VELMORDESK", or an INI
// file when a path is given (tests).
class QSettingsKey final : public SettingsKey
{
public:
    explicit QSettingsKey(const QString &iniPath = QString());
    ~QSettingsKey() override;

    bool exists() const override;
    std::optional<QString> read(const QString &name) const override;
    void write(const QString &name, const QString &value) override;

private:
    std::unique_ptr<QSettings> m_settings;
};
