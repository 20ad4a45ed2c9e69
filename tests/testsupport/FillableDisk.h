#pragma once

#include "SmallFilesystem.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <sys/resource.h>

// A folder whose disk a test fills, leaving a given room, and frees again, to watch what the
// database engine does when a write meets a full disk. Two ways:
// - a small tmpfs filled with a ballast file (mounting needs root);
// - a limit on the size of every file the process writes (RLIMIT_FSIZE). A write past it fails
//   with EFBIG ("File too large") only where SIGXFSZ is ignored, else the signal ends the process:
//   so this way is only for a process of its own that starts with SIGXFSZ ignored
//   (RunWithSizeSignalIgnored).
class FillableDisk {
public:
    enum class Way { SmallFilesystem, FileSizeLimit };

    explicit FillableDisk(Way way);
    ~FillableDisk();
    FillableDisk(const FillableDisk &) = delete;
    FillableDisk &operator=(const FillableDisk &) = delete;

    // Empty when the way can be used here; else why not.
    QString unavailableReason() const { return m_unavailable; }
    QString path() const;

    // Leaves `room` bytes for `growingFile` (a file in path()) to grow by. False on failure.
    bool fill(qint64 room, const QString &growingFile);
    // Takes the ballast or the limit away again.
    bool free();

private:
    Way m_way;
    QString m_unavailable;
    std::unique_ptr<SmallFilesystem> m_filesystem;
    QTemporaryDir m_dir;
    rlimit m_savedLimit {};
    bool m_limited = false;
};

// Runs this test executable again for one test function (`function:tag`) in a child process that
// ignores SIGXFSZ, with `childVariable` set in its environment. True when it passed; `output`
// gets what it printed, `skipped` whether it skipped.
bool RunWithSizeSignalIgnored(const QString &testClass, const QString &functionAndTag,
    const QByteArray &childVariable, QString *output, bool *skipped);
