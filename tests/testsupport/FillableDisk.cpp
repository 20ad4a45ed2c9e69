/*
 * Makes writes fail for lack of room, either by filling a small filesystem with a ballast file or
 * by lowering the file-size limit of the process. The constructor settles whether the chosen way
 * works here; if not, fill() refuses. The limit way needs SIGXFSZ ignored from the start, which
 * RunWithSizeSignalIgnored arranges by running the test in a child process.
 */
#include "FillableDisk.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <csignal>

namespace {

const char kBallast[] = "ballast";

// A null new action makes sigaction report the present handling without changing it.
bool sizeSignalIgnored()
{
    struct sigaction current { };
    return ::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

FillableDisk::FillableDisk(Way way)
    : m_way(way)
{
    if (way == Way::SmallFilesystem) {
        m_filesystem = std::make_unique<SmallFilesystem>(24);
        if (!m_filesystem->isValid())
            m_unavailable = QStringLiteral("this machine does not let the test mount a small filesystem");
        return;
    }
    // The hard limit must be unlimited and is left alone: fill() lowers only the soft limit, which
    // free() may then raise again without special rights.
    if (!m_dir.isValid())
        m_unavailable = QStringLiteral("no temporary folder");
    else if (!sizeSignalIgnored())
        m_unavailable = QStringLiteral("a file-size limit is only set in a process that ignores SIGXFSZ");
    else if (::getrlimit(RLIMIT_FSIZE, &m_savedLimit) != 0 || m_savedLimit.rlim_max != RLIM_INFINITY)
        m_unavailable = QStringLiteral("the file-size limit of this process cannot be raised again");
}

FillableDisk::~FillableDisk()
{
    // The limit holds for the whole process, so leaving it would break whatever runs next.
    free();
}

QString FillableDisk::path() const
{
    return m_way == Way::SmallFilesystem ? m_filesystem->path() : m_dir.path();
}

bool FillableDisk::fill(qint64 room, const QString &growingFile)
{
    if (!m_unavailable.isEmpty())
        return false;
    if (m_way == Way::FileSizeLimit) {
        rlimit limit = m_savedLimit;
        // The limit is a total size, not an allowance: a file of 4000000 bytes with room for 8192
        // gives 4008192.
        limit.rlim_cur = rlim_t(QFileInfo(growingFile).size() + room);
        m_limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        return m_limited;
    }
    // To the last byte first, then give back the room (a shorter ballast frees its pages).
    QFile ballast(m_filesystem->filePath(QLatin1String(kBallast)));
    if (!ballast.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    // Blocks go from 64 KiB down to 1 byte, halving when a write no longer fits whole.
    const QByteArray block(64 * 1024, 'x');
    for (qsizetype size = block.size(); size > 0; size /= 2)
        while (ballast.write(block.constData(), size) == size) { }
    if (QStorageInfo(path()).bytesAvailable() != 0 || !ballast.resize(ballast.size() - room))
        return false;
    ballast.close();
    // A tmpfs frees whole pages, so room must be a multiple of the page size: with 4096-byte
    // pages, 10000 would free 8192 and return false.
    return QStorageInfo(path()).bytesAvailable() == room;
}

bool FillableDisk::free()
{
    if (m_way == Way::FileSizeLimit) {
        if (m_limited && ::setrlimit(RLIMIT_FSIZE, &m_savedLimit) != 0)
            return false;
        m_limited = false;
        return true;
    }
    const QString ballast = m_filesystem->filePath(QLatin1String(kBallast));
    return !QFile::exists(ballast) || QFile::remove(ballast);
}

bool RunWithSizeSignalIgnored(const QString &testClass, const QString &functionAndTag,
    const QByteArray &childVariable, QString *output, bool *skipped)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Between fork and exec: an ignored signal stays ignored in the program started.
    child.setChildProcessModifier([] { ::signal(SIGXFSZ, SIG_IGN); });
    child.start(QCoreApplication::applicationFilePath(), { testClass, functionAndTag });
    const bool ended = child.waitForStarted(10000) && child.waitForFinished(300000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    *output = QString::fromUtf8(child.readAll());
    *skipped = output->contains(QLatin1String("\nSKIP   : "));
    // A skipped test also exits with 0, hence the separate skipped flag.
    return ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}
