#include "platform/Config.h"

#include "platform/VelmorError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const char *const kSecretKeys[] = {"database/password", "photos/ftp_password", "mail/invoice_password",
                                   "mail/approval_password", "google/client_secret"};

QString text(const QSettings &ini, const char *key, const QString &fallback = QString())
{
    const QString value = ini.value(QLatin1String(key)).toString().trimmed();
    return value.isEmpty() ? fallback : value;
}

int number(const QSettings &ini, const char *key, int fallback)
{
    const QString value = text(ini, key);
    if (value.isEmpty())
        return fallback;
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok)
        throw VelmorError(QStringLiteral("%1: the value of %2 is not a whole number: %3")
                              .arg(ini.fileName(), QLatin1String(key), value));
    return n;
}

bool readableByOthers(const QString &path)
{
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    return p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                | QFileDevice::WriteOther);
}

} // namespace

Config Config::load(const QString &path)
{
    Config c;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return c;
    c.filePath = path;
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw VelmorError(QStringLiteral("The configuration file %1 cannot be read.").arg(path));

    bool holdsSecret = false;
    for (const char *key : kSecretKeys)
        holdsSecret = holdsSecret || !text(ini, key).isEmpty();
    if (holdsSecret && readableByOthers(path))
        throw VelmorError(QStringLiteral("The configuration file %1 holds passwords but other users may "
                                         "read it. Make it private with: chmod 600 %1")
                              .arg(path));

    c.database.host = text(ini, "database/host");
    c.database.port = number(ini, "database/port", 3306);
    c.database.socket = text(ini, "database/socket");
    c.database.name = text(ini, "database/name", c.database.name);
    c.database.user = text(ini, "database/user");
    c.database.password = ini.value(QStringLiteral("database/password")).toString();

    if (!text(ini, "service/operator_hotel_id").isEmpty())
        c.operatorHotelId = number(ini, "service/operator_hotel_id", 0);
    c.webSite = text(ini, "service/web_site");
    c.helpSite = text(ini, "service/help_site");
    c.ipInfoUrl = text(ini, "service/ip_info_url");
    c.updateUrl = text(ini, "service/update_url");
    c.updatePublicKey = text(ini, "service/update_public_key");

    c.photos.httpBase = text(ini, "photos/http_base");
    c.photos.ftpHost = text(ini, "photos/ftp_host");
    c.photos.ftpPort = number(ini, "photos/ftp_port", 21);
    c.photos.ftpUser = text(ini, "photos/ftp_user");
    c.photos.ftpPassword = ini.value(QStringLiteral("photos/ftp_password")).toString();

    c.mail.host = text(ini, "mail/host");
    c.mail.port = number(ini, "mail/port", 25);
    c.mail.invoiceUser = text(ini, "mail/invoice_user");
    c.mail.invoicePassword = ini.value(QStringLiteral("mail/invoice_password")).toString();
    c.mail.approvalUser = text(ini, "mail/approval_user");
    c.mail.approvalPassword = ini.value(QStringLiteral("mail/approval_password")).toString();
    c.mail.caFile = text(ini, "mail/ca_file");

    c.channelEndpoint = text(ini, "channel/endpoint");

    c.google.clientId = text(ini, "google/client_id");
    c.google.clientSecret = ini.value(QStringLiteral("google/client_secret")).toString();
    c.google.contactsPage = text(ini, "google/contacts_page");
    c.google.authUrl = text(ini, "google/auth_url", c.google.authUrl);
    c.google.tokenUrl = text(ini, "google/token_url", c.google.tokenUrl);
    c.google.apiUrl = text(ini, "google/api_url", c.google.apiUrl);

    DocumentSettings &d = c.documents;
    d.productUrl = text(ini, "documents/product_url");
    d.referralUrl = text(ini, "documents/referral_url", d.referralUrl);
    d.productLogo = text(ini, "documents/product_logo");
    d.samplePhoto = text(ini, "documents/sample_photo");
    d.promoPicture = text(ini, "documents/promo_picture");
    d.reviewButton = text(ini, "documents/review_button");
    d.recommendButton = text(ini, "documents/recommend_button");
    d.signature = text(ini, "documents/signature");
    d.sellerName = text(ini, "documents/seller_name", d.sellerName);
    d.sellerCertificate = text(ini, "documents/seller_certificate", d.sellerCertificate);
    d.receiptNote = text(ini, "documents/receipt_note", d.receiptNote);
    d.receiptFootnote1 = text(ini, "documents/receipt_footnote_1", d.receiptFootnote1);
    d.receiptFootnote2 = text(ini, "documents/receipt_footnote_2", d.receiptFootnote2);
    d.receiptFootnote3 = text(ini, "documents/receipt_footnote_3", d.receiptFootnote3);
    return c;
}

QString Config::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("velmor/velmor.conf"));
}

QString Config::resolvePath(const QStringList &arguments)
{
    const int at = arguments.indexOf(QStringLiteral("--config"));
    if (at >= 0 && at + 1 < arguments.size())
        return arguments.at(at + 1);
    const QString fromEnvironment = qEnvironmentVariable("VELMOR_CONFIG");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return defaultPath();
}
