/*
 * Drives the Google Contacts page by clicking its buttons, with guests from a test database, and
 * compares what reaches a fake Google on loopback with what the page, the dialogs and the token
 * file then show. A typical test adds guest orders, clicks Button36 to load the list, Button35 to
 * connect and Button37 to send the contacts. Token checks, list loading and syncing are finished
 * when the click returns, while a browser sign-in runs on through the event loop and has to be
 * waited for. Each test builds its own fixture, so tokens, guests and scripted answers do not
 * carry over.
 */
#include "FakeGoogle.h"

#include "data/AppContext.h"
#include "data/TDataModule.h"
#include "integrations/ContactsStatement.h"
#include "integrations/GoogleAuth.h"
#include "integrations/GoogleContacts.h"
#include "settings/DatasetGrid.h"
#include "settings/GoogleContactsPage.h"
#include "tests/settings/SettingsFixture.h"

#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The Google Contacts page of property 42, logged in, its buttons wired to the contact
// synchronisation, which talks to a fake Google and opens pages in a scripted browser.
struct ContactsFixture
{
    // The order of these members matters, since each is built from those above it: the app takes
    // its Google settings from google, ctx needs app and browser, and contacts needs ctx and dir.
    // Destruction runs the other way, so contacts goes first.
    FakeGoogle google;
    QTemporaryDir dir;
    // The clock stands at 10 August 2015, which keeps the tests independent of the day they run.
    TestApp app{QDate(2015, 8, 10), google.configure()};
    BrowserDesktop browser;
    // The app's own services passed on one by one, except that the fourth is the scripted browser,
    // so a sign-in page opened by contacts is recorded and not shown on the desktop.
    AppContext ctx{app.ctx().config,    app.ctx().clock,  app.ctx().dialogs,   browser,
                   app.ctx().http,      app.ctx().errors, app.ctx().data,      app.ctx().login,
                   app.ctx().referrals, app.ctx().events, app.ctx().dateWindow};
    GoogleContacts contacts{ctx, dir.filePath(QStringLiteral("google.ini"))};
    GoogleContactsPage *page = nullptr;

    // Property 43 exists only so that tests can add guests who must not turn up in the list of 42.
    // The login builds the page, and its buttons reach contacts only after setActions.
    ContactsFixture()
    {
        Fixtures::addHotel(app.db.admin(), {42});
        Fixtures::addHotel(app.db.admin(), {43});
        page = loginForSettings(app, 42, false, false)->googleContacts();
        page->setActions(&contacts);
    }

    // Must name the same file as the path given to contacts above, or the tests would prepare and
    // inspect a file the program does not use.
    QString tokenFile() const { return dir.filePath(QStringLiteral("google.ini")); }
    // A token store as an earlier run left it (made by hand, owner-only unless `mode` says).
    void storeTokens(const QString &access, const QString &refresh,
                     QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        QFile file(tokenFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[tokens]\naccess_token=%1\nrefresh_token=%2\n").arg(access, refresh).toUtf8());
        file.close();
        // Set explicitly after writing, because the mode of a newly created file depends on the
        // umask of the process running the tests.
        QVERIFY(file.setPermissions(mode));
    }
    // Reads the file anew on each call, so a comparison sees what was saved and not what the
    // sign-in object holds in memory.
    GoogleTokens stored() const { return GoogleTokenStore(tokenFile()).load(); }

    // Adds one order of a single night: check-out is the day after check-in. The contact list is
    // made from such orders, so two calls with the same email and phone give one contact.
    void addGuest(const QString &name, const QVariant &email, const QVariant &phone, const QDate &checkin,
                  double price = 50, const QVariant &referral = {}, const QVariant &comment = {}, int hotel = 42)
    {
        Fixtures::Order o;
        o.hotelId = hotel;
        o.name = name;
        o.email = email;
        o.phone = phone;
        o.checkin = checkin;
        o.checkout = checkin.addDays(1);
        o.price = price;
        o.referral = referral;
        o.comment = comment;
        Fixtures::addOrder(app.db.admin(), o);
    }

    // Loads the list and connects with a stored token that works.
    void readyToSync()
    {
        // Guests have to be added before this helper is called, because this click loads the list.
        // The token is made valid before connecting, so no refresh and no sign-in is needed.
        page->Button36->click();
        google.validAccess << QStringLiteral("access-ok");
        storeTokens(QStringLiteral("access-ok"), QStringLiteral("1//refresh-ok"));
        page->Button35->click();
        QVERIFY(page->Button37->isEnabled());
    }

    // Gives the loaded list in its present order, one string per row with the seven columns joined
    // by "|". An empty or null column leaves nothing between its bars, as in "Eve||+370
    // 5||2015-01-10|80|".
    QStringList rows()
    {
        Dataset &list = *app.ctx().data.UniQuery4;
        QStringList out;
        for (int r = 0; r < list.recordCount(); ++r) {
            QStringList values;
            for (const char *f : {"name", "email", "phone", "referral", "checkin", "price", "comment"})
                values << list.text(r, QLatin1String(f));
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
};

// The complete body expected for one contact. Tests compare whole objects, so an extra, missing or
// renamed key fails as well as a wrong value.
QJsonObject contactJson(const QString &familyName, const QString &company, const QString &phone, const QString &email)
{
    // Wraps a value the way the People API takes its fields, as a list holding one object:
    // one("value", "+1") gives [{"value": "+1"}].
    const auto one = [](const char *key, const QString &value) {
        return QJsonArray{QJsonObject{{QLatin1String(key), value}}};
    };
    return {{QStringLiteral("names"),
             QJsonArray{QJsonObject{{QStringLiteral("givenName"), QStringLiteral("VELMOR: ")},
                                    {QStringLiteral("familyName"), familyName}}}},
            {QStringLiteral("organizations"), one("name", company)},
            {QStringLiteral("phoneNumbers"), one("value", phone)},
            {QStringLiteral("emailAddresses"), one("value", email)}};
}

// Only the owner may read or write the file (mode 0600).
bool ownerOnly(const QString &path)
{
    // Qt also reports what the current user may do, which repeats the owner's bits here, so those
    // flags are masked out. Mode 0600 then leaves exactly owner read and write, while 0644 keeps
    // the group and other bits and fails.
    const QFileDevice::Permissions mode =
        QFile(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    return mode == (QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}   // namespace

// The Google Contacts page against the test database and a fake Google on loopback: the grouped
// list, the sign-in with its token store, the copy of the list and its failures.
class tst_Contacts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and data row, also after a failed one, so the
    // German locale set in one test cannot change number formats in the next.
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void listHasOneContactPerPairWithItsLatestCheckin()
    {
        ContactsFixture f;
        const QDate jan(2015, 1, 10);
        f.addGuest(QStringLiteral("Anna"), QStringLiteral("anna@x.lt"), QStringLiteral("+370 1"), jan, 100,
                   QStringLiteral("boo"));
        f.addGuest(QStringLiteral("Anna K."), QStringLiteral("anna@x.lt"), QStringLiteral("+370 1"), jan.addMonths(5),
                   120, QStringLiteral("air"), QStringLiteral("second stay"));
        // Same name and email but another phone: the pair differs, so Bob stays as two contacts.
        f.addGuest(QStringLiteral("Bob"), QStringLiteral("bob@x.lt"), QStringLiteral("+370 2"), jan);
        f.addGuest(QStringLiteral("Bob"), QStringLiteral("bob@x.lt"), QStringLiteral("+370 3"), jan);
        // Two orders of one pair on the same day: the one entered last gives the other columns.
        f.addGuest(QStringLiteral("Eve"), QVariant(), QStringLiteral("+370 5"), jan, 70);
        f.addGuest(QStringLiteral("Eve"), QVariant(), QStringLiteral("+370 5"), jan, 80);
        // An empty phone, a null phone and an empty name each keep an order out of the list.
        f.addGuest(QStringLiteral("No phone"), QStringLiteral("np@x.lt"), QString(), jan);
        f.addGuest(QStringLiteral("Null phone"), QStringLiteral("nn@x.lt"), QVariant(), jan);
        f.addGuest(QString(), QStringLiteral("nameless@x.lt"), QStringLiteral("+370 9"), jan);
        // Another property's later stay of the same guest counts nowhere.
        f.addGuest(QStringLiteral("Anna elsewhere"), QStringLiteral("anna@x.lt"), QStringLiteral("+370 1"),
                   jan.addYears(1), 999, {}, {}, 43);
        // Ten orders leave four rows. Anna's two stays in property 42 merge into the one of 10
        // January plus five months, with that order's name, referral, price and comment. If
        // property 43 were counted, her row would show 2016-01-10 and 999.
        const QStringList expected{u"Anna K.|anna@x.lt|+370 1|air|2015-06-10|120|second stay"_s,
                                   u"Bob|bob@x.lt|+370 2||2015-01-10|50|"_s, u"Bob|bob@x.lt|+370 3||2015-01-10|50|"_s,
                                   u"Eve||+370 5||2015-01-10|80|"_s};

        f.page->Button36->click();
        QCOMPARE(f.rows(), expected);
        QCOMPARE(f.page->Label40->text(), QStringLiteral("Contacts found: 4"));
        QVERIFY(f.page->Button35->isEnabled());
        // A sync starts at the current row, so a freshly loaded list must stand on its first one
        // to be sent whole.
        QCOMPARE(f.app.ctx().data.UniQuery4->currentRow(), 0);

        // A server that refuses columns outside the grouping refuses the plain grouped statement
        // and still gives the same list.
        Database &db = f.app.ctx().data.db();
        db.execute(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ONLY_FULL_GROUP_BY')"));
        // Proves that the stricter mode is really in force on this connection. Without it the
        // second load below could pass under the old mode and show nothing.
        QVERIFY_THROWS_EXCEPTION(
            VelmorError,
            db.query(QStringLiteral("select name, email, phone, referral, max(checkin) as checkin, "
                                    "price, comment from orders where hotel_id = 42 and phone <> '' "
                                    "and name <> ''\ngroup by email, phone order by name asc")));
        // Closed first, so that the rows compared next come from the new load and are not left
        // over from the first.
        f.app.ctx().data.UniQuery4->close();
        f.page->Button36->click();
        QCOMPARE(f.rows(), expected);
    }

    void connectTriesStoredTokensThenRefreshThenSignIn_data()
    {
        QTest::addColumn<QString>("access");    // stored
        QTest::addColumn<QString>("refresh");   // stored
        QTest::addColumn<bool>("refreshWorks");
        QTest::addColumn<QStringList>("grants");   // token endpoint requests
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<QString>("accessAfter");
        // Only access-ok is accepted by the fake API, so this row needs no token request, while
        // access-old in the next two rows is refused and leads to the refresh token.
        QTest::newRow("stored tokens work")
            << u"access-ok"_s << u"1//refresh-ok"_s << true << QStringList() << false << u"access-ok"_s;
        QTest::newRow("expired: refreshed") << u"access-old"_s << u"1//refresh-ok"_s << true
                                            << QStringList{u"refresh_token"_s} << false << u"access-refreshed"_s;
        // The refresh is tried first and refused, then the browser sign-in follows, hence two
        // grants in this order.
        QTest::newRow("refresh refused: sign-in")
            << u"access-old"_s << u"1//revoked"_s << false << QStringList{u"refresh_token"_s, u"authorization_code"_s}
            << true << u"access-new"_s;
        QTest::newRow("nothing stored: sign-in")
            << u""_s << u""_s << false << QStringList{u"authorization_code"_s} << true << u"access-new"_s;
    }
    void connectTriesStoredTokensThenRefreshThenSignIn()
    {
        QFETCH(QString, access);
        QFETCH(QString, refresh);
        QFETCH(bool, refreshWorks);
        QFETCH(QStringList, grants);
        QFETCH(bool, signIn);
        QFETCH(QString, accessAfter);
        ContactsFixture f;
        f.google.validAccess << QStringLiteral("access-ok");
        if (refreshWorks)
            f.google.validRefresh << refresh;
        // With nothing stored no file is written at all, so that row also covers a token file that
        // does not exist.
        if (!access.isEmpty())
            f.storeTokens(access, refresh);
        // Attached before the click, so that no end of a sign-in can be missed.
        QSignalSpy ended(&f.contacts.auth(), &GoogleAuth::signInEnded);

        f.page->Button36->click();
        f.page->Button35->click();
        // Syncing is possible at once, also while the sign-in goes on in the browser.
        QVERIFY(f.page->Button37->isEnabled());
        QCOMPARE(f.browser.opened.size(), signIn ? 1 : 0);
        if (signIn) {
            // The redirect, the callback and the code exchange need the event loop, so this waits.
            // The signal's first argument is the error text, empty on success.
            QTRY_COMPARE(ended.size(), 1);
            QCOMPARE(ended.at(0).at(0).toString(), QString());
        }
        // The grant types in the order they arrived, which shows both which ways were tried and
        // that none was tried twice.
        QStringList sent;
        for (const QUrlQuery &request : f.google.tokenRequests)
            sent << request.queryItemValue(QStringLiteral("grant_type"));
        QCOMPARE(sent, grants);
        QCOMPARE(f.stored().accessToken, accessAfter);
        QCOMPARE(f.contacts.auth().accessToken(), accessAfter);
        // After a token request the program has saved the file itself, so its mode is the
        // program's doing. With stored tokens that work, the file is still the one the test wrote.
        if (!grants.isEmpty())
            QVERIFY(ownerOnly(f.tokenFile()));
        if (signIn)
            QCOMPARE(f.stored().refreshToken, QStringLiteral("1//refresh-new"));
        QVERIFY(f.app.dialogs.messages.isEmpty());
        // The page names the account the contacts will go to: its primary address.
        QCOMPARE(f.page->accountLabel->text(), QStringLiteral("Connected to Google as desk@guesthouse.test"));
        // As plain text, an address holding markup characters is shown as written and not
        // interpreted.
        QCOMPARE(f.page->accountLabel->textFormat(), Qt::PlainText);
    }

    // A token file someone else could have put there or read (another user's, readable by others,
    // a link) is not used: the page says why and nothing goes to Google, the file stays as it is.
    void plantedTokenFileIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("readable by others (0644)") << u"0644"_s << u"may be read or changed by other users"_s;
        QTest::newRow("owned by another user") << u"other owner"_s << u"belongs to another user"_s;
        QTest::newRow("a link") << u"link"_s << u"is a link"_s;
    }
    void plantedTokenFileIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        ContactsFixture f;
        // The API would accept the planted token, so a connection that used it would succeed. The
        // refusal can therefore come only from the check of the file.
        f.google.validAccess << QStringLiteral("access-planted");
        if (kind == QLatin1String("0644")) {
            f.storeTokens(QStringLiteral("access-planted"), QString(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
        } else if (kind == QLatin1String("other owner")) {
            // Only root may give a file away, so under another user this data row alone is
            // skipped.
            if (::geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            f.storeTokens(QStringLiteral("access-planted"), QString());
            QCOMPARE(::chown(QFile::encodeName(f.tokenFile()).constData(), 65534, 65534), 0);
        } else {
            QFile planted(f.dir.filePath(QStringLiteral("planted.ini")));
            QVERIFY(planted.open(QIODevice::WriteOnly));
            planted.write("[tokens]\naccess_token=access-planted\n");
            planted.close();
            // The target is itself an owner-only file of the user running the test, which leaves
            // the link as the sole reason for refusal.
            QVERIFY(planted.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            QVERIFY(QFile::link(planted.fileName(), f.tokenFile()));
        }
        const auto content = [&] {
            QFile file(f.tokenFile());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = content();
        // An unreadable file gives empty content too, so without this check the last comparison
        // could match empty with empty.
        QVERIFY(!before.isEmpty());
        f.page->Button36->click();
        f.page->Button35->click();
        QCOMPARE(f.app.dialogs.messages.size(), 1);
        QVERIFY2(f.app.dialogs.messages.first().contains(why), qPrintable(f.app.dialogs.messages.first()));
        QVERIFY(f.app.dialogs.messages.first().contains(QStringLiteral("google.ini")));
        // The three counters are summed, so zero means that neither the account, the token
        // endpoint nor the sign-in page was asked.
        QCOMPARE(f.google.meRequests + f.google.tokenRequests.size() + f.google.authRequests.size(), 0);
        QVERIFY(f.browser.opened.isEmpty());
        QVERIFY(!f.page->Button37->isEnabled());
        QVERIFY(f.page->accountLabel->text().isEmpty());
        QCOMPARE(content(), before);
    }

    void signInAsksTheBrowserWithPkceAndListensOnLoopbackOnly()
    {
        ContactsFixture f;
        // The browser records the address without visiting it. The sign-in stays pending, and its
        // callback port stays open for the probes below.
        f.browser.follow = false;
        f.page->Button36->click();
        f.page->Button35->click();
        QCOMPARE(f.browser.opened.size(), 1);
        QCOMPARE(f.google.authRequests.size(), 0);
        const QUrl asked(f.browser.opened.first());
        QVERIFY(asked.toString().startsWith(f.google.base() + QStringLiteral("/auth?")));
        const QUrlQuery query(asked);
        QCOMPARE(query.queryItemValue(QStringLiteral("response_type")), QStringLiteral("code"));
        QCOMPARE(query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded), FakeGoogle::clientId);
        QCOMPARE(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded).split(QLatin1Char(' ')),
                 (QStringList{u"profile"_s, u"email"_s, u"https://www.googleapis.com/auth/contacts"_s}));
        QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
        // An S256 challenge is a SHA-256 hash in base64url without padding: 32 bytes are 256 bits,
        // and at 6 bits a character that takes 43 characters.
        QCOMPARE(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
        QVERIFY(!query.queryItemValue(QStringLiteral("state")).isEmpty());
        // The port is chosen at run time, so it is read from the redirect address that the program
        // sent along.
        const QUrl redirect(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
        QVERIFY(redirect.port() > 0);

        // The callback port answers on loopback and on no other address of this machine.
        QTcpSocket loopback;
        loopback.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
        QVERIFY(loopback.waitForConnected(5000));
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            QTcpSocket outside;
            outside.connectToHost(address, quint16(redirect.port()));
            // A refused connection and one that times out both count as not listening.
            QVERIFY2(!outside.waitForConnected(2000), qPrintable(address.toString()));
        }
    }

    void signInIgnoresARedirectWithAnotherState()
    {
        ContactsFixture f;
        QSignalSpy ended(&f.contacts.auth(), &GoogleAuth::signInEnded);
        f.google.forgeNextState = true;
        f.page->Button36->click();
        f.page->Button35->click();
        // Waits until the forged redirect has been visited to its end, so that the second visit
        // cannot overtake it.
        QTRY_COMPARE(f.browser.visitsDone, 1);
        // The user signs in again in the same browser: the genuine redirect is the one taken.
        f.browser.visit(f.browser.opened.first());
        // Had the forged redirect ended the sign-in, the first signal would carry an error. The
        // single token request below shows that its code was never exchanged either.
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(0).toString(), QString());
        QCOMPARE(f.google.tokenRequests.size(), 1);
        // The code contains a slash and a plus sign, which may travel percent-encoded, so the
        // decoded form is compared.
        QCOMPARE(f.google.tokenRequests.first().queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
                 FakeGoogle::code);
        QCOMPARE(f.stored().accessToken, QStringLiteral("access-new"));
    }

    void signInFailureReachesTheErrorHandler_data()
    {
        QTest::addColumn<QString>("denial");
        QTest::addColumn<bool>("refuseCode");
        QTest::addColumn<bool>("garbleTokens");
        QTest::addColumn<QString>("error");
        // The three rows fail at successive steps: at the sign-in page before any code is issued,
        // at the exchange of the code, and at reading the answer to that exchange.
        QTest::newRow("user denies access") << u"access_denied"_s << false << false << u"access_denied"_s;
        QTest::newRow("code refused") << u""_s << true << false << u"HTTP/1.1 400 Bad Request: invalid_grant"_s;
        QTest::newRow("answer unreadable")
            << u""_s << false << true << u"Google's answer to the sign-in could not be read."_s;
    }
    void signInFailureReachesTheErrorHandler()
    {
        QFETCH(QString, denial);
        QFETCH(bool, refuseCode);
        QFETCH(bool, garbleTokens);
        QFETCH(QString, error);
        ContactsFixture f;
        f.google.denial = denial;
        f.google.refuseCode = refuseCode;
        f.google.garbleTokens = garbleTokens;
        QSignalSpy ended(&f.contacts.auth(), &GoogleAuth::signInEnded);
        f.page->Button36->click();
        f.page->Button35->click();
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(f.app.dialogs.messages, QStringList{error});
        // The failure comes after the click has returned, yet it is logged under the button, just
        // like an error raised during the click.
        QCOMPARE(f.app.db.scalar(QStringLiteral("select exception from errors")).toString(),
                 QStringLiteral(": QPushButton ") + error);
        // No file existed before, so one found here would have been left by the failed sign-in.
        QVERIFY(!QFile::exists(f.tokenFile()));
    }

    void connectWithoutClientIdAsksForOne()
    {
        ContactsFixture f;
        // Cleared after the page and contacts were built, so the test also requires that the ID is
        // read when the button is clicked.
        f.app.config.google.clientId.clear();
        f.page->Button36->click();
        f.page->Button35->click();
        QCOMPARE(f.app.dialogs.messages,
                 QStringList{QStringLiteral("Please provide a valid application ID for the client component")});
        QVERIFY(!f.page->Button37->isEnabled());
        QVERIFY(f.browser.opened.isEmpty());
        QCOMPARE(f.google.meRequests + f.google.tokenRequests.size(), 0);
    }

    void syncSendsEachRowFromTheCurrentOneToTheEnd()
    {
        // German writes a decimal comma, so the price 120.5 must go out as "120,5".
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ContactsFixture f;
        f.addGuest(QStringLiteral("Ana"), QStringLiteral("ana@x.lt"), QStringLiteral("+370 1"), QDate(2015, 8, 1),
                   120.5, QStringLiteral("boo"), QStringLiteral("late arrival"));
        f.addGuest(QStringLiteral("Bo"), QStringLiteral("bo@x.lt"), QStringLiteral("+370 2"), QDate(2015, 7, 2), 60);
        f.addGuest(QStringLiteral("Cy"), QVariant(), QStringLiteral("+370 3"), QDate(2014, 12, 24), 45,
                   QStringLiteral("air"));
        f.readyToSync();

        f.page->Button37->click();
        // The company field carries date, referral, price and comment with a space between each.
        // Empty parts keep their spaces: Bo, without referral or comment, gives "02.07.15  60 "
        // with two spaces inside and one at the end. A missing email is sent as an empty string.
        QCOMPARE(
            f.google.contacts,
            (QList<QJsonObject>{contactJson(u"Ana"_s, u"01.08.15 boo 120,5 late arrival"_s, u"+370 1"_s, u"ana@x.lt"_s),
                                contactJson(u"Bo"_s, u"02.07.15  60 "_s, u"+370 2"_s, u"bo@x.lt"_s),
                                contactJson(u"Cy"_s, u"24.12.14 air 45 "_s, u"+370 3"_s, u""_s)}));
        QCOMPARE(f.google.contactTokens, QStringList(3, QStringLiteral("Bearer access-ok")));
        QCOMPARE(f.app.dialogs.messages, QStringList{QStringLiteral("Contacts synced: 3")});
        QVERIFY(f.page->Button3->isEnabled() && f.page->Button36->isEnabled() && f.page->Button37->isEnabled());

        // Right after a finished run the list is at its end: nothing is sent, the count stays.
        f.page->Button37->click();
        QCOMPARE(f.google.contacts.size(), 3);
        QCOMPARE(f.app.dialogs.messages.last(), QStringLiteral("Contacts synced: 3"));

        // A row chosen in the grid is where the next run starts.
        f.page->grid->setCurrentIndex(f.page->grid->model()->index(1, 0));
        f.page->Button37->click();
        // Row 1 is Bo, so this run sends Bo and Cy: three contacts before and two now make five,
        // and Bo is at index 3.
        QCOMPARE(f.google.contacts.size(), 5);
        QCOMPARE(f.google.contacts.at(3).value(QStringLiteral("names"))[0][QStringLiteral("familyName")].toString(),
                 QStringLiteral("Bo"));

        f.page->Button3->click();
        QCOMPARE(f.browser.opened, QStringList{QStringLiteral("https://contacts.example/preview/search/velmor")});
    }

    void syncEndsAtTheFirstRefusedContact()
    {
        ContactsFixture f;
        // All three share one phone but have different emails, so they remain three contacts.
        for (const char *name : {"Ana", "Bo", "Cy"})
            f.addGuest(QLatin1String(name), QStringLiteral("%1@x.lt").arg(QLatin1String(name)), QStringLiteral("+1"),
                       QDate(2015, 8, 1));
        f.readyToSync();
        // The first contact is accepted and the second refused. Once these answers are used up,
        // the fake accepts again.
        f.google.contactAnswers = {{200, {}}, {403, {}}};
        f.page->Button37->click();

        QCOMPARE(f.google.contacts.size(), 2);
        const QString error = QStringLiteral("HTTP/1.1 403 Forbidden: The caller does not have permission");
        // The count tells how far the run has come in the list, not how many contacts were
        // accepted: it reads 2 although the second was refused. It is shown before the error.
        QCOMPARE(f.app.dialogs.messages, (QStringList{QStringLiteral("Contacts synced: 2"), error}));
        QCOMPARE(f.app.db.scalar(QStringLiteral("select exception from errors")).toString(),
                 QStringLiteral(": QPushButton ") + error);
        QVERIFY(f.page->Button3->isEnabled() && f.page->Button37->isEnabled());

        // The next run starts again at the refused contact.
        f.page->Button37->click();
        // Two requests from the first run and two from this one, Bo again and then Cy. The count
        // ends at 3 and not at 2, since it goes by the place in the list.
        QCOMPARE(f.google.contacts.size(), 4);
        QCOMPARE(f.google.contacts.at(2), f.google.contacts.at(1));
        QCOMPARE(f.app.dialogs.messages.last(), QStringLiteral("Contacts synced: 3"));
    }

    void syncOfAnEmptyListSendsNothing()
    {
        ContactsFixture f;
        f.addGuest(QStringLiteral("Other property"), QStringLiteral("o@x.lt"), QStringLiteral("+1"), QDate(2015, 8, 1),
                   50, {}, {}, 43);
        // Connecting enables the sync button even when the list is empty, which this helper
        // checks.
        f.readyToSync();
        f.page->Button37->click();
        QVERIFY(f.google.contacts.isEmpty());
        // No row was sent, so the text from loading the list is reported unchanged.
        QCOMPARE(f.app.dialogs.messages, QStringList{QStringLiteral("Contacts found: 0")});
        QVERIFY(f.page->Button3->isEnabled());
    }

    void rateLimitIsWaitedOutAndShown()
    {
        ContactsFixture f;
        f.addGuest(QStringLiteral("Ana"), QStringLiteral("ana@x.lt"), QStringLiteral("+1"), QDate(2015, 8, 1));
        f.addGuest(QStringLiteral("Bo"), QStringLiteral("bo@x.lt"), QStringLiteral("+2"), QDate(2015, 8, 1));
        f.readyToSync();
        // The second answer asks for a pause of one second in its Retry-After value, so this test
        // really takes about that long.
        f.google.contactAnswers = {{200, {}}, {429, "1"}};
        QStringList shown;
        // Called directly and not through the button, so that each progress text can be collected.
        // The label's present text goes in as the starting text.
        const auto result =
            f.contacts.syncContacts(f.page->Label40->text(), [&](const QString &text) { shown << text; });

        QCOMPARE(result.error, QString());
        // The count already reads 2 before the second contact is accepted, and it replaces the
        // waiting text once the pause is over.
        QCOMPARE(shown,
                 (QStringList{u"Contacts synced: 2"_s, u"Google asks to slow down: waiting 1 s"_s,
                              u"Contacts synced: 2"_s, u"Contacts synced: 2"_s}));
        // Two contacts take three requests, the last repeating the body that was put off, so a
        // rate limit neither skips a contact nor ends the run with an error.
        QCOMPARE(f.google.contacts.size(), 3);
        QCOMPARE(f.google.contacts.at(2), f.google.contacts.at(1));
    }
};

// Creates the application object that the page's widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_Contacts)
#include "tst_contacts.moc"
