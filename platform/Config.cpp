/*
 * Turns one INI file into a Config. The arguments or the environment choose the path, load()
 * starts from the defaults of the structs and overwrites them key by key, and a value that breaks
 * its key's rule stops the load with a VelmorError naming the file. File permissions matter twice:
 * a file with secrets is refused when others have access to it, while update settings that others
 * could change are dropped and the rest is kept.
 */
#include "platform/Config.h"

#include "platform/HostList.h"
#include "platform/IniFile.h"
#include "platform/PrivateFile.h"
#include "platform/VelmorError.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>

namespace {

// The keys that hold a secret: a file that sets one must be private, and their values never
// show in an error.
struct SecretKey
{
    const char *section;
    const char *name;
    // A function instead of a member pointer, because the secrets lie in different nested structs.
    // The lambdas below spell out their reference return type: a deduced one would be a plain
    // QString and would not convert to this pointer.
    const QString &(*value)(const Config &);
};

// Both the permission check in load() and secrets() walk this table, so a new secret key needs a
// row here to be covered by either.
const SecretKey kSecretKeys[] = {
    {"database", "password", [](const Config &c) -> const QString & { return c.database.password; }},
    {"photos", "ftp_password", [](const Config &c) -> const QString & { return c.photos.ftpPassword; }},
    {"mail", "invoice_password", [](const Config &c) -> const QString & { return c.mail.invoicePassword; }},
    {"mail", "approval_password", [](const Config &c) -> const QString & { return c.mail.approvalPassword; }},
    {"google", "client_secret", [](const Config &c) -> const QString & { return c.google.clientSecret; }},
};

// A missing key and an empty value are the same here: both give the fallback. So an empty
// receipt_note keeps the built-in note and cannot blank it.
QString text(const IniFile &ini, const char *section, const char *key, const QString &fallback = QString())
{
    const QString value = ini.value(QLatin1String(section), QLatin1String(key)).value_or(QString());
    return value.isEmpty() ? fallback : value;
}

// Blank counts as not set and gives the fallback. Text such as "12a", or a number too large for an
// int, throws instead of silently becoming the fallback.
int number(const IniFile &ini, const char *section, const char *key, int fallback)
{
    const QString value = text(ini, section, key).trimmed();
    if (value.isEmpty())
        return fallback;
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok)
        throw VelmorError(QStringLiteral("%1: the value of [%2] %3 is not a whole number: %4")
                              .arg(ini.path(), QLatin1String(section), QLatin1String(key), value));
    return n;
}

// The fallback goes through the same test, so it must be above 0 as well.
int positiveNumber(const IniFile &ini, const char *section, const char *key, int fallback)
{
    const int n = number(ini, section, key, fallback);
    if (n <= 0)
        throw VelmorError(QStringLiteral("%1: the value of [%2] %3 must be greater than 0: %4")
                              .arg(ini.path(), QLatin1String(section), QLatin1String(key))
                              .arg(n));
    return n;
}

// An unset key is false, so a permission such as allow_plain_login has to be given explicitly.
// Upper and lower case are equal, and an unknown word throws rather than being taken for either
// answer.
bool flag(const IniFile &ini, const char *section, const char *key)
{
    const QString value = text(ini, section, key).trimmed().toLower();
    if (value.isEmpty() || value == QLatin1String("false") || value == QLatin1String("no")
        || value == QLatin1String("off") || value == QLatin1String("0"))
        return false;
    if (value == QLatin1String("true") || value == QLatin1String("yes") || value == QLatin1String("on")
        || value == QLatin1String("1"))
        return true;
    throw VelmorError(QStringLiteral("%1: the value of [%2] %3 must be true or false: %4")
                          .arg(ini.path(), QLatin1String(section), QLatin1String(key), value));
}

// An unset key stays Default, which effectiveTls() decides later from the hosts.
DatabaseTls tlsMode(const IniFile &ini)
{
    const QString value = text(ini, "database", "ssl").trimmed().toLower();
    if (value.isEmpty())
        return DatabaseTls::Default;
    if (value == QLatin1String("required"))
        return DatabaseTls::Required;
    if (value == QLatin1String("preferred"))
        return DatabaseTls::Preferred;
    if (value == QLatin1String("off"))
        return DatabaseTls::Off;
    throw VelmorError(QStringLiteral("%1: the value of [database] ssl must be required, preferred or off: %2")
                          .arg(ini.path(), value));
}

// True for write access as well as read access of the group or of others: mode 0640 or 0620 gives
// true, 0600 gives false. The owner's own bits play no part.
bool readableByOthers(const QString &path)
{
    const QFileDevice::Permissions p = QFileInfo(path).permissions();
    return p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther);
}

}   // namespace

DatabaseTls DatabaseSettings::effectiveTls() const
{
    // A mode set in the file wins before the host list is looked at.
    if (tls != DatabaseTls::Default)
        return tls;
    for (const HostAddress &a : HostList::parse(host, port)) {
        // One server elsewhere is enough to require TLS for the whole list. "localhost" is
        // compared by name because QHostAddress takes only numeric addresses and resolves nothing;
        // any other host name therefore counts as remote, even if it resolves to 127.0.0.1.
        if (a.host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 && !QHostAddress(a.host).isLoopback())
            return DatabaseTls::Required;
    }
    return DatabaseTls::Preferred;
}

Config Config::load(const Source &source)
{
    Config c;
    // Only an unnamed source may be missing. The result then has an empty filePath, which tells
    // callers that no file was read.
    if (source.path.isEmpty() || (!source.named && !QFileInfo::exists(source.path)))
        return c;
    // A file named by the user must be there: a typo must not look like an empty database.
    if (!QFileInfo::exists(source.path))
        throw VelmorError(QStringLiteral("The configuration file %1 does not exist.").arg(source.path));
    const IniFile ini = IniFile::read(source.path);
    c.filePath = source.path;

    bool holdsSecret = false;
    // Tests for a non-empty value, so a file that lists "password =" with nothing behind it may
    // stay readable by others.
    for (const SecretKey &key : kSecretKeys)
        holdsSecret = holdsSecret || !text(ini, key.section, key.name).isEmpty();
    if (holdsSecret && readableByOthers(source.path))
        throw VelmorError(QStringLiteral("The configuration file %1 holds passwords but other users may "
                                         "read it. Make it private with: chmod 600 %1")
                              .arg(source.path));

    c.database.host = text(ini, "database", "host");
    c.database.port = number(ini, "database", "port", 3306);
    c.database.socket = text(ini, "database", "socket");
    // Passing the field's current value as the fallback leaves the default in one place, the
    // struct in the header.
    c.database.name = text(ini, "database", "name", c.database.name);
    c.database.user = text(ini, "database", "user");
    c.database.password = text(ini, "database", "password");
    c.database.timeoutSeconds = number(ini, "database", "timeout_seconds", c.database.timeoutSeconds);
    c.database.tls = tlsMode(ini);
    c.database.caFile = text(ini, "database", "ca_file");
    // The parsed list is thrown away. Parsing here reports a malformed host at load time with the
    // file's name, not later when the list is first needed.
    try {
        HostList::parse(c.database.host, c.database.port);
    } catch (const VelmorError &e) {
        throw VelmorError(QStringLiteral("%1: [database] host: %2").arg(ini.path(), e.message()));
    }

    // Assigned only when the key is set, so that "no operator hotel" (an empty optional) stays
    // distinct from any id.
    if (!text(ini, "service", "operator_hotel_id").isEmpty())
        c.operatorHotelId = number(ini, "service", "operator_hotel_id", 0);
    c.webSite = text(ini, "service", "web_site");
    c.helpSite = text(ini, "service", "help_site");
    c.ipInfoUrl = text(ini, "service", "ip_info_url");
    c.updateUrl = text(ini, "service", "update_url");
    c.updatePublicKey = text(ini, "service", "update_public_key");
    // The update settings choose which program runs next: only from a file no one else may change.
    if (!c.updateUrl.isEmpty() || !c.updatePublicKey.isEmpty()) {
        // An empty answer means no fault was found.
        const QString fault = PrivateFile::whyOthersMayWrite(source.path);
        if (!fault.isEmpty()) {
            // Does not throw, unlike the check on secrets: the program still runs, only without
            // these settings. Both are cleared together, and the reason is kept for whoever wants
            // to show it.
            c.updateSettingsIgnored =
                QStringLiteral("The update settings (update_url, update_public_key) are not used: %1.").arg(fault);
            c.updateUrl.clear();
            c.updatePublicKey.clear();
        }
    }

    c.photos.httpBase = text(ini, "photos", "http_base");
    c.photos.ftpHost = text(ini, "photos", "ftp_host");
    c.photos.ftpPort = number(ini, "photos", "ftp_port", 21);
    c.photos.ftpUser = text(ini, "photos", "ftp_user");
    c.photos.ftpPassword = text(ini, "photos", "ftp_password");
    c.photos.caFile = text(ini, "photos", "ca_file");
    c.photos.allowPlainLogin = flag(ini, "photos", "allow_plain_login");

    c.mail.host = text(ini, "mail", "host");
    c.mail.port = number(ini, "mail", "port", 25);
    c.mail.invoiceUser = text(ini, "mail", "invoice_user");
    c.mail.invoicePassword = text(ini, "mail", "invoice_password");
    c.mail.approvalUser = text(ini, "mail", "approval_user");
    c.mail.approvalPassword = text(ini, "mail", "approval_password");
    c.mail.caFile = text(ini, "mail", "ca_file");
    c.mail.allowPlainLogin = flag(ini, "mail", "allow_plain_login");

    c.channel.endpoint = text(ini, "channel", "endpoint");
    c.channel.maxAnswerMegabytes = positiveNumber(ini, "channel", "max_answer_mb", c.channel.maxAnswerMegabytes);
    c.channel.timeoutSeconds = positiveNumber(ini, "channel", "timeout_seconds", c.channel.timeoutSeconds);
    c.channel.overlapMinutes = number(ini, "channel", "overlap_minutes", c.channel.overlapMinutes);
    // Zero is allowed, unlike in the settings around it: the import window then starts without any
    // overlap.
    if (c.channel.overlapMinutes < 0)
        throw VelmorError(QStringLiteral("%1: the value of [channel] overlap_minutes must not be negative: %2")
                              .arg(ini.path())
                              .arg(c.channel.overlapMinutes));
    c.channel.maxBookings = positiveNumber(ini, "channel", "max_bookings", c.channel.maxBookings);
    c.cards.keepCvvHours = positiveNumber(ini, "cards", "keep_cvv_hours", c.cards.keepCvvHours);
    c.cards.keepDays = positiveNumber(ini, "cards", "keep_days", c.cards.keepDays);

    c.google.clientId = text(ini, "google", "client_id");
    c.google.clientSecret = text(ini, "google", "client_secret");
    c.google.contactsPage = text(ini, "google", "contacts_page", c.google.contactsPage);
    c.google.authUrl = text(ini, "google", "auth_url", c.google.authUrl);
    c.google.tokenUrl = text(ini, "google", "token_url", c.google.tokenUrl);
    c.google.apiUrl = text(ini, "google", "api_url", c.google.apiUrl);
    // Not positiveNumber(), because 0 is a valid choice here.
    c.google.callbackPort = number(ini, "google", "callback_port", c.google.callbackPort);

    DocumentSettings &d = c.documents;
    // The keys without a fallback stay empty when unset, which selects the built-in picture or
    // link; the others keep the text from the header.
    d.productUrl = text(ini, "documents", "product_url");
    d.referralUrl = text(ini, "documents", "referral_url", d.referralUrl);
    d.productLogo = text(ini, "documents", "product_logo");
    d.samplePhoto = text(ini, "documents", "sample_photo");
    d.promoPicture = text(ini, "documents", "promo_picture");
    d.reviewButton = text(ini, "documents", "review_button");
    d.recommendButton = text(ini, "documents", "recommend_button");
    d.signature = text(ini, "documents", "signature");
    d.sellerName = text(ini, "documents", "seller_name", d.sellerName);
    d.sellerCertificate = text(ini, "documents", "seller_certificate", d.sellerCertificate);
    d.receiptNote = text(ini, "documents", "receipt_note", d.receiptNote);
    d.receiptFootnote1 = text(ini, "documents", "receipt_footnote_1", d.receiptFootnote1);
    d.receiptFootnote2 = text(ini, "documents", "receipt_footnote_2", d.receiptFootnote2);
    d.receiptFootnote3 = text(ini, "documents", "receipt_footnote_3", d.receiptFootnote3);
    return c;
}

// Follows the order of kSecretKeys and reads the fields of this object, so it also works on a
// Config that was not loaded from a file.
QStringList Config::secrets() const
{
    QStringList values;
    for (const SecretKey &key : kSecretKeys)
        values << key.value(*this);
    return values;
}

Config Config::fromArguments(const QStringList &arguments)
{
    return load(source(arguments));
}

// Only builds the path; neither the folder nor the file is created.
QString Config::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("velmor/velmor.conf"));
}

Config::Source Config::source(const QStringList &arguments)
{
    // Matches the whole argument, so "--config=FILE" is not recognised, and the first "--config"
    // counts when there are several.
    const int at = arguments.indexOf(QStringLiteral("--config"));
    if (at >= 0) {
        if (at + 1 >= arguments.size() || arguments.at(at + 1).isEmpty())
            throw VelmorError(QStringLiteral("--config needs the name of a configuration file."));
        return {arguments.at(at + 1), true};
    }
    const QString fromEnvironment = qEnvironmentVariable("VELMOR_CONFIG");
    // A variable that is set but empty counts as unset and leads on to the default path.
    if (!fromEnvironment.isEmpty())
        return {fromEnvironment, true};
    return {defaultPath(), false};
}
