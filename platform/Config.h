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

// The fixed parts of the invoice and receipt documents. A picture is a file (SVG, PNG or JPEG);
// an empty one keeps the picture built into the program.
struct DocumentSettings
{
    QString productUrl;   // behind the footer links; empty: https:// + web_site, or https://velmor.example
    QString referralUrl = QStringLiteral("https://stays.example/invite/velmor");
    QString productLogo;
    QString samplePhoto;
    QString promoPicture;
    QString reviewButton;
    QString recommendButton;
    QString signature;
    QString sellerName = QStringLiteral("J. Jonaitis");
    QString sellerCertificate = QStringLiteral("VL-000000");
    QString receiptNote = QStringLiteral("FR0508 forma patvirtinta");
    QString receiptFootnote1 = QStringLiteral("* Nurodoma pirkėjo ar paslaugos gavėjo pageidavimu.");
    QString receiptFootnote2 = QStringLiteral("** Nurodoma, kai pirkėjas verčiasi veikla pagal verslo liudijimą.");
    QString receiptFootnote3 = QStringLiteral("*** Nurodoma, kai pardavėjas verčiasi veikla pagal verslo liudijimą.");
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
    QString channelEndpoint;
    GoogleSettings google;
    DocumentSettings documents;

    QString filePath;    // the file this was read from; empty when none existed

    // Reads `path`. A missing file gives the defaults. Throws VelmorError when the file holds a
    // secret but others than its owner may read it, or when a number cannot be read.
    static Config load(const QString &path);

    // The file to read: "--config FILE" in `arguments`, else $VELMOR_CONFIG, else
    // velmor.conf in the user's config folder.
    static QString resolvePath(const QStringList &arguments);
    static QString defaultPath();
};
