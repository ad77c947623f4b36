#pragma once

#include "data/CardRetention.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class CredentialStore;
class Database;
class Dataset;
class SettingsKey;
struct AppContext;

// LOGIN without the window: the public address, the manager look-up, the login noted on the
// manager row, the remembered credentials, the property row and its settings lists, the
// referral choices of the order editor and the login record. The steps that change the window
// are the caller's and are called back in their place. A step that fails throws VelmorError and
// ends LOGIN there; the steps before it stay done.
class LoginSession
{
public:
    struct Credentials
    {
        QString email;   // both exactly as typed
        QString password;
        bool remember = false;
    };
    // The window's steps, in the order LOGIN calls them. Each may be empty.
    struct WindowSteps
    {
        std::function<void()> showLoggedInLook;       // once the credentials are stored
        std::function<void(Dataset &)> offerNewRow;   // a settings list that came back empty
        std::function<void()> applyGates;             // the operator and demo gates
        std::function<void()> today;                  // "TODAY", the last step
        // The statement "TODAY" will load, read in the round trip of the login record.
        std::function<QString()> todayStatement;
    };
    struct PublicAddress
    {
        QString ip;     // the second line of the answer, as it stands
        QString host;   // the third line
    };

    LoginSession(AppContext &ctx, SettingsKey &key, CredentialStore &credentials);

    // LOGIN. False when no manager has these credentials: `hid` is then "0", the user was told,
    // and nothing else changed.
    bool run(const Credentials &credentials, const WindowSteps &steps);

    // The property's part of LOGIN, from the logged-in look to the gates: its row and type
    // folder, then its room types, extras, mail settings and managers.
    void enterProperty(const QVariant &hotelId, const WindowSteps &steps);

    // Asks the IP-information service for "/json" (none configured: 127.0.0.1 and this host's name).
    PublicAddress publicAddress() { return askPublicAddress()(); }
    // The same question sent at once; the returned call waits for the answer and reads it.
    std::function<PublicAddress()> askPublicAddress();
    // Reads the IP-information answer; throws VelmorError when it has fewer than three lines.
    static PublicAddress readAddressAnswer(const QByteArray &answer);

private:
    // The statements of the property's row and settings lists, in the order they are loaded.
    static QStringList propertyStatements(const Database &db, const QVariant &hotelId);

    AppContext &m_ctx;
    SettingsKey &m_key;
    CredentialStore &m_credentials;
    CardRetention m_cards;
};
