#pragma once

#include <QDir>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// A key pair made by Debian's minisign, and signatures made with it.
class MinisignKeys
{
public:
    MinisignKeys()
    {
        run({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"), path("key.pub"), QStringLiteral("-s"),
             path("key.sec")});
        QFile pub(path("key.pub"));
        if (pub.open(QIODevice::ReadOnly))
            publicKey = QString::fromLatin1(pub.readAll().split('\n').value(1).trimmed());
    }

    // The trusted comment of a published version, as the README's recipe makes it.
    static QString comment(const QString &version)
    {
        return QStringLiteral("timestamp:1700000000\tfile:velmor\tversion:") + version;
    }

    // The .minisig text over `data`; `legacy` signs the file itself instead of its hash.
    QByteArray sign(const QByteArray &data, bool legacy = false, const QString &trustedComment = comment(u"9.0.0"_s))
    {
        const QString file = path("data");
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(data);
        f.close();
        QStringList args{QStringLiteral("-S"), QStringLiteral("-s"), path("key.sec"),      QStringLiteral("-m"), file,
                         QStringLiteral("-x"), path("data.minisig"), QStringLiteral("-t"), trustedComment};
        if (legacy)
            args << QStringLiteral("-l");
        run(args);
        QFile sig(path("data.minisig"));
        return sig.open(QIODevice::ReadOnly) ? sig.readAll() : QByteArray();
    }

    QString publicKey;   // the base64 line

private:
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    static void run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("minisign"), args);
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            qFatal("minisign %s failed: %s", qPrintable(args.join(QLatin1Char(' '))),
                   p.readAllStandardError().constData());
    }
    QTemporaryDir m_dir;
};

// The update server on loopback: the program file under /updates/<name>, its signature under
// /updates/<name>.minisig. Records every request as "METHOD /path".
class UpdateServer
{
public:
    UpdateServer()
    {
        m_server.route(QStringLiteral("/updates/<arg>"),
                       [this](const QString &name, const QHttpServerRequest &request,
                              QHttpServerResponder &&responder) { answer(name, request, std::move(responder)); });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/updates/").arg(m_port); }

    QString programName = QStringLiteral("velmor");
    QByteArray program;          // what GET serves
    QByteArray signature;        // empty: no .minisig (404)
    qint64 announcedSize = -2;   // the HEAD's length; -2: the program's size, -1: no length at all
    bool failHead = false;       // HEAD answers 500
    std::function<void()> onHead;
    QStringList requests;

private:
    void answer(const QString &name, const QHttpServerRequest &request, QHttpServerResponder &&responder)
    {
        const bool head = request.method() == QHttpServerRequest::Method::Head;
        requests << (head ? QStringLiteral("HEAD ") : QStringLiteral("GET ")) + request.url().path();
        using Status = QHttpServerResponder::StatusCode;
        if (head && onHead)
            onHead();
        if (name == programName + QStringLiteral(".minisig")) {
            if (signature.isEmpty())
                responder.write(Status::NotFound);
            else
                responder.write(signature, "text/plain");
            return;
        }
        if (name != programName)
            return responder.write(Status::NotFound);
        if (head && failHead)
            return responder.write(Status::InternalServerError);
        if (head) {
            // Written by hand: the responder would send a body, and always a Content-Length.
            const qint64 size = announcedSize == -2 ? program.size() : announcedSize;
            QByteArray answer = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
            if (size >= 0)
                answer += "Content-Length: " + QByteArray::number(size) + "\r\n";
            QTcpSocket *socket = responder.socket();
            socket->write(answer + "\r\n");
            socket->disconnectFromHost();
            return;
        }
        responder.write(program, "application/octet-stream");
    }

    QHttpServer m_server;
    quint16 m_port = 0;
};
