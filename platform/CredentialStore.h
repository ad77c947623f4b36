#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Secrets at rest: the operating system's credential store.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    virtual std::optional<QString> read(const QString &account) = 0;
    // False when no store is available; the secret is then simply not kept.
    virtual bool write(const QString &account, const QString &secret) = 0;
    virtual void remove(const QString &account) = 0;
};

// The desktop's secret service through QtKeychain, used synchronously.
class KeychainStore final : public CredentialStore
{
public:
    explicit KeychainStore(QString service = QStringLiteral("Velmor"));
    std::optional<QString> read(const QString &account) override;
    bool write(const QString &account, const QString &secret) override;
    void remove(const QString &account) override;

private:
    QString m_service;
};

// A store that keeps secrets for the life of the process only.
class MemoryCredentialStore final : public CredentialStore
{
public:
    std::optional<QString> read(const QString &account) override
    {
        auto it = m_secrets.constFind(account);
        if (it == m_secrets.constEnd())
            return std::nullopt;
        return *it;
    }
    bool write(const QString &account, const QString &secret) override
    {
        m_secrets.insert(account, secret);
        return true;
    }
    void remove(const QString &account) override { m_secrets.remove(account); }

private:
    QHash<QString, QString> m_secrets;
};
