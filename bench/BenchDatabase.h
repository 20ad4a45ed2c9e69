#pragma once

#include "shared/AppError.h"
#include "shared/DatabaseScript.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

// The folder of "--data FOLDER", taken out of the arguments; empty without one.
inline QString TakeBenchDataFolder(QStringList &arguments)
{
    const qsizetype data = arguments.indexOf(QStringLiteral("--data"));
    if (data < 0 || data + 1 >= arguments.size())
        return {};
    const QString folder = arguments.at(data + 1);
    arguments.remove(data, 2);
    return folder;
}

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

// Runs a statement without bound values; raises AppError with the statement on failure.
inline void RunBenchStatement(QSqlDatabase db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw AppError(query.lastError().text() + QStringLiteral("\n") + statement);
}

// The file "<folder>/<stem>-<hash of layout>.gdb", made first when there is none: created, given
// `script`, filled by `fill`. A changed layout (the script and whatever shapes the rows) makes a new one.
inline QString KeptBenchDatabase(const QString &folder, const QString &stem, const QString &layout,
    const QString &script, const std::function<void(QSqlDatabase)> &fill)
{
    const QByteArray hash
        = QCryptographicHash::hash(layout.toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
    const QString path = QStringLiteral("%1/%2-%3.gdb").arg(folder, stem, QLatin1String(hash));
    if (QFile::exists(path))
        return path;
    const QString making = path + QStringLiteral(".making");
    QFile::remove(making);
    std::printf("making %s ...\n", qPrintable(path));
    std::fflush(stdout);
    QElapsedTimer load;
    load.start();
    CreateFirebirdDatabase(making, QStringLiteral("SYSDBA"), QString());
    const QString connection = QStringLiteral("bench-making");
    {
        QSqlDatabase db = AttachBenchDatabase(making, connection);
        RunSqlScript(db, script);
        fill(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!QFile::rename(making, path))
        throw AppError(QStringLiteral("cannot keep %1").arg(path));
    std::printf("  made in %.1f s\n", double(load.elapsed()) / 1000);
    return path;
}
