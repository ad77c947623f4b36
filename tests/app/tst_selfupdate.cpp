/*
 * Checks the self-update from its small parts up to a whole run: splash window, size text, file
 * naming, signature verification, then CheckAndUpdate against a local UpdateServer. The update
 * tests share one pattern: an Installation provides the old program, the server offers another,
 * ScriptedDialogs answers, and the test compares the request log, the dialogs and the files left
 * on disk. The expected order is HEAD for the size, then the signature, then the question, then
 * the program itself. Restarts are only recorded in m_restarts, except in the last test, which
 * runs a real process. The key pair and the scratch folder are shared by all tests, so init()
 * resets what they leave behind.
 */
#include "app/Minisign.h"
#include "app/SizeText.h"
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "app/TSplashform.h"
#include "app/UpdateInstaller.h"
#include "platform/CredentialStore.h"
#include "platform/SettingsKey.h"
#include "platform/VelmorError.h"
#include "tests/app/UpdateFixtures.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"

#include <QLabel>
#include <QProgressBar>
#include <QTcpServer>

using namespace Qt::StringLiterals;

// The splash window, the size text, minisign signatures, and the update check against an update
// server on loopback, down to replacing and restarting a copy of a real executable.
class tst_SelfUpdate : public QObject
{
    Q_OBJECT

    static QByteArray readAll(const QString &path)
    {
        // A file that is missing or cannot be opened reads as empty, the same as an empty file.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString &path, const QByteArray &data)
    {
        // Truncating matters when the new content is shorter than the old, which would otherwise
        // keep its tail.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    // A folder with an "installed" program and a newer version to serve.
    struct Installation
    {
        // Must stay the first member: the path below is initialised from it, and members are
        // initialised in the order of declaration.
        QTemporaryDir dir;
        QString executable = dir.filePath(QStringLiteral("velmor"));
        // The two programs differ in length, 3031 bytes here and 5029 for the next one, because
        // the size is what the check compares.
        QByteArray current = QByteArray("#!/bin/sh\necho current version\n") + QByteArray(3000, '#');
        QByteArray next = QByteArray("#!/bin/sh\necho next version\n") + QByteArray(5000, '#') + '\n';
        Installation()
        {
            writeFile(executable, current);
            // The executable bit is set on the old program so that a test can tell whether the
            // updated file is still executable.
            QFile::setPermissions(executable, QFile::permissions(executable) | QFileDevice::ExeOwner);
        }
        // Hidden files are listed too, so a temporary download left under a dotted name would show
        // up.
        QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    };

    // Settings for an installed version 1.4.2. The restart hook stores the command line instead of
    // starting anything, so a successful update can be checked inside the test process.
    UpdateCheck::Settings settingsFor(const UpdateServer &server, const QString &executable, const QString &key)
    {
        UpdateCheck::Settings s;
        s.baseUrl = server.base();
        s.publicKey = key;
        s.executablePath = executable;
        s.currentVersion = QStringLiteral("1.4.2");
        s.arguments = {QStringLiteral("--config"), QStringLiteral("/tmp/some.conf")};
        // Lies outside the installation folder, so it never appears in Installation::files().
        s.noticeFile = m_scratch.filePath(QStringLiteral("notice"));
        s.restart = [this](const QString &exe, const QStringList &args) { m_restarts << (QStringList{exe} + args); };
        return s;
    }

    // One key pair for the whole run; tests that need a foreign signer create a second pair.
    MinisignKeys m_keys;
    QTemporaryDir m_scratch;
    QList<QStringList> m_restarts;

private Q_SLOTS:
    // Runs before each test function and before each data row. A notice kept from an earlier row
    // would silence a message that a later one expects.
    void init()
    {
        m_restarts.clear();
        QFile::remove(m_scratch.filePath(QStringLiteral("notice")));
    }

    void splashLooksAsSpecified()
    {
        TSplashform splash;
        QCOMPARE(splash.size(), QSize(337, 215));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        // Fully transparent until start() is called, which raises the opacity to 1.
        QCOMPARE(splash.windowOpacity(), 0.0);
        QCOMPARE(splash.findChild<QLabel *>(QStringLiteral("Image1"))->geometry(), QRect(40, 5, 248, 138));
        QCOMPARE(splash.progressBar()->geometry(), QRect(0, 145, 337, 17));
        // The panel starts at row 161, the last row of the bar (145 + 17 - 1), and reaches the
        // bottom edge: 161 + 54 = 215.
        QCOMPARE(splash.statusPanel()->geometry(), QRect(0, 161, 337, 54));
        QCOMPARE(splash.statusPanel()->text(), QStringLiteral("Loading..."));
        QCOMPARE(splash.statusPanel()->font().pixelSize(), 13);

        splash.start();
        QVERIFY(splash.isVisible());
        QCOMPARE(splash.windowOpacity(), 1.0);
        // Provisional range and position while the server is asked; a download later replaces the
        // maximum with its own byte count.
        QCOMPARE(splash.progressBar()->maximum(), 2000);
        QCOMPARE(splash.progressBar()->value(), 100);
        QCOMPARE(splash.statusPanel()->text(), QStringLiteral("Checking for updates..."));

        const QImage shot = splash.grab().toImage();
        // Saved beside the test binary so that the splash can be looked at after a run; no check
        // reads the file.
        shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/splash.png"));
        const QColor orange(246, 141, 31);
        // Points on the outermost pixels: for a size of 337 by 215 the last column is 336 and the
        // last row 214.
        for (const QPoint &frame : {QPoint(0, 0), QPoint(336, 0), QPoint(0, 150), QPoint(336, 190), QPoint(168, 214)})
            QCOMPARE(shot.pixelColor(frame), orange);
        QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::white));
        QCOMPARE(shot.pixelColor(10, 200), QColor(57, 61, 60));
        // The status text is white on the dark panel.
        bool whiteText = false;
        // Searches an area instead of testing one pixel, because where the glyphs fall depends on
        // the font. The panel colour has a lightness of only 59, so a value above 200 must come
        // from the text.
        for (int x = 100; x < 240 && !whiteText; ++x)
            for (int y = 175; y < 200 && !whiteText; ++y)
                whiteText = shot.pixelColor(x, y).lightness() > 200;
        QVERIFY(whiteText);
    }

    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << u"en_US"_s << u"0 bytes"_s;
        QTest::newRow("largest byte count") << qint64(1023) << u"en_US"_s << u"1023 bytes"_s;
        QTest::newRow("one kilobyte") << qint64(1024) << u"en_US"_s << u"1.00 Kb"_s;
        QTest::newRow("a kilobyte and a half") << qint64(1536) << u"en_US"_s << u"1.50 Kb"_s;
        // The unit is chosen by the byte count before rounding: 1048575 is still below 1048576, so
        // it stays in Kb although 1023.999 is written as 1024.00.
        QTest::newRow("largest kilobyte count, not grouped") << qint64(1048575) << u"en_US"_s << u"1024.00 Kb"_s;
        QTest::newRow("one megabyte") << qint64(1048576) << u"en_US"_s << u"1.00 Mb"_s;
        // Sizes beyond a gigabyte still count in Mb: 5368709120 / 1048576 = 5120. The locale would
        // group this as 5,120.00, and the text must not.
        QTest::newRow("five gigabytes, not grouped") << qint64(5368709120) << u"en_US"_s << u"5120.00 Mb"_s;
        QTest::newRow("comma locale, bytes") << qint64(1023) << u"lt_LT"_s << u"1023 bytes"_s;
        // The locale decides the decimal sign only; the unit names stay the same.
        QTest::newRow("comma locale, kilobytes") << qint64(1536) << u"lt_LT"_s << u"1,50 Kb"_s;
        QTest::newRow("comma locale, megabytes") << qint64(1048576) << u"lt_LT"_s << u"1,00 Mb"_s;
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // The leading :: is needed because the test method has the same name and would hide the
        // free function.
        QCOMPARE(::sizeText(bytes, QLocale(locale)), text);
    }

    void programNameFollowsTheExecutable_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"/opt/velmor/velmor"_s << u"velmor"_s;
        // Only the first letter keeps its case: VELMOR becomes Velmor.
        QTest::newRow("capital kept, rest lowered") << u"/home/u/bin/VELMOR"_s << u"Velmor"_s;
        // The name ends at the first dot, not the last, so x86_64 is dropped together with bin.
        QTest::newRow("up to the first dot") << u"/srv/Velmor.x86_64.bin"_s << u"Velmor"_s;
    }
    void programNameFollowsTheExecutable()
    {
        QFETCH(QString, executable);
        QFETCH(QString, name);
        const UpdateInstaller installer(executable);
        QCOMPARE(installer.programName(), name);
        QCOMPARE(installer.serverFileName(), name);
        // The download goes into the program's own folder, with XXXXXX as the part that is filled
        // in for each temporary file. The start-up test relies on this pattern for its leftover
        // file.
        QCOMPARE(installer.downloadTemplate(),
                 QFileInfo(executable).dir().filePath(name + QStringLiteral(".XXXXXX.tmp")));
    }

    void verifiesMinisignSignatures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");   // empty: verifies
        QTest::newRow("prehashed") << u"prehashed"_s << u""_s;
        QTest::newRow("legacy") << u"legacy"_s << u""_s;
        QTest::newRow("file changed") << u"changed"_s << u"does not match the downloaded file"_s;
        QTest::newRow("another key") << u"other key"_s << u"signed with another key"_s;
        QTest::newRow("another key under our key id") << u"forged id"_s << u"does not match the downloaded file"_s;
        QTest::newRow("trusted comment changed") << u"comment"_s << u"trusted comment"_s;
        QTest::newRow("not a signature") << u"garbage"_s << u"not a minisign signature"_s;
        QTest::newRow("cut short") << u"short"_s << u"not a minisign signature"_s;
    }
    void verifiesMinisignSignatures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        // Static, so the foreign key pair is made once and not again for each row.
        static MinisignKeys other;
        const QByteArray data = QByteArray("the program ") + QByteArray(70000, 'p');
        const Minisign::PublicKey key = Minisign::parsePublicKey(m_keys.publicKey);
        // Every row starts from a valid signature and then spoils one thing, so the expected error
        // can have only that cause.
        QByteArray signature = m_keys.sign(data, kind == QLatin1String("legacy"));
        QByteArray signed_ = data;
        // Changed after signing and without altering the length, so only the content can give it
        // away.
        if (kind == QLatin1String("changed"))
            signed_[5000] = 'q';
        if (kind == QLatin1String("other key"))
            signature = other.sign(data);
        if (kind == QLatin1String("forged id")) {
            // The second line of a minisign signature holds, in base64, two bytes of algorithm,
            // eight bytes of key id and then the signature; a public key begins with the same
            // ten-byte layout. Copying bytes 2 to 9 from our key gets a foreign signature past the
            // key id comparison, so the cryptographic check itself has to reject it.
            QList<QByteArray> lines = other.sign(data).split('\n');
            QByteArray raw = QByteArray::fromBase64(lines[1]);
            raw.replace(2, 8, QByteArray::fromBase64(m_keys.publicKey.toLatin1()).mid(2, 8));
            lines[1] = raw.toBase64();
            signature = lines.join('\n');
        }
        // The program's signature stays valid here. The trusted comment has a second signature of
        // its own, and that is the one that no longer fits.
        if (kind == QLatin1String("comment"))
            signature.replace("version:9.0.0", "version:9.0.1");
        if (kind == QLatin1String("garbage"))
            signature = "<html>404</html>";
        if (kind == QLatin1String("short"))
            signature = signature.left(signature.indexOf("trusted comment"));

        try {
            // On success the trusted comment is returned; on failure verify() throws, so a row
            // ends in exactly one of the two branches.
            const QByteArray comment = Minisign::verify(key, signed_, signature);
            QVERIFY2(error.isEmpty(), "verified although it should not");
            QCOMPARE(comment, MinisignKeys::comment(u"9.0.0"_s).toUtf8());
        } catch (const VelmorError &e) {
            QVERIFY2(!error.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(error), qPrintable(e.message()));
        }
    }

    void rejectsAPublicKeyThatIsNone()
    {
        // Three ways to be no key: empty, not base64, and valid base64 that decodes to just two
        // bytes.
        for (const QString &text : {QString(), QStringLiteral("not base64 at all!"), QStringLiteral("RWQ=")})
            QVERIFY_THROWS_EXCEPTION(VelmorError, Minisign::parsePublicKey(text));
        // The whole key file is taken as well as its base64 line.
        const Minisign::PublicKey key =
            Minisign::parsePublicKey(QStringLiteral("untrusted comment: minisign public key\n") + m_keys.publicKey);
        // An Ed25519 public key is 32 bytes, so neither the comment line nor the algorithm and key
        // id may end up in it.
        QCOMPARE(key.key.size(), 32);
    }

    // Equal sizes, both unknown, no address: no question and nothing downloaded.
    void noQuestionWithoutADifference_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("equal sizes, different content") << u"equal"_s;
        QTest::newRow("no length and no local file") << u"both unknown"_s;
        QTest::newRow("no update address") << u"no address"_s;
    }
    void noQuestionWithoutADifference()
    {
        QFETCH(QString, kind);
        Installation inst;
        UpdateServer server;
        server.program = inst.current;
        // Overwrites the first 20 bytes in place. The length stays 3031 while the content differs,
        // which shows that equal sizes alone end the check.
        server.program.replace(0, 20, QByteArray(20, 'Z'));
        server.signature = m_keys.sign(server.program);
        UpdateCheck::Settings s = settingsFor(server, inst.executable, m_keys.publicKey);
        if (kind == QLatin1String("both unknown")) {
            // No length is announced, and the path points into a folder that does not exist, so
            // neither side has a size. The file name is still velmor, which keeps the requested
            // address the same.
            server.announcedSize = -1;
            s.executablePath = inst.dir.filePath(QStringLiteral("gone/velmor"));
        }
        if (kind == QLatin1String("no address"))
            s.baseUrl.clear();

        ScriptedDialogs dialogs;
        TSplashform splash;
        QCOMPARE(splash.CheckAndUpdate(dialogs, s), UpdateCheck::Result::Continue);
        QVERIFY(dialogs.questions.isEmpty());
        QVERIFY(dialogs.messages.isEmpty());
        // Without an address the server is not contacted at all; otherwise the HEAD request is
        // enough to decide.
        QCOMPARE(server.requests,
                 kind == QLatin1String("no address") ? QStringList()
                                                     : QStringList{QStringLiteral("HEAD /updates/velmor")});
        QCOMPARE(readAll(inst.executable), inst.current);
    }

    void answeringNoStartsAsUsual()
    {
        Installation inst;
        UpdateServer server;
        server.program = inst.next;
        server.signature = m_keys.sign(inst.next);
        TSplashform splash;
        // Started here because the test compares the splash's visibility during the question with
        // that afterwards, which means little for a window never shown.
        splash.start();
        // The always-on-top splash must not cover the question.
        struct Watching final : Dialogs
        {
            // Wraps the scripted dialogs: message() and ask() first note whether the splash is
            // visible at that moment and then pass the call on, so the recorded questions stay in
            // the inner object.
            ScriptedDialogs &inner;
            QWidget &splash;
            QList<bool> splashShown;
            Watching(ScriptedDialogs &d, QWidget &s) : inner(d), splash(s) { }
            void message(const QString &t, Icon i) override { splashShown << splash.isVisible(), inner.message(t, i); }
            bool ask(const QString &t, Icon i) override { return splashShown << splash.isVisible(), inner.ask(t, i); }
            QString openFile(const QString &t, const QString &f) override { return inner.openFile(t, f); }
            QString saveFile(const QString &t, const QString &f, const QString &n) override
            {
                return inner.saveFile(t, f, n);
            }
        };
        ScriptedDialogs dialogs;
        dialogs.answers = {false};
        Watching watching(dialogs, splash);
        QCOMPARE(splash.CheckAndUpdate(watching, settingsFor(server, inst.executable, m_keys.publicKey)),
                 UpdateCheck::Result::Continue);
        // One entry, false: the splash was hidden while the single question was open. The next
        // check shows that it comes back after the answer.
        QCOMPARE(watching.splashShown, QList<bool>{false});
        QVERIFY(splash.isVisible());
        QCOMPARE(dialogs.questions, QStringList{QStringLiteral("New version found. Do you want to update?")});
        QCOMPARE(dialogs.icons, QList<Dialogs::Icon>{Dialogs::Icon::Information});
        QCOMPARE(splash.statusPanel()->text(), QStringLiteral("Update found!"));
        // Only the signature, which names the version offered, came before the question.
        QCOMPARE(server.requests,
                 (QStringList{QStringLiteral("HEAD /updates/velmor"), QStringLiteral("GET /updates/velmor.minisig")}));
        QCOMPARE(readAll(inst.executable), inst.current);
        // Declining leaves no partial download behind.
        QCOMPARE(inst.files(), QStringList{QStringLiteral("velmor")});
        // The next start asks again.
        dialogs.answers = {false};
        QCOMPARE(splash.CheckAndUpdate(dialogs, settingsFor(server, inst.executable, m_keys.publicKey)),
                 UpdateCheck::Result::Continue);
        QCOMPARE(dialogs.questions.size(), 2);
    }

    void signedUpdateReplacesTheProgram()
    {
        Installation inst;
        UpdateServer server;
        server.program = inst.next;
        server.signature = m_keys.sign(inst.next);
        ScriptedDialogs dialogs;
        dialogs.answers = {true};
        TSplashform splash;
        splash.start();
        QStringList statuses;
        QList<int> positions;
        // The status text is sampled at the moment the bar moves, since a text shown during the
        // download may be gone by the time the call returns.
        connect(splash.progressBar(), &QProgressBar::valueChanged, this, [&](int v) {
            positions << v;
            statuses << splash.statusPanel()->text();
        });
        QCOMPARE(splash.CheckAndUpdate(dialogs, settingsFor(server, inst.executable, m_keys.publicKey)),
                 UpdateCheck::Result::Restarted);
        QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join(QLatin1Char('\n'))));
        // The program is fetched last, after both the signature and the user's consent.
        QCOMPARE(server.requests,
                 (QStringList{QStringLiteral("HEAD /updates/velmor"), QStringLiteral("GET /updates/velmor.minisig"),
                              QStringLiteral("GET /updates/velmor")}));
        QCOMPARE(readAll(inst.executable), inst.next);
        // The replacement has to take over the permission to execute, or the restart could not run
        // it.
        QVERIFY(QFileInfo(inst.executable).isExecutable());
        QCOMPARE(inst.files(), QStringList{QStringLiteral("velmor")});
        // The restart uses the same path followed by the original arguments in their order, so the
        // new version runs with the same configuration.
        QCOMPARE(m_restarts,
                 (QList<QStringList>{{inst.executable, QStringLiteral("--config"), QStringLiteral("/tmp/some.conf")}}));
        // The bar counts the bytes of the download and ends full.
        QCOMPARE(splash.progressBar()->maximum(), int(inst.next.size()));
        QCOMPARE(splash.progressBar()->value(), splash.progressBar()->maximum());
        // At least one movement of the bar must have happened while the text named the full size,
        // 5029 bytes.
        QVERIFY(statuses.contains(QStringLiteral("Downloading: ") + ::sizeText(inst.next.size())));
    }

    void refusedUpdateLeavesTheProgramAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("bad signature") << u"bad"_s << u"does not match the downloaded file"_s;
        QTest::newRow("wrong key") << u"wrong key"_s << u"signed with another key"_s;
        QTest::newRow("truncated file") << u"truncated"_s << u"does not match the downloaded file"_s;
        QTest::newRow("missing signature") << u"missing"_s << u"velmor.minisig could not be downloaded"_s;
        QTest::newRow("signature not minisign") << u"html"_s << u"not a minisign signature"_s;
    }
    void refusedUpdateLeavesTheProgramAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        static MinisignKeys other;
        Installation inst;
        UpdateServer server;
        server.program = inst.next;
        server.signature = m_keys.sign(inst.next);
        // Made with the right key but over the old program, so the key id matches and only the
        // content check can fail.
        if (kind == QLatin1String("bad"))
            server.signature = m_keys.sign(inst.current);
        if (kind == QLatin1String("wrong key"))
            server.signature = other.sign(inst.next);
        if (kind == QLatin1String("truncated")) {
            // Half the file is served, 2514 of 5029 bytes, while the full length is announced. The
            // signature covers the whole file, so the half does not verify.
            server.program = inst.next.left(inst.next.size() / 2);
            server.announcedSize = inst.next.size();
        }
        // An empty signature makes the server act as if the .minisig file were absent, which is
        // why the expected text speaks of the download and not of the content.
        if (kind == QLatin1String("missing"))
            server.signature.clear();
        if (kind == QLatin1String("html"))
            server.signature = "<html><body>Moved</body></html>";
        ScriptedDialogs dialogs;
        // The scripted user agrees, so a refusal cannot be mistaken for a declined update.
        dialogs.answers = {true};
        TSplashform splash;
        // A failed update ends the program, unlike a declined one, which lets it start as usual.
        QCOMPARE(splash.CheckAndUpdate(dialogs, settingsFor(server, inst.executable, m_keys.publicKey)),
                 UpdateCheck::Result::End);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().contains(error), qPrintable(dialogs.messages.first()));
        QCOMPARE(dialogs.icons.last(), Dialogs::Icon::Critical);
        QCOMPARE(readAll(inst.executable), inst.current);
        // Covers the temporary file as well: it must be removed on the failure path too.
        QCOMPARE(inst.files(), QStringList{QStringLiteral("velmor")});
        QVERIFY(m_restarts.isEmpty());
    }

    void unreachableServerEndsTheProgram_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::newRow("nobody listening") << false;
        QTest::newRow("error status") << true;
    }
    void unreachableServerEndsTheProgram()
    {
        QFETCH(bool, serverUp);
        Installation inst;
        UpdateServer server;
        // Used by the row with the server up, where the HEAD request is answered with an error.
        // The other row never reaches this server.
        server.failHead = true;
        UpdateCheck::Settings s = settingsFor(server, inst.executable, m_keys.publicKey);
        if (!serverUp) {
            // Port 0 lets the system pick a free port. The listener closes at the end of the
            // block, so a connection to that number finds nobody.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            s.baseUrl = QStringLiteral("http://127.0.0.1:%1/updates/").arg(closed.serverPort());
        }   // the port is free again from here
        ScriptedDialogs dialogs;
        TSplashform splash;
        QCOMPARE(splash.CheckAndUpdate(dialogs, s), UpdateCheck::Result::End);
        // A refused connection and an error status give the user the same text.
        QCOMPARE(dialogs.messages,
                 QStringList{QStringLiteral("No Internet provided! Application is unable to connect to server!")});
        QVERIFY(dialogs.questions.isEmpty());
        QCOMPARE(readAll(inst.executable), inst.current);
    }

    // A program in a folder the package manager owns is not replaced; the user hears once per
    // published version that the package manager updates it.
    void packageManagedProgramIsLeftToThePackageManager()
    {
        // The folder of the path decides: /usr/bin counts as managed, a temporary folder does not.
        QVERIFY(UpdateInstaller(QStringLiteral("/usr/bin/velmor")).packageManaged());
        QVERIFY(!UpdateInstaller(m_scratch.filePath(QStringLiteral("velmor"))).packageManaged());

        Installation inst;
        UpdateServer server;
        server.program = inst.next;
        server.signature = m_keys.sign(inst.next);
        const UpdateCheck::Settings s = settingsFor(server, QStringLiteral("/usr/bin/velmor"), m_keys.publicKey);
        ScriptedDialogs dialogs;
        TSplashform splash;
        // Both starts use the same settings, including the notice file, so the second one has to
        // find the version already announced and stay silent.
        for (int start = 0; start < 2; ++start)
            QCOMPARE(splash.CheckAndUpdate(dialogs, s), UpdateCheck::Result::Continue);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().contains(QLatin1String("package manager")),
                 qPrintable(dialogs.messages.first()));
        QVERIFY(dialogs.questions.isEmpty());
        // Another version published: said again.
        server.program += "more";
        // Only the program grew, by four bytes; the signature is still the old one. That is enough
        // to count as another published version.
        QCOMPARE(splash.CheckAndUpdate(dialogs, s), UpdateCheck::Result::Continue);
        QCOMPARE(dialogs.messages.size(), 2);
        // The program itself was not downloaded in any of the three starts.
        QVERIFY(!server.requests.contains(QStringLiteral("GET /updates/velmor")));
    }

    void noValidKeyMeansNoDownload()
    {
        Installation inst;
        UpdateServer server;
        server.program = inst.next;
        ScriptedDialogs dialogs;
        dialogs.answers = {true};
        TSplashform splash;
        // With an empty key nothing could be verified, so the update is dropped and the program
        // still starts. The message names the setting to fill in, and the signature is not even
        // requested.
        QCOMPARE(splash.CheckAndUpdate(dialogs, settingsFor(server, inst.executable, QString())),
                 UpdateCheck::Result::Continue);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().contains(QLatin1String("update_public_key")),
                 qPrintable(dialogs.messages.first()));
        QVERIFY(dialogs.questions.isEmpty());
        QCOMPARE(server.requests, QStringList{QStringLiteral("HEAD /updates/velmor")});
        QCOMPARE(readAll(inst.executable), inst.current);
    }

    // The start-up sequence around the check: the splash shows while the server is asked, the
    // running program's own file is compared wherever the program was started from, a leftover
    // download is removed, and the splash is gone once the main window is up.
    void startUpChecksWithTheSplashShowing()
    {
        TestDatabase db;
        UpdateServer server;
        // The test binary plays the installed program. The server uses its derived name and
        // announces its exact size, so the check finds no difference and asks nothing.
        server.programName = UpdateInstaller(QCoreApplication::applicationFilePath()).serverFileName();
        server.announcedSize = QFileInfo(QCoreApplication::applicationFilePath()).size();
        QStringList seen;
        // Called while the HEAD request is being served, the one moment when the splash can be
        // observed from outside as it waits. Looking through the top-level widgets is needed
        // because the start-up code owns the splash.
        server.onHead = [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *splash = qobject_cast<TSplashform *>(w))
                    seen << QStringLiteral("%1 %2 %3/%4 %5")
                                .arg(splash->isVisible())
                                .arg(splash->windowOpacity())
                                .arg(splash->progressBar()->value())
                                .arg(splash->progressBar()->maximum())
                                .arg(splash->statusPanel()->text());
            }
        };
        const UpdateInstaller self(QCoreApplication::applicationFilePath());
        // Follows the download template, with six characters in place of XXXXXX, so that start-up
        // recognises the file as an old download.
        const QString leftover = QFileInfo(self.executablePath()).dir().filePath(self.programName() + u".a1B2c3.tmp"_s);
        writeFile(leftover, "left from an interrupted update");

        QTemporaryDir elsewhere;
        const QString previous = QDir::currentPath();
        // The working directory is moved away from the binary, so a program path resolved against
        // the current directory would miss the file to compare.
        QDir::setCurrent(elsewhere.path());
        const QString conf = elsewhere.filePath(QStringLiteral("velmor.conf"));
        const ConnectionSettings c = db.settings();
        writeFile(
            conf,
            QStringLiteral("[database]\nsocket=%1\nuser=%2\nname=%3\n[service]\nupdate_url=%4\nupdate_public_key=%5\n")
                .arg(c.socket, c.user, c.database, server.base(), m_keys.publicKey)
                .toUtf8());
        QFile::setPermissions(conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        ScriptedDialogs dialogs;
        MemoryCredentialStore store;
        QSettingsKey key(elsewhere.filePath(QStringLiteral("key.ini")));
        // -1 means that the main window was never shown; from 0 upwards it is the number of splash
        // windows still existing at that moment.
        int splashesAtShow = -1;
        StartupOptions options;
        options.arguments = {QStringLiteral("velmor"), QStringLiteral("--config"), conf};
        // The options hold plain pointers to these local objects, which therefore have to outlive
        // both calls of runVelmor().
        options.dialogs = &dialogs;
        options.settingsKey = &key;
        options.credentials = &store;
        options.onShown = [&](TMainForm &) {
            splashesAtShow = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                splashesAtShow += qobject_cast<TSplashform *>(w) != nullptr;
            return false;
        };
        const int code = runVelmor(options);
        // Restored before the checks, since a failing one returns from the test at once and would
        // leave later tests in a deleted folder.
        QDir::setCurrent(previous);
        QCOMPARE(code, 0);
        // One entry means one HEAD request with one splash: visible, opaque, at 100 of 2000, with
        // the checking text.
        QCOMPARE(seen, QStringList{QStringLiteral("1 1 100/2000 Checking for updates...")});
        QVERIFY2(dialogs.questions.isEmpty() && dialogs.messages.isEmpty(),
                 qPrintable(dialogs.messages.join(QLatin1Char('\n'))));
        QCOMPARE(splashesAtShow, 0);
        QVERIFY(!QFile::exists(leftover));

        // The server down: the message, and the program ends before its main window.
        server.failHead = true;
        // Set back to -1, because the first run left 0 and the check must show that the callback
        // did not run this time.
        splashesAtShow = -1;
        QCOMPARE(runVelmor(options), 1);
        QCOMPARE(splashesAtShow, -1);
        QCOMPARE(dialogs.messages,
                 QStringList{QStringLiteral("No Internet provided! Application is unable to connect to server!")});
    }

    // The whole update in a real process: a copy of a small program in a temporary folder finds
    // the signed new version, replaces itself with it and starts it with its own arguments.
    void updateReplacesAndRestartsARealProgram()
    {
        Installation inst;
        // QFile::copy() does not overwrite, so the script made by Installation has to go before
        // the real binary takes its place.
        QFile::remove(inst.executable);
        QVERIFY(QFile::copy(QStringLiteral(VELMOR_PROBE), inst.executable));
        const QByteArray probe = readAll(inst.executable);
        // When started, this new version writes its own path and its arguments, one per line, to a
        // file named restarted beside itself. That file is the proof of the restart.
        const QByteArray next = "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$(dirname \"$0\")/restarted\"\n";
        UpdateServer server;
        server.program = next;
        server.signature = m_keys.sign(next);
        const QString conf = inst.dir.filePath(QStringLiteral("velmor.conf"));
        writeFile(conf,
                  QStringLiteral("[service]\nupdate_url=%1\nupdate_public_key=%2\n")
                      .arg(server.base(), m_keys.publicKey)
                      .toUtf8());

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The probe runs in another process, out of reach of ScriptedDialogs, so its answer is
        // handed over in the environment.
        env.insert(QStringLiteral("VELMOR_PROBE_ANSWERS"), QStringLiteral("yes"));
        // The runtime and data folders point to the scratch folder, which keeps the run apart from
        // the files of the user who starts the tests.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_scratch.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_scratch.path());
        program.setProcessEnvironment(env);
        program.start(inst.executable, {QStringLiteral("--config"), conf, QStringLiteral("--no-keyring")});
        QVERIFY(program.waitForStarted());
        // The test's own event loop serves the update server meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 60000);
        const QByteArray output = program.readAllStandardOutput();
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 output + program.readAllStandardError());
        QVERIFY(output.contains("question: New version found. Do you want to update?"));
        QCOMPARE(readAll(inst.executable), next);
        QVERIFY(QFileInfo(inst.executable).isExecutable());
        // Four lines are expected: the program path, --config, the configuration path and
        // --no-keyring, the last one also ending in a newline.
        QCOMPARE(readAll(inst.dir.filePath(QStringLiteral("restarted"))),
                 (QStringList{inst.executable, QStringLiteral("--config"), conf, QStringLiteral("--no-keyring")}.join(
                      QLatin1Char('\n'))
                  + QLatin1Char('\n'))
                     .toUtf8());
        // Only temporary names are looked for, since the folder now rightly holds the
        // configuration and the restarted file as well.
        QCOMPARE(QDir(inst.dir.path()).entryList({u"*.tmp"_s}, QDir::Files | QDir::Hidden), QStringList());
        // Guards the comparison above: had the two programs been equal, it would have passed
        // without any replacement.
        QVERIFY(probe != next);
    }
};

QTEST_MAIN(tst_SelfUpdate)
#include "tst_selfupdate.moc"
