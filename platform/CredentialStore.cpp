/*
 * Makes QtKeychain's asynchronous jobs look like plain calls: each operation sets up a job on the
 * stack and waits in a local event loop until it has finished.
 */
#include "platform/CredentialStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Runs a QtKeychain job to its end on a local event loop.
void runToEnd(QKeychain::Job &job)
{
    QEventLoop loop;
    // The job lives on the caller's stack, so it must not delete itself when done.
    job.setAutoDelete(false);
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Timers and other events still run during the wait, but user input is held back until it
    // ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}   // namespace

KeychainStore::KeychainStore(QString service) : m_service(std::move(service)) { }

std::optional<QString> KeychainStore::read(const QString &account)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(account);
    // Without a secure store the job fails instead of falling back to plain-text storage.
    job.setInsecureFallback(false);
    runToEnd(job);
    // A missing entry and an unavailable store look the same to the caller.
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainStore::write(const QString &account, const QString &secret)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(account);
    job.setInsecureFallback(false);
    job.setTextData(secret);
    runToEnd(job);
    return job.error() == QKeychain::NoError;
}

void KeychainStore::remove(const QString &account)
{
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(account);
    job.setInsecureFallback(false);
    runToEnd(job);
}
