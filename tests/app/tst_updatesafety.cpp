/*
 * Each update scenario is played against a local UpdateServer: a test signs a small shell script,
 * offers it, lets TSplashform::CheckAndUpdate decide, and then compares the result, the dialogs,
 * the requests received and the program's folder. Installation supplies the program to be
 * replaced, and settingsFor joins it to the server, the keys and a restart callback that merely
 * records the path. The version rules are tested directly on UpdateCheck, and the last test takes
 * the whole way through Config and runVelmor with a test database.
 */
#include "app/Startup.h"
#include "app/TMainForm.h"
#include "app/TSplashform.h"
#include "app/UpdateCheck.h"
#include "app/UpdateInstaller.h"
#include "platform/Config.h"
#include "platform/CredentialStore.h"
#include "platform/ProcessLock.h"
#include "platform/SettingsKey.h"
#include "tests/app/UpdateFixtures.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestDatabase.h"

#include <unistd.h>

using namespace Qt::StringLiterals;

// What the update check refuses before anything is replaced: a version that is not newer, a
// signature or program larger than allowed, a second installer at work, and update settings
// from a file that others may change.
class tst_UpdateSafety : public QObject
{
    Q_OBJECT

    static QByteArray readAll(const QString &path)
    {
        // A file that cannot be opened reads as empty. The expected contents are never empty, so a
        // vanished program fails the comparison like a changed one.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString &path, const QByteArray &data)
    {
        // The file is flushed and closed when f goes out of scope, so callers can read it or
        // change its permissions right after the call.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }

    // A folder holding nothing but one executable script. dir must stay the first member, because
    // the initialiser of executable already uses it.
    struct Installation
    {
        QTemporaryDir dir;
        QString executable = dir.filePath(QStringLiteral("velmor"));
        // The two programs differ in text and in length, 3031 bytes against 5029, so neither a
        // comparison of contents nor one of sizes can confuse them.
        QByteArray current = QByteArray("#!/bin/sh\necho current version\n") + QByteArray(3000, '#');
        QByteArray next = QByteArray("#!/bin/sh\necho next version\n") + QByteArray(5000, '#') + '\n';
        Installation()
        {
            writeFile(executable, current);
            QFile::setPermissions(executable, QFile::permissions(executable) | QFileDevice::ExeOwner);
        }
        // Hidden files are listed too, so a forgotten temporary file shows up even if its name
        // begins with a dot.
        QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
    };

    UpdateCheck::Settings settingsFor(const UpdateServer &server, const QString &executable)
    {
        UpdateCheck::Settings s;
        s.baseUrl = server.base();
        s.publicKey = m_keys.publicKey;
        s.executablePath = executable;
        // The version rows further down are built around this number: 1.4.1 is older, 1.4.2 is the
        // same.
        s.currentVersion = QStringLiteral("1.4.2");
        // The notice file is kept outside the installation folder, where it would otherwise appear
        // in files() and spoil the comparison.
        s.noticeFile = m_scratch.filePath(QStringLiteral("notice"));
        // Nothing is really started: the path is noted, and a refused update must leave the list
        // empty.
        s.restart = [this](const QString &exe, const QStringList &) { m_restarts << exe; };
        return s;
    }

    // One key pair serves the whole class, so whatever sign() produces fits the public key handed
    // out by settingsFor.
    MinisignKeys m_keys;
    QTemporaryDir m_scratch;
    QStringList m_restarts;

private Q_SLOTS:
    // Runs before every test function and every data row, so restarts noted by one row cannot
    // count against the next.
    void init() { m_restarts.clear(); }

    void versionsFromTheTrustedComment_data()
    {
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<QString>("version");
        // Fields are separated by tabs and may stand in any order; the version is taken from the
        // field that begins with "version:".
        QTest::newRow("after timestamp and file")
            << QByteArray("timestamp:1700000000\tfile:velmor\tversion:1.10.0") << u"1.10.0"_s;
        QTest::newRow("first field") << QByteArray("version:2.0.1\ttimestamp:1") << u"2.0.1"_s;
        QTest::newRow("minisign's own comment only")
            << QByteArray("timestamp:1700000000\tfile:velmor\thashed") << QString();
        // A space instead of a tab makes this a single field that begins with "file:", so the
        // version inside it must not be believed.
        QTest::newRow("not a field of its own") << QByteArray("file:velmor version:9.9.9") << QString();
    }
    void versionsFromTheTrustedComment()
    {
        QFETCH(QByteArray, comment);
        QFETCH(QString, version);
        QCOMPARE(UpdateCheck::versionOf(comment), version);
    }

    void newerIsNumberByNumber_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("patch") << u"1.4.3"_s << u"1.4.2"_s << true;
        // The numbers are compared from the left: 1 equals 1, then 10 is greater than 9. Compared
        // as text, "10" would come before "9" and the update would be missed.
        QTest::newRow("ten after nine") << u"1.10.0"_s << u"1.9.2"_s << true;
        QTest::newRow("same") << u"1.4.2"_s << u"1.4.2"_s << false;
        QTest::newRow("older") << u"1.4.1"_s << u"1.4.2"_s << false;
        QTest::newRow("missing number is 0") << u"1.4"_s << u"1.4.0"_s << false;
        QTest::newRow("longer and later") << u"1.4.0.1"_s << u"1.4"_s << true;
        // A candidate that is not a plain version is never newer, so it cannot be offered.
        QTest::newRow("no version") << u"1.x"_s << u"1.4.2"_s << false;
        // Usual number conversions accept a leading plus sign; here it has to make the version
        // invalid, although 2 is greater than 1.
        QTest::newRow("signed") << u"+2.0.0"_s << u"1.4.2"_s << false;
    }
    void newerIsNumberByNumber()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(UpdateCheck::isNewer(candidate, current), newer);
    }

    // Every refusal leaves the program as it is, and nothing of the program file is downloaded
    // unless the user was asked.
    void refusedBeforeAnythingIsReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");        // UpdateCheck::Result
        QTest::addColumn<QString>("message");   // empty: none
        QTest::addColumn<bool>("asked");
        // Two outcomes are possible for a refusal: start the installed program anyway, or end. In
        // this table only the two oversize cases end it.
        const int goOn = int(UpdateCheck::Result::Continue), end = int(UpdateCheck::Result::End);
        QTest::newRow("older version") << u"older"_s << goOn << u"older than this version 1.4.2"_s << false;
        QTest::newRow("same version") << u"same"_s << goOn << QString() << false;
        QTest::newRow("no version") << u"no version"_s << goOn << u"names no version"_s << false;
        QTest::newRow("oversize signature") << u"big signature"_s << end << u"larger than the limit of 4096"_s << false;
        // The only row in which the user is asked: the announced size looks harmless, and the
        // excess shows only during the download.
        QTest::newRow("oversize program") << u"big program"_s << end << u"larger than the limit"_s << true;
        QTest::newRow("no size announced") << u"no size"_s << goOn << u"does not say how large"_s << false;
    }
    void refusedBeforeAnythingIsReplaced()
    {
        QFETCH(QString, kind);
        QFETCH(int, result);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        Installation inst;
        UpdateServer server;
        server.program = inst.next;
        // The offer is valid to begin with, and each kind below spoils one thing, so a refusal can
        // be traced to that one cause.
        server.signature = m_keys.sign(inst.next);
        // The version is part of the signed comment, so the program has to be signed again for
        // each other version.
        if (kind == QLatin1String("older"))
            server.signature = m_keys.sign(inst.next, false, MinisignKeys::comment(u"1.4.1"_s));
        if (kind == QLatin1String("same"))
            server.signature = m_keys.sign(inst.next, false, MinisignKeys::comment(u"1.4.2"_s));
        if (kind == QLatin1String("no version"))
            server.signature = m_keys.sign(inst.next, false, u"timestamp:1700000000\tfile:velmor"_s);
        // The genuine signature stays at the front and 8000 line feeds follow, which takes the
        // whole past the limit of 4096 by size alone.
        if (kind == QLatin1String("big signature"))
            server.signature += QByteArray(8000, '\n');
        if (kind == QLatin1String("big program")) {
            // The server announces 5029 bytes but sends 205029. The signature covers the long file
            // and is valid, so the size has to be the reason for the refusal.
            server.announcedSize = inst.next.size();
            server.program = inst.next + QByteArray(200000, '#');
            server.signature = m_keys.sign(server.program);
        }
        if (kind == QLatin1String("no size"))
            server.announcedSize = -1;

        ScriptedDialogs dialogs;
        // The user would say yes, so whatever is refused is refused by the program and not by the
        // answer.
        dialogs.answers = {true};
        TSplashform splash;
        QCOMPARE(int(splash.CheckAndUpdate(dialogs, settingsFor(server, inst.executable))), result);
        QCOMPARE(dialogs.messages.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QVERIFY2(dialogs.messages.first().contains(message), qPrintable(dialogs.messages.first()));
        QCOMPARE(dialogs.questions.size(), asked ? 1 : 0);
        // The question and the download belong together: the program file may be requested only in
        // the row where the user was asked.
        QCOMPARE(server.requests.contains(QStringLiteral("GET /updates/velmor")), asked);
        QCOMPARE(readAll(inst.executable), inst.current);
        // Besides the unchanged contents, the folder must hold no partial download or other
        // remains.
        QCOMPARE(inst.files(), QStringList{QStringLiteral("velmor")});
        QVERIFY(m_restarts.isEmpty());
    }

    // While one installer is at work (it holds the lock on the program file), a second one
    // replaces nothing and starts as it is; once the first is done the update goes in.
    void twoInstallersAtOnce()
    {
        Installation inst;
        UpdateServer server;
        server.program = inst.next;
        server.signature = m_keys.sign(inst.next);
        ScriptedDialogs dialogs;
        dialogs.answers = {true, true};
        TSplashform splash;
        {
            // The lock lasts until the end of this block, when other is destroyed. The checks
            // inside depend on its being held, those after the block on its being free.
            ProcessLock other(inst.executable, false);
            QVERIFY(other.tryLock());
            QCOMPARE(splash.CheckAndUpdate(dialogs, settingsFor(server, inst.executable)),
                     UpdateCheck::Result::Continue);
            QCOMPARE(dialogs.messages.size(), 1);
            QVERIFY2(dialogs.messages.first().contains(QLatin1String("installing an update")),
                     qPrintable(dialogs.messages.first()));
            QVERIFY(!server.requests.contains(QStringLiteral("GET /updates/velmor")));
            QCOMPARE(readAll(inst.executable), inst.current);
            // A starting copy leaves the other installer's download alone.
            writeFile(inst.dir.filePath(QStringLiteral("velmor.x1Y2z3.tmp")), "being downloaded");
            // The temporary file could belong to the installer that holds the lock, so clearing up
            // must not touch it.
            UpdateInstaller(inst.executable).removeLeftover();
            QVERIFY(QFile::exists(inst.dir.filePath(QStringLiteral("velmor.x1Y2z3.tmp"))));
        }
        // The same call after the lock is released removes the file: nobody is downloading any
        // more, so it is a leftover.
        UpdateInstaller(inst.executable).removeLeftover();
        QCOMPARE(inst.files(), QStringList{QStringLiteral("velmor")});
        // The same splash form, server and dialogs are used again; only the lock has gone, and now
        // the new program must be in place.
        QCOMPARE(splash.CheckAndUpdate(dialogs, settingsFor(server, inst.executable)), UpdateCheck::Result::Restarted);
        QCOMPARE(readAll(inst.executable), inst.next);
        QCOMPARE(inst.files(), QStringList{QStringLiteral("velmor")});
    }

    // Update settings decide which program runs next: from a file that other users may change
    // they are left out, with a message, and the server is never asked; the rest of the file
    // still counts.
    void updateSettingsOnlyFromAPrivateFile_data()
    {
        // The kind is either the file mode in octal or a change of owner.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");   // empty: taken
        QTest::newRow("private") << u"0600"_s << QString();
        QTest::newRow("group-writable") << u"0620"_s << u"other users may change"_s;
        QTest::newRow("writable by all") << u"0602"_s << u"other users may change"_s;
        QTest::newRow("another user's") << u"other owner"_s << u"belongs to another user"_s;
    }
    void updateSettingsOnlyFromAPrivateFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        TestDatabase db;
        UpdateServer server;
        // runVelmor looks for an update of the running executable, which here is the test program
        // itself, so the server has to offer a file under that program's name.
        server.programName = UpdateInstaller(QCoreApplication::applicationFilePath()).serverFileName();
        // The announced size equals that of the running program. With the settings accepted, the
        // start must then be content with one HEAD request and ask nothing.
        server.announcedSize = QFileInfo(QCoreApplication::applicationFilePath()).size();
        QTemporaryDir dir;
        const QString conf = dir.filePath(QStringLiteral("velmor.conf"));
        const ConnectionSettings c = db.settings();
        // The file names a working database as well, so the start can succeed even when the update
        // settings are dropped. All five values are inserted in one pass, so a percent sign in one
        // of them is not taken for a placeholder.
        writeFile(
            conf,
            QStringLiteral("[database]\nsocket=%1\nuser=%2\nname=%3\n[service]\nupdate_url=%4\nupdate_public_key=%5\n")
                .arg(c.socket, c.user, c.database, server.base(), m_keys.publicKey)
                .toUtf8());
        // The mode starts at 0600 and gains one write bit at most, so each row tests a single
        // permission.
        QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (kind == QLatin1String("0620"))
            mode |= QFileDevice::WriteGroup;
        if (kind == QLatin1String("0602"))
            mode |= QFileDevice::WriteOther;
        QVERIFY(QFile::setPermissions(conf, mode));
        if (kind == QLatin1String("other owner")) {
            // Only this row needs root; without it the row is skipped and the others still count.
            if (::geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            QCOMPARE(::chown(QFile::encodeName(conf).constData(), 65534, 65534), 0);
        }

        const Config config = Config::fromArguments({u"velmor"_s, u"--config"_s, conf});
        // The address and the key are taken or dropped together, while the database settings from
        // the same file must survive in every row.
        QCOMPARE(config.updateUrl.isEmpty(), !fault.isEmpty());
        QCOMPARE(config.updatePublicKey.isEmpty(), !fault.isEmpty());
        QCOMPARE(config.database.socket, c.socket);
        QVERIFY2(config.updateSettingsIgnored.contains(fault), qPrintable(config.updateSettingsIgnored));

        ScriptedDialogs dialogs;
        MemoryCredentialStore store;
        QSettingsKey key(dir.filePath(QStringLiteral("key.ini")));
        StartupOptions options;
        options.arguments = {QStringLiteral("velmor"), QStringLiteral("--config"), conf};
        options.dialogs = &dialogs;
        options.settingsKey = &key;
        options.credentials = &store;
        bool shown = false;
        options.onShown = [&](TMainForm &) { return shown = true, false; };
        QCOMPARE(runVelmor(options), 0);
        // The window must appear in every row: ignored update settings are reported but do not
        // stop the program.
        QVERIFY(shown);
        if (fault.isEmpty()) {
            QVERIFY2(dialogs.messages.isEmpty(), qPrintable(dialogs.messages.join(QLatin1Char('\n'))));
            // The complete list is compared, so a request for the signature or the program would
            // fail here too.
            QCOMPARE(server.requests, QStringList{u"HEAD /updates/"_s + server.programName});
        } else {
            QCOMPARE(dialogs.messages.size(), 1);
            // The message must give both the reason and the path, so the user knows which file to
            // put right.
            QVERIFY2(dialogs.messages.first().contains(fault) && dialogs.messages.first().contains(conf),
                     qPrintable(dialogs.messages.first()));
            QVERIFY(server.requests.isEmpty());
        }
    }
};

// The application object created here is also what applicationFilePath() relies on in the last
// test.
QTEST_MAIN(tst_UpdateSafety)
#include "tst_updatesafety.moc"
