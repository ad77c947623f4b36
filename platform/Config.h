#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every address, account and id of the outside world, read from one INI file. Every key is
// optional; an empty or missing key keeps the default below.
struct DatabaseSettings
{
    QString host;   // empty together with `socket`: the embedded private server
    int port = 3306;
    QString socket;
    QString name = QStringLiteral("velmor");
    QString user;
    QString password;

    bool embedded() const { return host.isEmpty() && socket.isEmpty(); }
};

struct PhotoSettings
{
    QString httpBase;
    QString ftpHost;
    int ftpPort = 21;
    QString ftpUser;
    QString ftpPassword;
};

struct MailSettings
{
    QString host;
    int port = 25;
    QString invoiceUser;
    QString invoicePassword;
    QString approvalUser;
    QString approvalPassword;
    QString caFile;
};

struct ChannelSettings
{
    QString endpoint;              // base URL of the channel manager's XML interface
    int maxAnswerMegabytes = 10;   // a larger answer is refused before it is shown or read
    int timeoutSeconds = 60;       // one exchange, from sending to the last byte of the answer
};

struct GoogleSettings
{
    QString clientId;
    QString clientSecret;
    QString contactsPage;
    QString authUrl = QStringLiteral("https://accounts.google.com/o/oauth2/auth");
    QString tokenUrl = QStringLiteral("https://oauth2.googleapis.com/token");
    QString apiUrl = QStringLiteral("https://people.googleapis.com");
};

class Config
{
public:
    DatabaseSettings database;
    std::optional<int> operatorHotelId;
    QString webSite;     // bare host name, no scheme
    QString helpSite;
    QString ipInfoUrl;
    QString updateUrl;
    QString updatePublicKey;
    PhotoSettings photos;
    MailSettings mail;
    ChannelSettings channel;
    GoogleSettings google;

    QString filePath;    // the file this was read from; empty when none existed

    // Reads `path`. A missing file gives the defaults. Throws VelmorError when the file holds a
    // secret but others than its owner may read it, or when a number cannot be read.
    static Config load(const QString &path);

    // The file to read: "--config FILE" in `arguments`, else $VELMOR_CONFIG, else
    // velmor.conf in the user's config folder.
    static QString resolvePath(const QStringList &arguments);
    static QString defaultPath();
};
