/*
 * Runs cupsd as a child process and reads back what its test queue printed. start() picks a port,
 * writes the configuration, the queue and the backend script into the temporary folder, launches
 * cupsd and waits for the port to answer. For each job cupsd runs the backend, which leaves an
 * options file and a document in the out folder. That folder is the only link back: jobs() and
 * waitForJobs() look at its files and never ask cupsd.
 */
#include "TestCupsServer.h"

#include "LocalServerProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The backend: without arguments it names its device; with them it keeps the job (argument 6 or
// stdin) and its options (argument 5) in the folder of its device URI, the document last and whole.
const QByteArray kBackend = QByteArrayLiteral(R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct kestreltest "Unknown" "Kestrel test"'; exit 0; fi
out="${DEVICE_URI#kestreltest:}"
printf '%s\n' "$5" > "$out/job-$1.options"
if [ $# -ge 6 ]; then cat "$6" > "$out/job-$1.part"; else cat > "$out/job-$1.part"; fi
mv "$out/job-$1.part" "$out/job-$1.pdf"
exit 0
)");

// The steps run in order and stop at the first failure, and a write shorter than the content
// counts as one. Permissions come last, on the file just written, so the umask of the test process
// does not decide them.
bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
        && file.setPermissions(permissions);
}

// These are 0644 for plain files and, with the execute bits added below, 0755 for folders and the
// backend.
const QFile::Permissions kReadable
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions kOpen = kReadable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

} // namespace

TestCupsServer::TestCupsServer() = default;

TestCupsServer::~TestCupsServer()
{
    // The destructor's body runs before the members go, so the server is stopped while the folder
    // it works in still exists.
    stop();
}

bool TestCupsServer::writeFiles()
{
    // cupsd refuses to run as root: as root its jobs run as nobody, who must reach the folders.
    const bool root = ::geteuid() == 0;
    // Both lookups return null when the id has no entry, as can happen in a container that runs
    // under a bare number. The configuration needs names, so that case ends here.
    const passwd *user = ::getpwuid(::geteuid());
    const group *userGroup = ::getgrgid(::getegid());
    if (!user || !userGroup) {
        m_error = QStringLiteral("no user or group name");
        return false;
    }
    // Without root all three names are those of the test process itself. With root only the jobs
    // change identity; the system group stays root.
    const QString userName = root ? QStringLiteral("nobody") : QString::fromLocal8Bit(user->pw_name);
    const QString groupName = root ? QStringLiteral("nogroup") : QString::fromLocal8Bit(userGroup->gr_name);
    const QString systemGroup = root ? QStringLiteral("root") : groupName;

    // mkpath() also makes the parents, so serverbin/backend gives serverbin too.
    QDir dir(m_dir.path());
    for (const QString &sub : { QStringLiteral("conf"), QStringLiteral("serverbin/backend"),
             QStringLiteral("spool"), QStringLiteral("cache"), QStringLiteral("state"), QStringLiteral("tmp"),
             QStringLiteral("log"), QStringLiteral("out") }) {
        if (!dir.mkpath(sub)) {
            m_error = QStringLiteral("cannot make %1").arg(sub);
            return false;
        }
    }
    // This is 0777, for the two folders a job may have to write in. The folder of QTemporaryDir
    // starts out open to its owner only, so each level down to the backend needs opening as well,
    // or another user could not pass through.
    const QFile::Permissions everyone = kOpen | QFile::WriteGroup | QFile::WriteOther;
    QFile::setPermissions(m_dir.path(), kOpen);
    QFile::setPermissions(path(QStringLiteral("serverbin")), kOpen);
    QFile::setPermissions(path(QStringLiteral("serverbin/backend")), kOpen);
    QFile::setPermissions(path(QStringLiteral("out")), everyone);
    QFile::setPermissions(path(QStringLiteral("tmp")), everyone);
    // cupsd runs its backends through the system's helper.
    if (!QFile::link(QStringLiteral("/usr/lib/cups/daemon"), path(QStringLiteral("serverbin/daemon")))) {
        m_error = QStringLiteral("cannot link the CUPS helpers");
        return false;
    }

    // The four values go in with one arg() call, which fills every %1 and does not look for place
    // marks inside the inserted text. With the folder /tmp/x, "%1/conf" becomes /tmp/x/conf.
    const QString filesConf = QStringLiteral(
        "ServerRoot %1/conf\nServerBin %1/serverbin\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir "
        "%1/state\n"
        "TempDir %1/tmp\nDataDir /usr/share/cups\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
        "PageLog %1/log/page_log\nPrintcap %1/printcap\nUser %2\nGroup %3\nSystemGroup %4\nFileDevice No\n")
                                  .arg(m_dir.path(), userName, groupName, systemGroup);
    // The port in Listen is the one server() reports, so m_port must be set before this text is
    // made.
    const QString cupsdConf = QStringLiteral(
        "Listen 127.0.0.1:%1\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
        "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
        "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n")
                                  .arg(m_port);
    // The scheme of DeviceURI is the file name of the backend in serverbin/backend, and the script
    // strips it to find its folder: kestreltest:/tmp/x/out gives /tmp/x/out. With abort-job a
    // failed job is dropped and the queue goes on.
    const QString printersConf = QStringLiteral(
        "<DefaultPrinter %1>\nInfo Kestrel test\nDeviceURI kestreltest:%2/out\nState Idle\nStateTime 0\n"
        "Accepting Yes\nShared No\nJobSheets none none\nOpPolicy default\nErrorPolicy "
        "abort-job\n</DefaultPrinter>\n")
                                     .arg(queueName(), m_dir.path());
    if (!writeFile(path(QStringLiteral("conf/cups-files.conf")), filesConf.toUtf8(), kReadable)
        || !writeFile(path(QStringLiteral("conf/cupsd.conf")), cupsdConf.toUtf8(), kReadable)
        || !writeFile(path(QStringLiteral("conf/printers.conf")), printersConf.toUtf8(),
            QFile::ReadOwner | QFile::WriteOwner)
        || !writeFile(path(QStringLiteral("serverbin/backend/kestreltest")), kBackend, kOpen)) {
        m_error = QStringLiteral("cannot write the server's files");
        return false;
    }
    return true;
}

bool TestCupsServer::start()
{
    // A call while cupsd runs changes nothing, so the port and the delivered jobs stay as they
    // are.
    if (isRunning())
        return true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // The port comes first because writeFiles() puts it into cupsd.conf.
    m_port = FreeLocalPort();
    if (m_port == 0 || !writeFiles())
        return false;
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground. Otherwise it would detach, and m_server would follow
    // a process that has already ended.
    m_server.start(QStringLiteral("/usr/sbin/cupsd"),
        { QStringLiteral("-f"), QStringLiteral("-c"), path(QStringLiteral("conf/cupsd.conf")),
            QStringLiteral("-s"), path(QStringLiteral("conf/cups-files.conf")) });
    if (!m_server.waitForStarted(10000)) {
        m_error = m_server.errorString();
        return false;
    }
    // waitForStarted() only shows that the program was launched; clients can connect once the port
    // answers.
    if (WaitUntilListening(m_server, m_port, 15000))
        return true;
    // The reason is gathered before stop(): first the output of the process, then the last 2000
    // bytes of its error log.
    m_error = QString::fromLocal8Bit(m_server.readAll());
    QFile log(path(QStringLiteral("log/error_log")));
    if (log.open(QIODevice::ReadOnly))
        m_error += QString::fromLocal8Bit(log.readAll().right(2000));
    stop();
    if (m_error.isEmpty())
        m_error = QStringLiteral("cupsd did not listen");
    return false;
}

void TestCupsServer::stop()
{
    StopServerProcess(m_server, 10000);
}

bool TestCupsServer::isRunning() const
{
    // A process that is still starting does not count as running.
    return m_server.state() == QProcess::Running;
}

// Reads the folder anew on every call. The backend writes the options first and renames the
// document last, so a name ending in .pdf means that both files are complete.
QList<TestCupsServer::Job> TestCupsServer::jobs() const
{
    QList<Job> jobs;
    QDir out(path(QStringLiteral("out")));
    QStringList names = out.entryList({ QStringLiteral("job-*.pdf") }, QDir::Files);
    // Sorts by job number, since text order would put job-10 before job-9. From "job-10.pdf" the
    // first section() leaves "10.pdf" and the second "10".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char('-'), 1).section(QLatin1Char('.'), 0, 0).toInt()
            < b.section(QLatin1Char('-'), 1).section(QLatin1Char('.'), 0, 0).toInt();
    });
    for (const QString &name : names) {
        Job job;
        QFile document(out.filePath(name));
        if (document.open(QIODevice::ReadOnly))
            job.document = document.readAll();
        // replace() changes the string it is called on, hence the copy of the name: job-7.pdf
        // leads to job-7.options. trimmed() then drops the newline the backend adds.
        QFile options(
            out.filePath(QString(name).replace(QStringLiteral(".pdf"), QStringLiteral(".options"))));
        if (options.open(QIODevice::ReadOnly))
            job.options = QString::fromUtf8(options.readAll()).trimmed();
        jobs << job;
    }
    return jobs;
}

bool TestCupsServer::waitForJobs(int count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (jobs().size() >= count)
            return true;
        QThread::msleep(50);
    }
    // One more look after the deadline catches a job that arrived during the last sleep, and makes
    // a timeout of 0 a single check.
    return jobs().size() >= count;
}
