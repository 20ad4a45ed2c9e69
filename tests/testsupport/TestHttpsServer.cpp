/*
 * Controls an HTTPS test server written in Python and reads what it saw. start() makes the
 * certificates, writes script.json, launches the server and learns its port from the first line it
 * prints. Answers travel to the server in script.json, which each setter rewrites as a whole, so
 * they can be set before or after start(). Requests and refused handshakes come back through
 * requests.jsonl, which is read again for every question, so nothing about them is cached here.
 */
#include "TestHttpsServer.h"

#include "LocalServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTcpServer>

namespace {

// The body travels as text inside JSON, so it has to be valid UTF-8; binary content belongs in
// setFile().
QJsonArray toJson(const QList<TestHttpsServer::Answer> &answers)
{
    QJsonArray array;
    for (const auto &answer : answers) {
        array.append(QJsonObject { { QStringLiteral("status"), answer.status },
            { QStringLiteral("body"), QString::fromUtf8(answer.body) },
            { QStringLiteral("drop"), answer.drop }, { QStringLiteral("delayMs"), answer.delayMs } });
    }
    return array;
}

} // namespace

// Looks in /usr/bin first, so that a python3 placed earlier in PATH, such as one of a virtual
// environment, is taken only when the system has none.
QString TestHttpsServer::pythonProgram()
{
    const QString system
        = QStandardPaths::findExecutable(QStringLiteral("python3"), { QStringLiteral("/usr/bin") });
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
}

TestHttpsServer::Options TestHttpsServer::withoutClientCertificate()
{
    Options options;
    options.requireClientCertificate = false;
    return options;
}

QString TestHttpsServer::unusedAddress()
{
    QTcpServer probe;
    // Without a port number the system picks a free one. After close() nothing listens there, so a
    // connection is refused, unless another program takes the port in the meantime.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("https://127.0.0.1:%1").arg(port);
}

TestHttpsServer::TestHttpsServer()
    : TestHttpsServer(Options())
{
}

TestHttpsServer::TestHttpsServer(Options options)
    : m_options(std::move(options))
{
}

TestHttpsServer::~TestHttpsServer()
{
    stop();
}

QString TestHttpsServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

bool TestHttpsServer::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString certs = QDir(m_dir.path()).filePath(QStringLiteral("certs"));
    QDir().mkpath(certs);
    // The certificates come before the argument list, which names their files.
    if (!m_certificates.make(certs, m_options.serverNames)) {
        m_error = m_certificates.error();
        return false;
    }
    // Written even if no setter was called, so that the file named by --script exists when the
    // server starts.
    writeScript();
    const QString python = pythonProgram();
    const QString script = QStringLiteral(KESTREL_SOURCE_DIR "/tests/testsupport/https_test_server.py");
    QStringList args { script, QStringLiteral("--cert"), m_certificates.serverCertificate(),
        QStringLiteral("--key"), m_certificates.serverKey(), QStringLiteral("--ca"),
        m_certificates.caCertificate(), QStringLiteral("--script"),
        QDir(m_dir.path()).filePath(QStringLiteral("script.json")), QStringLiteral("--log"),
        QDir(m_dir.path()).filePath(QStringLiteral("requests.jsonl")), QStringLiteral("--min-tls"),
        m_options.minTls };
    if (!m_options.maxTls.isEmpty())
        args << QStringLiteral("--max-tls") << m_options.maxTls;
    if (!m_options.requireClientCertificate)
        args << QStringLiteral("--optional-client-cert");
    if (!m_options.askClientCertificate)
        args << QStringLiteral("--no-client-cert");
    // Standard output must carry the port line alone; a Python warning mixed into it could come
    // before "PORT " and look like a failed start.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // A file, not a pipe: a pipe nobody reads would stall the server once it fills.
    const QString errors = QDir(m_dir.path()).filePath(QStringLiteral("server.err"));
    m_process.setStandardErrorFile(errors);
    m_process.start(python, args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("python3 does not start: ") + m_process.errorString();
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(15000);
    // The line may arrive in pieces, so output is collected until a newline. The short waits let
    // the loop notice early that the process has ended, without using up the 15 seconds.
    while (!out.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        out += m_process.readAllStandardOutput();
    }
    if (!out.startsWith("PORT ")) {
        // The message joins what was printed so far with the server's error file, where a Python
        // traceback would be.
        m_error = QStringLiteral("test server did not start: ") + QString::fromUtf8(out) + [&errors] {
            QFile file(errors);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }();
        stop();
        return false;
    }
    // For "PORT 45123\n" the newline is at index 10, so mid(5, 5) yields 45123. Text that is not a
    // number gives 0, and start() returns false.
    m_port = out.mid(5, out.indexOf('\n') - 5).trimmed().toInt();
    return m_port > 0;
}

void TestHttpsServer::stop()
{
    StopServerProcess(m_process, 5000);
}

// Builds the whole script from the members each time, so a setter only has to change its member
// and call this.
void TestHttpsServer::writeScript()
{
    QJsonObject bySendNo;
    for (auto it = m_bySendNo.cbegin(); it != m_bySendNo.cend(); ++it)
        bySendNo.insert(it.key(), toJson(it.value()));
    QJsonObject files;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        // The body goes to a file of its own: it may be binary.
        const QString bodyPath = QDir(m_dir.path()).filePath(QStringLiteral("file-%1").arg(++m_fileCount));
        QFile body(bodyPath);
        if (body.open(QIODevice::WriteOnly))
            body.write(it.value().body);
        // The script carries the path of the body and how to deliver it, not the bytes themselves.
        files.insert(it.key(),
            QJsonObject { { QStringLiteral("file"), bodyPath },
                { QStringLiteral("status"), it.value().status },
                { QStringLiteral("chunkBytes"), it.value().chunkBytes },
                { QStringLiteral("chunkDelayMs"), it.value().chunkDelayMs },
                { QStringLiteral("noLength"), it.value().noLength },
                { QStringLiteral("cutAfter"), it.value().cutAfter },
                { QStringLiteral("location"), it.value().location } });
    }
    const QJsonObject script { { QStringLiteral("default"), toJson(m_default) },
        { QStringLiteral("bySendNo"), bySendNo }, { QStringLiteral("files"), files },
        { QStringLiteral("jwks"), toJson(m_jwks) }, { QStringLiteral("jwksBase"), m_jwksBase } };
    // QSaveFile writes to a temporary file and puts it in place on commit(), so the server reads
    // either the old script or the new one, never half of one.
    QSaveFile file(QDir(m_dir.path()).filePath(QStringLiteral("script.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(script).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

void TestHttpsServer::setDefaultAnswers(const QList<Answer> &answers)
{
    m_default = answers;
    writeScript();
}

void TestHttpsServer::setAnswers(const QString &sendNo, const QList<Answer> &answers)
{
    // Replaces earlier answers for the same sendNo; other numbers keep theirs.
    m_bySendNo.insert(sendNo, answers);
    writeScript();
}

void TestHttpsServer::setFile(const QString &path, const File &file)
{
    m_files.insert(path, file);
    writeScript();
}

void TestHttpsServer::removeFile(const QString &path)
{
    m_files.remove(path);
    writeScript();
}

// Files set with setFile() stay, and so does the request log, so requestCount() goes on counting.
// Only jwksRequestCount() starts again from 0, because its base moves.
void TestHttpsServer::clearAnswers()
{
    m_default.clear();
    m_bySendNo.clear();
    m_jwks.clear();
    m_jwksBase = allJwksRequests();
    writeScript();
}

void TestHttpsServer::setJwksAnswers(const QList<Answer> &answers)
{
    m_jwks = answers;
    // The base is taken before the script is written, since the script contains it. With 3 GET
    // requests in the log the base is 3, and after two more jwksRequestCount() returns 2.
    m_jwksBase = allJwksRequests();
    writeScript();
}

int TestHttpsServer::allJwksRequests() const
{
    int n = 0;
    // Every GET in the log counts, whatever its path, so a file fetched by GET raises the number
    // too.
    for (const Request &r : requests())
        n += r.method == QLatin1String("GET") ? 1 : 0;
    return n;
}

int TestHttpsServer::jwksRequestCount() const
{
    return allJwksRequests() - m_jwksBase;
}

QList<QByteArray> TestHttpsServer::logLines() const
{
    QFile log(QDir(m_dir.path()).filePath(QStringLiteral("requests.jsonl")));
    // No log yet means no requests, not an error.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines;
    for (const QByteArray &line : log.readAll().split('\n')) {
        // The text after the last newline is an empty piece, which is dropped here.
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    return lines;
}

// Each log line is one JSON object, kept in log order. A line that is only half written does not
// parse, gives an empty object and is skipped for lack of an event; a later call finds it
// complete. Missing fields become 0 or empty.
QList<TestHttpsServer::Request> TestHttpsServer::requests() const
{
    QList<Request> list;
    for (const QByteArray &line : logLines()) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("event")).toString() != QLatin1String("request"))
            continue;
        Request r;
        r.number = o.value(QStringLiteral("number")).toInt();
        r.sendNoCount = o.value(QStringLiteral("sendNoCount")).toInt();
        r.method = o.value(QStringLiteral("method")).toString();
        r.version = o.value(QStringLiteral("version")).toString();
        r.path = o.value(QStringLiteral("path")).toString();
        r.contentType = o.value(QStringLiteral("contentType")).toString();
        r.clientSubject = o.value(QStringLiteral("clientSubject")).toString();
        r.tlsVersion = o.value(QStringLiteral("tlsVersion")).toString();
        r.sendNo = o.value(QStringLiteral("sendNo")).toString();
        r.body = o.value(QStringLiteral("body")).toString().toUtf8();
        for (const QJsonValue &h : o.value(QStringLiteral("headers")).toArray())
            r.headers << h.toString();
        r.answeredStatus = o.value(QStringLiteral("answeredStatus")).toInt();
        list.append(r);
    }
    return list;
}

int TestHttpsServer::requestCount() const
{
    return int(requests().size());
}

// An exact comparison, so an empty sendNo counts the requests logged without one.
int TestHttpsServer::requestCount(const QString &sendNo) const
{
    int n = 0;
    for (const Request &r : requests())
        n += r.sendNo == sendNo ? 1 : 0;
    return n;
}

// A refused handshake has its own kind of event and never shows up in requests(). A test that
// expects a refusal has to look here for the server's error text.
QStringList TestHttpsServer::refusedHandshakes() const
{
    QStringList list;
    for (const QByteArray &line : logLines()) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value(QStringLiteral("event")).toString() == QLatin1String("tls-refused"))
            list << o.value(QStringLiteral("error")).toString();
    }
    return list;
}
