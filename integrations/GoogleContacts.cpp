/*
 * Loads the contact list into the shared UniQuery4 dataset, connects the Google account and sends
 * the list's rows to it one request at a time. syncContacts() needs the other two steps first:
 * rows from getContacts() and an access token from connectToGoogle(). Where a run starts depends
 * on the dataset's cursor and on m_atEnd, which the dataset's signals reset.
 */
#include "integrations/GoogleContacts.h"

#include "data/AppContext.h"
#include "data/LoginState.h"
#include "data/TDataModule.h"
#include "integrations/ContactSync.h"
#include "integrations/ContactsStatement.h"
#include "integrations/GoogleAuth.h"
#include "platform/Config.h"
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QScopeGuard>

GoogleContacts::GoogleContacts(AppContext &ctx, const QString &tokenFile, QObject *parent)
    : QObject(parent),
      m_ctx(ctx),
      m_auth(new GoogleAuth(ctx.config.google, GoogleTokenStore(tokenFile), ctx.desktop, this))
{
    Dataset &list = *ctx.data.UniQuery4;
    connect(&list, &Dataset::opened, this, [this] { m_atEnd = false; });
    // Cursor moves during a run are not the user's and must not reset the mark.
    connect(&list, &Dataset::currentRowChanged, this, [this] {
        if (!m_syncing)
            m_atEnd = false;
    });
    connect(m_auth, &GoogleAuth::signInEnded, this, [this](const QString &error) {
        if (m_signInEnded)
            m_signInEnded(error);
    });
}

GoogleContacts::~GoogleContacts() = default;

int GoogleContacts::getContacts()
{
    Dataset &list = *m_ctx.data.UniQuery4;
    list.openWith(Contacts::listStatement(m_ctx.data.db(), m_ctx.login.hid));
    return list.recordCount();
}

ContactActions::Connection GoogleContacts::connectToGoogle(SignInEnded signInEnded)
{
    if (m_ctx.config.google.clientId.isEmpty())
        return Connection::NoClientId;
    // Stored before connecting, because the signal handler reads it when an interactive sign-in
    // ends. With Connected the callback is not called.
    m_signInEnded = std::move(signInEnded);
    return m_auth->connectAccount() == GoogleAuth::Outcome::Connected ? Connection::Connected : Connection::SigningIn;
}

QString GoogleContacts::connectedAccount() const
{
    return m_auth->accountEmail();
}

ContactActions::SyncResult GoogleContacts::syncContacts(const QString &labelText, const Progress &progress)
{
    Dataset &list = *m_ctx.data.UniQuery4;
    // After a complete run the start equals the record count, so the check below returns an empty
    // result. A cursor of -1 counts as row 0.
    const int start = m_atEnd ? list.recordCount() : qMax(0, list.currentRow());
    // Requests wait on a local event loop, so a second call can arrive while a run is still going.
    if (m_syncing || start >= list.recordCount())
        return {};
    // The whole run uses this one token; it is not renewed between rows.
    const QString token = m_auth->accessToken();
    if (token.isEmpty())
        return {QCoreApplication::translate("GoogleContacts",
                                            "Not signed in to Google: press \"Connect to Google\" "
                                            "and grant access in the browser first.")};

    const QUrl createContact(m_ctx.config.google.apiUrl + QStringLiteral("/v1/people:createContact"));
    ContactSync sync(list, [&](const QByteArray &body) {
        return GoogleHttp::send(m_auth->network(), "POST", createContact,
                                {GoogleHttp::bearer(token), {"Content-Type", "application/json"}}, body);
    });
    m_syncing = true;
    // Clears the flag on an exception as well; otherwise every later run would return at once.
    const auto done = qScopeGuard([this] { m_syncing = false; });
    const SyncResult result = sync.run(start, labelText, progress);
    // After an error the mark stays off, and the next run starts from the cursor's row.
    m_atEnd = result.error.isEmpty();
    return result;
}

void GoogleContacts::editContacts()
{
    QString page = m_ctx.config.google.contactsPage;
    while (page.endsWith(QLatin1Char('/')))
        page.chop(1);
    m_ctx.desktop.open(page + QStringLiteral("/preview/search/velmor"));
}
