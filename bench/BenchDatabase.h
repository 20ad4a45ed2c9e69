#pragma once

// What every database benchmark shares: its data folder, its attachments, its statements and the kept
// files it fills once.

#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <utility>

// Where the kept files live: "--data FOLDER" taken out of the arguments, else a temporary folder that
// lives as long as this. The Firebird environment is prepared below it; raises AppError.
class BenchDataFolder {
public:
    explicit BenchDataFolder(QStringList &arguments)
    {
        const qsizetype data = arguments.indexOf(QStringLiteral("--data"));
        if (data >= 0 && data + 1 < arguments.size()) {
            m_path = arguments.at(data + 1);
            arguments.remove(data, 2);
        } else {
            m_path = m_temporary.path();
        }
        QDir().mkpath(m_path);
        // The engine's sort files go below it: a relative folder would be looked for elsewhere.
        m_path = QDir(m_path).absolutePath();
        PrepareFirebirdEnvironment(m_path);
    }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_temporary;
    QString m_path;
};

// An embedded attachment of the benchmarks, under a connection name of their own.
inline QSqlDatabase AttachBenchDatabase(const QString &path, const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
    db.setDatabaseName(path);
    db.setUserName(QStringLiteral("SYSDBA"));
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        throw AppError(db.lastError().text());
    return db;
}

// Runs a statement without bound values outside any transaction of ours; raises AppError with the
// statement on failure.
inline void RunBenchStatement(QSqlDatabase db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw AppError(query.lastError().text() + QStringLiteral("\n") + statement);
}

// "<folder>/<stem>-<hash of layout>", the name of kept files without ".gdb". A changed layout (the
// script and whatever shapes the rows) gives a new name, so that old files are not read as new ones.
inline QString KeptBenchStem(const QString &folder, const QString &stem, const QString &layout)
{
    const QByteArray hash
        = QCryptographicHash::hash(layout.toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
    return QStringLiteral("%1/%2-%3").arg(folder, stem, QLatin1String(hash));
}

// Makes the file `making` afresh: created, given `script`, filled by `fill`.
inline void MakeBenchDatabase(
    const QString &making, const QString &script, const std::function<void(QSqlDatabase)> &fill)
{
    QFile::remove(making);
    CreateFirebirdDatabase(making, QStringLiteral("SYSDBA"), QString());
    const QString connection = QStringLiteral("bench-making");
    {
        QSqlDatabase db = AttachBenchDatabase(making, connection);
        RunSqlScript(db, script);
        fill(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// Puts a made file in the place of `path`: only a whole file is ever kept.
inline void KeepBenchFile(const QString &making, const QString &path)
{
    QFile::remove(path);
    if (!QFile::rename(making, path))
        throw AppError(QStringLiteral("cannot keep %1").arg(path));
}

// The kept file KeptBenchStem(...) + ".gdb", made first when there is none.
inline QString KeptBenchDatabase(const QString &folder, const QString &stem, const QString &layout,
    const QString &script, const std::function<void(QSqlDatabase)> &fill)
{
    const QString path = KeptBenchStem(folder, stem, layout) + QStringLiteral(".gdb");
    if (QFile::exists(path))
        return path;
    std::printf("making %s ...\n", qPrintable(path));
    std::fflush(stdout);
    QElapsedTimer load;
    load.start();
    const QString making = path + QStringLiteral(".making");
    MakeBenchDatabase(making, script, fill);
    KeepBenchFile(making, path);
    std::printf("  made in %.1f s\n", double(load.elapsed()) / 1000);
    return path;
}

// VmRSS and VmHWM of /proc/self/status, in MB.
inline std::pair<double, double> BenchResidentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0;
    double peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts.at(0) == "VmRSS:")
                rss = parts.at(1).toDouble() / 1024;
            else if (parts.size() >= 2 && parts.at(0) == "VmHWM:")
                peak = parts.at(1).toDouble() / 1024;
        }
    }
    return { rss, peak };
}

// The exit code of a benchmark's main(): `body` run, an AppError it raises printed.
inline int RunBench(const std::function<void()> &body)
{
    try {
        body();
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
