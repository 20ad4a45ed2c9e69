#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <csignal>

// What /proc tells about a process's blocked termination signals (SIGTERM, SIGINT, SIGHUP).
namespace SignalMasks {

inline constexpr unsigned long long kThreeBits
    = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1)) | (1ULL << (SIGHUP - 1));

// Which of the three the "SigBlk:" line of a /proc/.../status text blocks; all three when the text
// has no such line.
inline unsigned long long blockedOfTheThree(const QString &statusText)
{
    for (const QString &line : statusText.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("SigBlk:")))
            continue;
        bool ok = false;
        const unsigned long long mask = line.mid(7).trimmed().toULongLong(&ok, 16);
        return ok ? mask & kThreeBits : kThreeBits;
    }
    return kThreeBits;
}

// The threads of a running process that leave any of the three unblocked, as "tid name".
inline QStringList threadsNotBlocking(qint64 pid)
{
    QStringList found;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + QLatin1Char('/') + tid + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue; // the thread has ended meanwhile
        const QString text = QString::fromLatin1(status.readAll());
        if (blockedOfTheThree(text) != kThreeBits)
            found << tid + QLatin1Char(' ') + text.section(QLatin1Char('\n'), 0, 0);
    }
    return found;
}

} // namespace SignalMasks
