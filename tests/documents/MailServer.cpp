/*
 * Runs helper programs as child processes and hands their results to the tests: a Python SMTP
 * server, a relay that hides STARTTLS, openssl for short-lived certificates and an xlrd workbook
 * reader. The two long-running scripts bind to a free port and print its number as their first
 * line, which the constructor reads. From then on they append to a log in a directory of their
 * owner, and the query methods read that log. So certificates must exist before a server is
 * started with them, and a server must run before a relay is pointed at its port.
 */
#include "tests/documents/MailServer.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// Options arrive as JSON in argv[1]. Line buffering puts each event in the log as soon as it is
// complete. Text parts are logged decoded, other parts as base64 because JSON cannot carry raw
// bytes; a message that is not multipart has an empty `parts` and its body only in `raw`. Without
// accounts no login is required. With implicit TLS the socket itself gets the context; otherwise
// SMTP gets it and insists on STARTTLS. An `auth_XVELMOR` method on the handler is enough for
// aiosmtpd to offer that mechanism, which refuses every login.
const char *const kServer = R"(
import asyncio, base64, json, ssl, sys
from email import policy
from email.parser import BytesParser
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

options = json.loads(sys.argv[1])
accounts = options.get("accounts", {})
log = open(options["log"], "a", buffering=1)

def say(**event):
    log.write(json.dumps(event) + "\n")

def encrypted(server, session):
    # STARTTLS, or TLS from the first byte (implicit, as on port 465)
    return session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None

def addresses(msg, name):
    header = msg[name]
    if header is None:
        return None
    return [[a.display_name, a.addr_spec] for a in header.addresses]

class Handler:
    async def handle_DATA(self, server, session, envelope):
        msg = BytesParser(policy=policy.default).parsebytes(envelope.original_content)
        parts = []
        for part in (msg.iter_parts() if msg.is_multipart() else []):
            p = {"type": part.get_content_type(), "encoding": part.get("Content-Transfer-Encoding"),
                 "filename": part.get_filename(), "disposition": part.get_content_disposition()}
            if part.get_content_maintype() == "text":
                p["text"] = part.get_content()
            else:
                p["data"] = base64.b64encode(part.get_content()).decode()
            parts.append(p)
        say(event="mail", mail_from=envelope.mail_from, rcpt_tos=envelope.rcpt_tos,
            login=getattr(session, "velmor_login", None), tls=encrypted(server, session),
            content_type=msg.get_content_type(), subject=msg["Subject"],
            from_=addresses(msg, "From"), sender=addresses(msg, "Sender"), reply_to=addresses(msg, "Reply-To"),
            to=addresses(msg, "To"), parts=parts, defects=[str(d) for d in msg.defects],
            raw=envelope.original_content.decode("ascii", "replace"))
        return "250 OK"

def authenticator(server, session, envelope, mechanism, auth_data):
    user = auth_data.login.decode() if isinstance(auth_data, LoginPassword) else None
    ok = user is not None and accounts.get(user) == auth_data.password.decode()
    say(event="auth", mechanism=mechanism, user=user, ok=ok, tls=encrypted(server, session))
    if ok:
        session.velmor_login = [mechanism, user]
    return AuthResult(success=ok, handled=False)

class OwnMechanismHandler(Handler):
    async def auth_XVELMOR(self, server, args):
        say(event="auth", mechanism="XVELMOR", user=None, ok=False, tls=encrypted(server, server.session))
        return AuthResult(success=False, handled=False)

async def main():
    tls = None
    if options.get("cert"):
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(options["cert"], options["key"])
    implicit = bool(options.get("implicit"))
    handler = OwnMechanismHandler() if options.get("own_mechanism") else Handler()
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(handler, hostname="mail.test", authenticator=authenticator, auth_required=bool(accounts),
                     auth_require_tls=False, tls_context=None if implicit else tls,
                     require_starttls=tls is not None and not implicit,
                     auth_exclude_mechanism=options.get("exclude", [])),
        "127.0.0.1", 0, ssl=tls if implicit else None)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()

asyncio.run(main())
)";

// The replacement has as many bytes as STARTTLS, so server replies keep their length and the
// client merely sees an unknown keyword. From the client side the first word of each line is
// logged in upper case: "mail FROM:<x>" becomes "MAIL". Lines of a message body are logged the
// same way. Closing the writer passes the end of one direction on to the other side.
const char *const kStripper = R"(
import asyncio, sys
upstream = int(sys.argv[1])
log = open(sys.argv[2], "a", buffering=1)

async def pipe(reader, writer, from_client):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            if from_client:
                for line in data.split(b"\r\n"):
                    if line.strip():
                        log.write(line.split(b" ")[0].decode("ascii", "replace").upper() + "\n")
            else:
                data = data.replace(b"STARTTLS", b"XXXXXXXX")
            writer.write(data)
            await writer.drain()
    except ConnectionError:
        pass
    finally:
        writer.close()

async def handle(client_reader, client_writer):
    server_reader, server_writer = await asyncio.open_connection("127.0.0.1", upstream)
    await asyncio.gather(pipe(server_reader, client_writer, False), pipe(client_reader, server_writer, True))

async def main():
    server = await asyncio.start_server(handle, "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()

asyncio.run(main())
)";

// `formatting_info=True` is what fills `xf_list` and `format_map`, needed for each cell's number
// format. A date cell holds a serial number that depends on the book's date mode: 42226 in the
// 1900 mode gives [2015, 8, 10].
const char *const kReader = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
types = {0: "empty", 1: "text", 2: "number", 3: "date", 4: "bool", 5: "error", 6: "blank"}
rows = []
for r in range(sheet.nrows):
    row = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        xf = book.xf_list[cell.xf_index]
        item = {"type": types[cell.ctype], "value": cell.value, "format": book.format_map[xf.format_key].format_str}
        if cell.ctype == 3:
            item["date"] = list(xlrd.xldate_as_tuple(cell.value, book.datemode)[:3])
        row.append(item)
    rows.append(row)
print(json.dumps({"sheet": sheet.name, "rows": rows}))
)";

}   // namespace

MailServer::MailServer() : MailServer(Options()) { }

MailServer::MailServer(const Options &options)
{
    QJsonObject args{{QStringLiteral("accounts"), options.accounts},
                     {QStringLiteral("log"), m_dir.filePath(QStringLiteral("events.log"))}};
    // Without a certificate the script has no TLS context, so `implicit` then has no effect.
    if (!options.tlsCertificate.isEmpty()) {
        args.insert(QStringLiteral("cert"), options.tlsCertificate);
        args.insert(QStringLiteral("key"), options.tlsKey);
    }
    args.insert(QStringLiteral("implicit"), options.implicitTls);
    args.insert(QStringLiteral("own_mechanism"), options.ownMechanism);
    args.insert(QStringLiteral("exclude"), QJsonArray::fromStringList(options.withoutMechanisms));
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QLatin1String(kServer),
                     QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))});
    // The script prints the port once it is listening, so a client may connect as soon as this
    // line is read.
    if (m_process.waitForReadyRead(10000))
        port = m_process.readLine().trimmed().toInt();
    m_log.setFileName(m_dir.filePath(QStringLiteral("events.log")));
}

// The script serves forever and has to be killed; waiting lets the process end before its QProcess
// is destroyed.
MailServer::~MailServer()
{
    m_process.kill();
    m_process.waitForFinished();
}

// Hands out each event once and returns with the first batch found, so a caller expecting several
// may have to call again. An empty list means `waitMs` ran out.
QList<QJsonObject> MailServer::events(int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    QList<QJsonObject> found;
    while (true) {
        // The file stays open between calls, so its position makes `readAll` return just what was
        // appended since.
        if (m_log.isOpen() || m_log.open(QIODevice::ReadOnly))
            m_pending += m_log.readAll();
        qsizetype end;
        // Only complete lines are parsed; a half-written one waits in `m_pending` for its newline.
        while ((end = m_pending.indexOf('\n')) >= 0) {
            found << QJsonDocument::fromJson(m_pending.left(end)).object();
            m_pending.remove(0, end + 1);
        }
        // Checked after reading, so a wait of 0 still reads the log once.
        if (!found.isEmpty() || timer.elapsed() >= waitMs)
            return found;
        QThread::msleep(20);
    }
}

// Draws on the same stream as `events()`: login events read here are dropped and not seen by a
// later call.
QList<QJsonObject> MailServer::mails(int waitMs)
{
    QList<QJsonObject> found;
    for (const QJsonObject &e : events(waitMs))
        if (e.value(QStringLiteral("event")).toString() == QLatin1String("mail"))
            found << e;
    return found;
}

StartTlsStripper::StartTlsStripper(int serverPort)
{
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QLatin1String(kStripper), QString::number(serverPort),
                     m_dir.filePath(QStringLiteral("commands.log"))});
    if (m_process.waitForReadyRead(10000))
        port = m_process.readLine().trimmed().toInt();
}

StartTlsStripper::~StartTlsStripper()
{
    m_process.kill();
    m_process.waitForFinished();
}

// Rereads the whole log, so unlike `events()` every call returns all commands so far.
QStringList StartTlsStripper::commands() const
{
    QFile log(m_dir.filePath(QStringLiteral("commands.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TestCertificates::TestCertificates()
{
    // An exit code means something only after a normal exit, hence both checks.
    auto run = [this](const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    QFile ext(dir.filePath(QStringLiteral("server.ext")));
    ext.open(QIODevice::WriteOnly);
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n");
    ext.close();
    // Each step uses files of the one before, and `&&` stops at the first failure. `-nodes` leaves
    // the keys without a passphrase, so the server can load its own unattended. The paths below
    // are set either way; `ok` tells whether the files were made.
    ok = run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
              "-subj", "/CN=Velmor Test CA"})
        && run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                "/CN=127.0.0.1"})
        && run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
                "server.pem", "-days", "2", "-extfile", "server.ext"});
    ca = dir.filePath(QStringLiteral("ca.pem"));
    certificate = dir.filePath(QStringLiteral("server.pem"));
    key = dir.filePath(QStringLiteral("server.key"));
}

// On a timeout or a failed script the result has the single key `error`, whose text may be empty,
// so test for the key.
QJsonObject readWorkbook(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(kReader), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {{QStringLiteral("error"), QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
