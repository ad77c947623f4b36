#pragma once

#include "integrations/ContactActions.h"

#include <QObject>

struct AppContext;
class GoogleAuth;

// The contact synchronisation behind the Google Contacts page: the list from the property's
// orders, the Google account and the copy of the list to Google Contacts.
class GoogleContacts final : public QObject, public ContactActions
{
    Q_OBJECT
public:
    // `tokenFile`: the token store, relative to the working folder unless absolute.
    GoogleContacts(AppContext &ctx, const QString &tokenFile, QObject *parent = nullptr);
    ~GoogleContacts() override;

    int getContacts() override;
    Connection connectToGoogle(SignInEnded signInEnded) override;
    QString connectedAccount() const override;
    SyncResult syncContacts(const QString &labelText, const Progress &progress) override;
    void editContacts() override;

    GoogleAuth &auth() const { return *m_auth; }

private:
    AppContext &m_ctx;
    GoogleAuth *m_auth;
    SignInEnded m_signInEnded;
    bool m_syncing = false;
    // A run went to the end of the list: the next one starts there (and sends nothing) until
    // the list is loaded again or its cursor is moved by the user.
    bool m_atEnd = false;
};
