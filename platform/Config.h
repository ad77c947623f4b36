#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Every address, account and id of the outside world, read from one INI file. Every key is
// optional; an empty or missing key keeps the default below.
// TLS to the database server: `Required` refuses a server without TLS or with a certificate
// that does not verify (chain and host name); `Preferred` takes TLS when the server offers it;
// `Off` never asks for it. Unix sockets and the private server use none.
enum class DatabaseTls { Default, Required, Preferred, Off };

struct DatabaseSettings
{
    QString host;   // empty together with `socket`: the embedded private server
    int port = 3306;
    QString socket;
    QString name = QStringLiteral("velmor");
    QString user;
    QString password;
    int timeoutSeconds = 30;                  // the longest wait for one answer of the server
    DatabaseTls tls = DatabaseTls::Default;   // Default: Required for a host other than loopback
    QString caFile;                           // CA bundle for the server's certificate (none: the system's)

    bool embedded() const { return host.isEmpty() && socket.isEmpty(); }
    // `tls` with Default decided: Required unless every server of `host` is this machine
    // (loopback, where the link never leaves it), then Preferred.
    DatabaseTls effectiveTls() const;
};

struct PhotoSettings
{
    QString httpBase;
    QString ftpHost;
    int ftpPort = 21;
    QString ftpUser;
    QString ftpPassword;
    QString caFile;                 // extra CA bundle for the FTP server's certificate
    bool allowPlainLogin = false;   // the password may go to a server without TLS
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
    bool allowPlainLogin = false;   // the default account's password may go to a server without TLS
};

struct ChannelSettings
{
    QString endpoint;              // base URL of the channel manager's XML interface
    int maxAnswerMegabytes = 10;   // a larger answer is refused before it is shown or read
    int timeoutSeconds = 60;       // one exchange, from sending to the last byte of the answer
    // The next import window starts this long before the moment the last booking list was
    // asked for, so that a difference between the two clocks loses no booking.
    int overlapMinutes = 10;
    int maxBookings = 500;   // bookings taken from one answer; the rest wait for the next import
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
    QString contactsPage = QStringLiteral("https://contacts.google.com");
    QString authUrl = QStringLiteral("https://accounts.google.com/o/oauth2/auth");
    QString tokenUrl = QStringLiteral("https://oauth2.googleapis.com/token");
    QString apiUrl = QStringLiteral("https://people.googleapis.com");
    int callbackPort = 8888;   // the sign-in's redirect, on 127.0.0.1 (0: any free port)
};

// How long card data stays on an order.
struct CardSettings
{
    int keepCvvHours = 24;   // the security code, after the order arrived (confirming clears it at once)
    int keepDays = 30;       // the card number, after check-out
};

class Config
{
public:
    DatabaseSettings database;
    std::optional<int> operatorHotelId;
    QString webSite;   // bare host name, no scheme
    QString helpSite;
    QString ipInfoUrl;
    QString updateUrl;
    QString updatePublicKey;
    PhotoSettings photos;
    MailSettings mail;
    ChannelSettings channel;
    GoogleSettings google;
    DocumentSettings documents;
    CardSettings cards;

    QString filePath;   // the file this was read from; empty when none existed
    // Why the update settings of the file were left out (a file other users may change must not
    // choose what the program installs); empty when they were taken.
    QString updateSettingsIgnored;

    // Where the configuration comes from: "--config FILE" in the arguments, else $VELMOR_CONFIG,
    // else velmor.conf in the user's config folder. `named` is false only for that default.
    struct Source
    {
        QString path;
        bool named = false;
    };
    static Source source(const QStringList &arguments);   // throws VelmorError for "--config" alone

    // Reads the file of `source`. Only the default file may be missing (then the defaults hold):
    // a named file that is missing or cannot be read stops with its name. Throws VelmorError
    // also when the file breaks the rules of IniFile, holds a secret while others than its
    // owner may read it, or has a number that cannot be read.
    static Config load(const Source &source);
    // The configuration of `arguments`: load(source(arguments)).
    static Config fromArguments(const QStringList &arguments);
    static QString defaultPath();

    // The values of the keys that hold a secret (empty ones included).
    QStringList secrets() const;
};
