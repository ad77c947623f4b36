/*
 * Logs in through the window of a TestApp and checks what that leaves in LoginState, in the
 * manager and errors tables, in the stored settings and credentials and in the datasets. A local
 * HTTP server plays the address service: it replies with m_answer and counts requests in m_asked,
 * so a test can tell whether an attempt was sent at all. initTestCase() must have set the port
 * before app() can point the program at the service. A login test then adds a property with its
 * manager, types the credentials, clicks LOGIN and reads the results directly afterwards.
 */
#include "app/ErrorCapture.h"
#include "app/LoginSession.h"
#include "app/LoginThrottle.h"
#include "data/AppContext.h"
#include "data/Dataset.h"
#include "data/SessionEvents.h"
#include "orders/OrderList.h"
#include "platform/VelmorError.h"
#include "settings/GridPage.h"
#include "settings/PhotosPage.h"
#include "settings/SettingsPages.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TestApp.h"
#include "ui/FlatButton.h"
#include "ui/PictureButton.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHostInfo>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The answer of the IP-information service: the address on line 2, the host name on line 3.
const QByteArray kAnswer =
    "{\n  \"ip\": \"203.0.113.7\",\n  \"hostname\": \"client.example.net\",\n  \"city\": \"Vilnius\"\n}\n";
// The program keeps the whole line of the answer, so the expected text has the indent, the quotes
// and the comma too.
const QString kIpLine = QStringLiteral("  \"ip\": \"203.0.113.7\",");
const QString kHostLine = QStringLiteral("  \"hostname\": \"client.example.net\",");

}   // namespace

// LOGIN from the login page: the address service, the manager look-up, what a login writes and
// loads, and what a failed one leaves alone.
class tst_Login : public QObject
{
    Q_OBJECT

    QHttpServer m_service;
    quint16 m_port = 0;
    // Read by the route at each request, so a test can change it after the server has started.
    QByteArray m_answer = kAnswer;
    int m_asked = 0;

    // Builds a program of its own for one test. operatorId names the operator's property;
    // withService false leaves ipInfoUrl untouched, so the local server is not asked.
    std::unique_ptr<TestApp> app(std::optional<int> operatorId = std::nullopt, bool withService = true)
    {
        const quint16 port = m_port;
        auto a = std::make_unique<TestApp>(QDate(2015, 8, 10), [&](Config &c) {
            if (withService)
                c.ipInfoUrl = QStringLiteral("http://127.0.0.1:%1/").arg(port);
            c.operatorHotelId = operatorId;
            c.webSite = QStringLiteral("velmor.example");
        });
        // The clock is set to a fixed time, so last_login and created can be compared exactly, and
        // 10 August 2015 is what TODAY selects.
        a->clock.set(QDateTime(QDate(2015, 8, 10), QTime(9, 15, 30)));
        return a;
    }
    // Sets the texts directly, without the mouse click that would empty the edits first.
    static void typeLogin(TestApp &a, const QString &email, const QString &password, bool remember = false)
    {
        a.window->emailEdit()->setText(email);
        a.window->passwordEdit()->setText(password);
        a.window->rememberMe()->setChecked(remember);
    }
    static void clickLogin(TestApp &a) { a.window->findChild<FlatButton *>(QStringLiteral("LoginButton"))->click(); }
    // Returns the single value of a query as a number; the name fits count(*), but a hotel_id is
    // read this way too.
    static int count(TestApp &a, const QString &sql) { return a.db.scalar(sql).toInt(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_service.route(QStringLiteral("/json"), [this] {
            ++m_asked;
            return QHttpServerResponse("text/plain", m_answer);
        });
        // Port 0 lets the system choose a free port; listen() returns the chosen one, or 0 if it
        // failed, which the check stops at.
        m_port = m_service.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_port);
    }
    // Runs before each test function and each data row, so an answer or count from one row does
    // not reach the next.
    void init()
    {
        m_answer = kAnswer;
        m_asked = 0;
    }

    void successfulLogin()
    {
        // The operator's property is 100001, so property 42 must come out as neither operator nor
        // demo.
        auto a = app(100001);
        Database &db = a->db.admin();
        Fixtures::addHotel(db, {42, QStringLiteral("Guest house")});
        const qlonglong manager =
            Fixtures::addManager(db, {42, QStringLiteral("anna@hotel.test"), QStringLiteral("secret")});
        // A second manager of the same property shows whether the login updates one row or all of
        // them.
        Fixtures::addManager(db, {42, QStringLiteral("other@hotel.test"), QStringLiteral("x")});
        Fixtures::addRoom(db, {42, QStringLiteral("Double")});
        db.execute(QStringLiteral("INSERT INTO hotel_smtp (hotel_id, host) VALUES (42, 'smtp.hotel.test')"));
        // Invoices 1 and 2 arrive today, 3 a day earlier, and 4 belongs to property 7. That gives
        // 2 rows for TODAY and the referrals "Booking", once for two orders, and an empty one from
        // invoice 2.
        Fixtures::addOrder(db, {.invoice = 1, .checkin = {2015, 8, 10}, .referral = QStringLiteral("Booking")});
        Fixtures::addOrder(db, {.invoice = 2, .checkin = {2015, 8, 10}});
        Fixtures::addOrder(db, {.invoice = 3, .checkin = {2015, 8, 9}, .referral = QStringLiteral("Booking")});
        Fixtures::addOrder(
            db, {.hotelId = 7, .invoice = 4, .checkin = {2015, 8, 10}, .referral = QStringLiteral("Elsewhere")});
        QSignalSpy loggedIn(&a->window->events(), &SessionEvents::loggedIn);

        typeLogin(*a, QStringLiteral("anna@hotel.test"), QStringLiteral("secret"), true);
        // Read directly before the click, so that round trips made while the program started are
        // left out.
        const qint64 tripsBefore = a->data->db().counters().roundTrips;
        clickLogin(*a);
        QCOMPARE(a->dialogs.messages, QStringList());
        QCOMPARE(m_asked, 1);
        // The manager; the login on its row with the property and its lists; the login record
        // with TODAY's list.
        QCOMPARE(a->data->db().counters().roundTrips - tripsBefore, 3);

        const LoginState &login = a->window->login();
        QCOMPARE(login.hid, QStringLiteral("42"));
        QCOMPARE(login.external_ip, kIpLine);
        QCOMPARE(login.hostname, kHostLine);
        // The blank of "Guest house" becomes an underscore; "Swap house" in the next test keeps
        // its blank.
        QCOMPARE(login.htype, QStringLiteral("Guest_house"));
        QVERIFY(login.loggedIn && !login.operatorProperty && !login.demoProperty);
        QCOMPARE(loggedIn.size(), 1);

        // The manager row notes the login; the other manager is untouched.
        const ResultSet row =
            db.query(QStringLiteral("select last_ip, last_login from manager where manager_id = %1").arg(manager));
        QCOMPARE(row.value(0, QStringLiteral("last_ip")).toString(), kIpLine);
        QCOMPARE(row.value(0, QStringLiteral("last_login")).toDateTime(), a->clock.now());
        QCOMPARE(count(*a, QStringLiteral("select count(*) from manager where last_login is not null")), 1);

        // The login record.
        const ResultSet record = db.query(QStringLiteral("select * from errors"));
        QCOMPARE(record.size(), 1);
        QCOMPARE(record.value(0, QStringLiteral("hotel_id")).toInt(), 42);
        // The address and host lines are joined by a blank and cut to 64 characters. Here 22 + 1 +
        // 35 makes 58, so nothing is lost.
        QCOMPARE(record.value(0, QStringLiteral("ip")).toString(), (kIpLine + QLatin1Char(' ') + kHostLine).left(64));
        QCOMPARE(record.value(0, QStringLiteral("user")).toString(), QStringLiteral("anna@hotel.test"));
        QCOMPARE(record.value(0, QStringLiteral("exception")).toString(), QStringLiteral("Login: anna@hotel.test"));
        QCOMPARE(record.value(0, QStringLiteral("created")).toDateTime(), a->clock.now());

        // The remembered credentials: the password in the credential store only.
        QCOMPARE(a->key->read(QStringLiteral("user")), std::optional<QString>(QStringLiteral("anna@hotel.test")));
        QCOMPARE(a->key->read(QStringLiteral("hid")), std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(a->key->read(QStringLiteral("eip")), std::optional<QString>(kIpLine));
        QCOMPARE(a->key->read(QStringLiteral("pasw")), std::nullopt);
        QCOMPARE(a->credentials.read(QStringLiteral("pasw")), std::optional<QString>(QStringLiteral("secret")));

        // The logged-in look and the loaded datasets; an empty list offers one new row.
        QCOMPARE(a->window->activePage(), int(TMainForm::OrdersPage));
        QVERIFY(!a->window->toolbarBand()->isHidden());
        TDataModule &data = *a->data;
        QCOMPARE(data.uHotel->recordCount(), 1);
        QCOMPARE(data.UniQuery20->recordCount(), 1);
        QCOMPARE(data.uSMTP->recordCount(), 1);
        QCOMPARE(data.UniQuery16->recordCount(), 2);
        QCOMPARE(data.UniQuery11->recordCount(), 1);
        // A record count of 1 can mean a loaded row or the new one offered for an empty list. The
        // state tells them apart: Insert for the new row, Browse for the loaded one.
        QCOMPARE(data.UniQuery11->state(), Dataset::State::Insert);
        QCOMPARE(data.UniQuery20->state(), Dataset::State::Browse);
        QStringList referrals = a->window->referrals().stringList();
        // Sorted because the order of the list is not what is checked.
        referrals.sort();
        QCOMPARE(referrals, (QStringList{u""_s, u"Booking"_s}));

        // TODAY ends it: today's arrivals of the property.
        QCOMPARE(a->window->fromPicker()->date(), QDate(2015, 8, 10));
        QCOMPARE(a->window->toPicker()->date(), QDate(2015, 8, 10));
        QCOMPARE(data.UniQuery1->recordCount(), 2);
    }

    // Logged in for real: the operator's property sees the channel-manager and error pages, the
    // demo property may neither upload photos nor remove managers, any other property is between.
    void whatEachPropertyMaySeeAndPress_data()
    {
        QTest::addColumn<int>("hotel");
        QTest::addColumn<bool>("operatorProperty");
        QTest::addColumn<bool>("demoProperty");
        // The operator row matches the id given to app(100001); the demo property is number 0.
        QTest::newRow("operator") << 100001 << true << false;
        QTest::newRow("demo") << 0 << false << true;
        QTest::newRow("other") << 42 << false << false;
    }
    void whatEachPropertyMaySeeAndPress()
    {
        QFETCH(int, hotel);
        QFETCH(bool, operatorProperty);
        QFETCH(bool, demoProperty);
        auto a = app(100001);
        Fixtures::addHotel(a->db.admin(), {hotel, QStringLiteral("Swap house")});
        Fixtures::addManager(a->db.admin(), {hotel, QStringLiteral("m@test"), QStringLiteral("pw")});
        // An error of property 7, which none of the rows logs in to, shows whether the Errors page
        // reaches beyond the user's own property.
        a->db.admin().execute(
            QStringLiteral("INSERT INTO errors (hotel_id, ip, user, exception) VALUES (7, 'ip', 'u', 'elsewhere')"));
        typeLogin(*a, QStringLiteral("m@test"), QStringLiteral("pw"));
        clickLogin(*a);
        QVERIFY(a->window->login().loggedIn);
        QCOMPARE(a->window->login().operatorProperty, operatorProperty);
        QCOMPARE(a->window->login().demoProperty, demoProperty);
        QCOMPARE(a->window->login().htype, QStringLiteral("Swap house"));

        a->window->findChild<FlatButton *>(QStringLiteral("cxButton54"))->click();   // "SETTINGS"
        QCOMPARE(a->window->activePage(), int(TMainForm::SettingsPage));
        auto *settings = a->window->findChild<SettingsPages *>();
        QVERIFY(settings);
        // isVisibleTo() tells whether the button would show if the page did, so the answer does
        // not depend on the window being on screen.
        for (SettingsPages::Page page : {SettingsPages::ChannelManager, SettingsPages::Errors})
            QCOMPARE(settings->sideButton(page)->isVisibleTo(settings), operatorProperty);
        for (SettingsPages::Page page : {SettingsPages::Managers, SettingsPages::Photos, SettingsPages::Smtp})
            QVERIFY(settings->sideButton(page)->isVisibleTo(settings));
        QCOMPARE(settings->managers()->removeButton()->isEnabled(), !demoProperty);
        for (FlatButton *upload : settings->photos()->uploadButtons())
            QCOMPARE(upload->isEnabled(), !demoProperty);

        if (operatorProperty) {
            // The Errors page lists every property's errors: the login record and property 7's.
            settings->sideButton(SettingsPages::Errors)->click();
            QCOMPARE(settings->currentPage(), int(SettingsPages::Errors));
            QCOMPARE(a->data->UniQuery2->recordCount(), 2);
        }
        QCOMPARE(a->dialogs.messages, QStringList());
    }

    void aLoginMatchingTwoPropertiesTakesTheFirstRow()
    {
        auto a = app();
        Database &db = a->db.admin();
        // The higher number is added first, so taking the first row and taking the lowest number
        // could give different properties.
        for (int hotel : {43, 42}) {
            Fixtures::addHotel(db, {hotel});
            Fixtures::addManager(db, {hotel, QStringLiteral("shared@test"), QStringLiteral("pw")});
        }
        // The expected property is asked from the database, because a select without an "order by"
        // promises no order; the login must pick the same row.
        const QString first =
            db.query(QStringLiteral("select * from manager where email = 'shared@test' and password = 'pw'"))
                .value(0, QStringLiteral("hotel_id"))
                .toString();
        typeLogin(*a, QStringLiteral("shared@test"), QStringLiteral("pw"));
        clickLogin(*a);
        QCOMPARE(a->window->login().hid, first);
        QCOMPARE(a->data->uHotel->text(QStringLiteral("hotel_id")), first);
        // Only that row notes the login.
        QCOMPARE(count(*a, QStringLiteral("select count(*) from manager where last_login is not null")), 1);
        // Holds only because the check above found exactly one such row.
        QCOMPARE(count(*a, QStringLiteral("select hotel_id from manager where last_login is not null")), first.toInt());
    }

    void wrongPasswordChangesNothing()
    {
        auto a = app();
        Fixtures::addHotel(a->db.admin(), {42});
        Fixtures::addManager(a->db.admin(), {42, QStringLiteral("anna@hotel.test"), QStringLiteral("secret")});
        // Remember me is ticked below and a user is already stored, so the test would notice if a
        // refused login saved the typed name or password.
        a->key->write(QStringLiteral("user"), QStringLiteral("before@test"));
        typeLogin(*a, QStringLiteral("anna@hotel.test"), QStringLiteral("secret2"), true);
        clickLogin(*a);
        QCOMPARE(a->dialogs.messages,
                 QStringList{u"Entered email or password is not correct! If you are new partner please join us"_s});
        // A refused login leaves hid at 0, which is also the demo property's number; loggedIn
        // tells the two apart.
        QCOMPARE(a->window->login().hid, QStringLiteral("0"));
        QVERIFY(!a->window->login().loggedIn);
        QCOMPARE(a->window->activePage(), int(TMainForm::LoginPage));
        QCOMPARE(count(*a, QStringLiteral("select count(*) from errors")), 0);
        QCOMPARE(count(*a, QStringLiteral("select count(*) from manager where last_login is not null")), 0);
        QCOMPARE(a->key->read(QStringLiteral("user")), std::optional<QString>(QStringLiteral("before@test")));
        QCOMPARE(a->credentials.read(QStringLiteral("pasw")), std::nullopt);
    }

    // The one manager, q@test, has a password with a quote and a single backslash, which the C++
    // source writes as two characters. The doubled spellings would match only if the typed text
    // were read as an SQL literal on its way to the comparison.
    void passwordsMatchExactly_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("quote and backslash, exact") << u"q@test"_s << u"it's \\ mine"_s << true;
        QTest::newRow("backslash doubled") << u"q@test"_s << u"it's \\\\ mine"_s << false;
        QTest::newRow("quote doubled") << u"q@test"_s << u"it''s \\ mine"_s << false;
        // These texts close a quoted string and add a condition that holds for each row. They must
        // be compared as plain values, so no manager matches.
        QTest::newRow("always-true password") << u"q@test"_s << u"' OR '1'='1"_s << false;
        QTest::newRow("always-true e-mail") << u"' OR '1'='1' -- "_s << u"x"_s << false;
        // Byte for byte: what the column's collation would take as equal is another password.
        QTest::newRow("other letter case") << u"q@test"_s << u"IT'S \\ MINE"_s << false;
        QTest::newRow("trailing blanks") << u"q@test"_s << u"it's \\ mine  "_s << false;
        QTest::newRow("accented letter") << u"q@test"_s << u"ït's \\ mine"_s << false;
    }
    void passwordsMatchExactly()
    {
        QFETCH(QString, email);
        QFETCH(QString, typed);
        QFETCH(bool, loggedIn);
        auto a = app();
        Fixtures::addHotel(a->db.admin(), {42});
        Fixtures::addManager(a->db.admin(), {42, QStringLiteral("q@test"), QStringLiteral("it's \\ mine")});
        typeLogin(*a, email, typed);
        clickLogin(*a);
        QCOMPARE(a->window->login().loggedIn, loggedIn);
        QCOMPARE(a->window->login().hid, loggedIn ? QStringLiteral("42") : QStringLiteral("0"));
    }

    void waitsGrowAfterFailedLoginsInARow_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("seconds");
        // The wait doubles from 1 second and stops at 30: six failures would give 2 to the power
        // of 5, which is 32, and are held at 30. No failure means no wait.
        const int expected[] = {0, 1, 2, 4, 8, 16, 30, 30, 30};
        for (int n = 0; n < 9; ++n)
            QTest::addRow("%d failures", n) << n << expected[n];
    }
    void waitsGrowAfterFailedLoginsInARow()
    {
        QFETCH(int, failures);
        QFETCH(int, seconds);
        QCOMPARE(LoginThrottle::waitSeconds(failures), seconds);
    }

    // After wrong credentials LOGIN is off for a second (the window keeps working), then for
    // twice as long after the next failure; neither the button nor Enter sends anything meanwhile.
    void failedLoginsMakeLoginWait()
    {
        auto a = app();
        Fixtures::addHotel(a->db.admin(), {42});
        Fixtures::addManager(a->db.admin(), {42, QStringLiteral("anna@hotel.test"), QStringLiteral("secret")});
        auto *button = a->window->findChild<FlatButton *>(QStringLiteral("LoginButton"));
        // LoginWait runs while LOGIN is off; its interval is the number of seconds from
        // LoginThrottle in milliseconds.
        auto *wait = a->window->findChild<QTimer *>(QStringLiteral("LoginWait"));
        QVERIFY(wait);
        const auto refused =
            QStringList{u"Entered email or password is not correct! If you are new partner please join us"_s};

        // Only the case of the first letter differs, which already counts as a failure.
        typeLogin(*a, QStringLiteral("anna@hotel.test"), QStringLiteral("Secret"));
        clickLogin(*a);
        QCOMPARE(a->dialogs.messages, refused);
        QVERIFY(!button->isEnabled());
        QVERIFY(wait->isActive());
        QCOMPARE(wait->interval(), 1000);
        typeLogin(*a, QStringLiteral("anna@hotel.test"), QStringLiteral("secret"));
        // The signal is emitted directly, with the right password now typed. m_asked staying at 1
        // shows that the attempt was dropped before any request went out.
        Q_EMIT a->window->passwordEdit()->returnPressed();
        QCOMPARE(m_asked, 1);
        QVERIFY(!a->window->login().loggedIn);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);

        typeLogin(*a, QStringLiteral("anna@hotel.test"), QStringLiteral("wrong"));
        clickLogin(*a);
        QCOMPARE(a->dialogs.messages.size(), 2);
        QVERIFY(!button->isEnabled());
        // The second failure in a row doubles the wait. The dropped Enter did not count: a third
        // failure would give 4000.
        QCOMPARE(wait->interval(), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 6000);

        typeLogin(*a, QStringLiteral("anna@hotel.test"), QStringLiteral("secret"));
        clickLogin(*a);
        QVERIFY(a->window->login().loggedIn);
        // Two refused attempts and the successful one each asked the service once.
        QCOMPARE(m_asked, 3);
    }

    // Without the tick the stored name and password stay as they were, but hid and eip are written
    // all the same.
    void rememberMeUntickedKeepsWhatWasStored()
    {
        auto a = app();
        Fixtures::addHotel(a->db.admin(), {42});
        Fixtures::addManager(a->db.admin(), {42, QStringLiteral("anna@hotel.test"), QStringLiteral("secret")});
        a->key->write(QStringLiteral("user"), QStringLiteral("earlier@test"));
        a->credentials.write(QStringLiteral("pasw"), QStringLiteral("earlier"));
        typeLogin(*a, QStringLiteral("anna@hotel.test"), QStringLiteral("secret"), false);
        clickLogin(*a);
        QVERIFY(a->window->login().loggedIn);
        QCOMPARE(a->key->read(QStringLiteral("user")), std::optional<QString>(QStringLiteral("earlier@test")));
        QCOMPARE(a->credentials.read(QStringLiteral("pasw")), std::optional<QString>(QStringLiteral("earlier")));
        QCOMPARE(a->key->read(QStringLiteral("hid")), std::optional<QString>(QStringLiteral("42")));
        QCOMPARE(a->key->read(QStringLiteral("eip")), std::optional<QString>(kIpLine));
    }

    void loginPageControls()
    {
        auto a = app();
        Fixtures::addHotel(a->db.admin(), {42});
        Fixtures::addManager(a->db.admin(), {42, QStringLiteral("anna@hotel.test"), QStringLiteral("secret")});
        // Mouse clicks, key presses and focus need a window that is really on screen.
        a->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(a->window.get()));
        QLineEdit *email = a->window->emailEdit();
        QLineEdit *password = a->window->passwordEdit();

        // A click empties an edit, also one that has the focus.
        QCOMPARE(email->text(), QStringLiteral("DEMO"));
        QTest::mouseClick(email, Qt::LeftButton);
        QCOMPARE(email->text(), QString());
        QTest::keyClicks(email, QStringLiteral("anna@hotel.test"));
        QTest::mouseClick(password, Qt::LeftButton);
        QCOMPARE(password->text(), QString());
        QTest::keyClicks(password, QStringLiteral("secret"));

        // Both edits are filled by now, so it is the edit receiving the key that decides.
        QTest::keyClick(email, Qt::Key_Return);   // Enter in the e-mail edit does not log in
        QCOMPARE(m_asked, 0);
        QVERIFY(!a->window->login().loggedIn);
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(a->window->login().loggedIn);

        // Emits the signal by hand instead of clicking the picture. The address is the webSite set
        // in app() followed by the join-us path.
        a->window->findChild<PictureButton *>(QStringLiteral("JoinUsLink"))->clicked();
        QCOMPARE(a->desktop.opened, QStringList{u"velmor.example/join-us/"_s});
    }

    void addressServiceFailureStopsTheLogin_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("two lines") << true << QByteArray("{\n\"ip\": \"1.2.3.4\"\n");
        QTest::newRow("unreachable") << false << QByteArray();
    }
    void addressServiceFailureStopsTheLogin()
    {
        QFETCH(bool, reachable);
        QFETCH(QByteArray, answer);
        m_answer = answer;
        auto a = app();
        // Port 1 on the local machine is taken to have no server, so the connection fails. The
        // address is changed after app() but before the click, in time for the login to use it.
        if (!reachable)
            a->config.ipInfoUrl = QStringLiteral("http://127.0.0.1:1");
        Fixtures::addHotel(a->db.admin(), {42});
        Fixtures::addManager(a->db.admin(), {42, QStringLiteral("anna@hotel.test"), QStringLiteral("secret")});
        typeLogin(*a, QStringLiteral("anna@hotel.test"), QStringLiteral("secret"), true);
        clickLogin(*a);
        QCOMPARE(a->dialogs.messages.size(), 1);
        // Empty here, not the 0 that a wrong password leaves.
        QCOMPARE(a->window->login().hid, QString());
        QCOMPARE(a->window->activePage(), int(TMainForm::LoginPage));
        QCOMPARE(count(*a, QStringLiteral("select count(*) from manager where last_login is not null")), 0);
        QVERIFY(!a->key->read(QStringLiteral("hid")));
        // The error itself is recorded, before any property is known.
        QCOMPARE(count(*a, QStringLiteral("select count(*) from errors where hotel_id is null")), 1);
    }

    void addressAnswerKeepsWholeLines_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("host");
        QTest::newRow("line feeds") << QByteArray("{\n1.2.3.4\nhost.example\n}") << u"1.2.3.4"_s << u"host.example"_s;
        QTest::newRow("carriage returns") << QByteArray("a\r\n  b \r\nc") << u"  b "_s << u"c"_s;
        QTest::newRow("three lines and a final break") << QByteArray("a\nb\nc\n") << u"b"_s << u"c"_s;
    }
    void addressAnswerKeepsWholeLines()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, ip);
        QFETCH(QString, host);
        const LoginSession::PublicAddress address = LoginSession::readAddressAnswer(answer);
        QCOMPARE(address.ip, ip);
        QCOMPARE(address.host, host);
        // Two lines with a final break are still two, so there is no host to read and an exception
        // is thrown.
        QVERIFY_THROWS_EXCEPTION(VelmorError, LoginSession::readAddressAnswer("a\nb\n"));
    }

    void withoutAnAddressServiceTheLocalNamesServe()
    {
        auto a = app(std::nullopt, false);
        Fixtures::addHotel(a->db.admin(), {42});
        Fixtures::addManager(a->db.admin(), {42, QStringLiteral("anna@hotel.test"), QStringLiteral("secret")});
        typeLogin(*a, QStringLiteral("anna@hotel.test"), QStringLiteral("secret"));
        clickLogin(*a);
        QVERIFY(a->window->login().loggedIn);
        QCOMPARE(m_asked, 0);
        QCOMPARE(a->window->login().external_ip, QStringLiteral("127.0.0.1"));
        // The expected name is taken from the machine, as it differs wherever the test runs.
        QCOMPARE(a->window->login().hostname, QHostInfo::localHostName());
        // The address and its blank take 10 of the 64 characters, so a host name longer than 54 is
        // cut in the record.
        QCOMPARE(a->db.scalar(QStringLiteral("select ip from errors")).toString(),
                 (QStringLiteral("127.0.0.1 ") + QHostInfo::localHostName()).left(64));
    }
};

QTEST_MAIN(tst_Login)
#include "tst_login.moc"
