#pragma once

#include "integrations/GoogleHttp.h"
#include "integrations/GoogleTokenStore.h"
#include "platform/Config.h"

#include <QObject>
#include <QPointer>

class Desktop;
class QNetworkAccessManager;
class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;

// The Google account of the contact synchronisation. Connecting tries the stored tokens, then a
// refresh of the access token, then the OAuth 2.0 authorization code flow in the user's own
// browser: PKCE (S256), the state parameter checked, and the redirect received on 127.0.0.1
// only. Tokens that work are kept in the token store.
class GoogleAuth : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Connected, SigningIn };

    GoogleAuth(const GoogleSettings &settings, GoogleTokenStore store, Desktop &desktop, QObject *parent = nullptr);
    ~GoogleAuth() override;

    // Throws VelmorError when Google cannot be reached or the sign-in cannot listen for its
    // redirect. With SigningIn, signInEnded() follows.
    Outcome connectAccount();
    // The access token of the last connection; empty while the sign-in has not ended.
    QString accessToken() const { return m_tokens.accessToken; }
    // The e-mail address of the connected account, as Google gives it; empty while not connected.
    QString accountEmail() const { return m_accountEmail; }
    QNetworkAccessManager &network() const { return *m_network; }

Q_SIGNALS:
    // The interactive sign-in ended: an empty error when the tokens are stored.
    void signInEnded(const QString &error);

private:
    bool tokenWorks(const QString &accessToken);
    // Asks Google whose account the token opens (the People API's "me").
    GoogleReply askWhoseAccount(const QString &accessToken);
    bool refreshed();
    void startSignIn();
    void signInGranted();
    void signInFailed(const QString &error);
    void tokenReplyFinished(QNetworkReply *reply);
    void stopSignIn();

    GoogleSettings m_settings;
    GoogleTokenStore m_store;
    Desktop &m_desktop;
    QNetworkAccessManager *m_network;
    GoogleTokens m_tokens;
    QString m_accountEmail;
    QPointer<QOAuth2AuthorizationCodeFlow> m_flow;
    QByteArray m_verifier;
};
