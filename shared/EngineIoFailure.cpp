#include "shared/EngineIoFailure.h"

#include "shared/FirebirdEnv.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadStorage>
#include <map>

namespace {

struct Failures {
    QMutex mutex;
    std::map<QString, quint64> byFile; // database name -> failures noted so far
};

Failures &failures()
{
    static Failures f;
    return f;
}

// Per thread, as connections are: connection name -> the file it had open at its last renewal and
// that file's failure count then. A connection name opened on another file since starts afresh.
struct Renewal {
    QString databaseName;
    quint64 failures = 0;
};
QThreadStorage<std::map<QString, Renewal>> renewed;

quint64 failuresOf(const QString &databaseName)
{
    Failures &f = failures();
    const QMutexLocker lock(&f.mutex);
    const auto found = f.byFile.find(databaseName);
    return found == f.byFile.end() ? 0 : found->second;
}

void note(const QString &databaseName)
{
    Failures &f = failures();
    const QMutexLocker lock(&f.mutex);
    ++f.byFile[databaseName];
}

// The folder of a database name, without a server prefix ("host:/path/file" or "host/port:path").
QString folderOf(const QString &databaseName)
{
    QString path = databaseName;
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    if (colon > 1) // not a drive letter
        path = path.mid(colon + 1);
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

} // namespace

EngineIoFailure EngineIoFailureOf(const QString &driverText)
{
    const QString text = driverText.toLower();
    const auto has = [&](const char *words) { return text.contains(QLatin1String(words)); };
    if (has("no space left on device") || has("disk quota exceeded") || has("file too large"))
        return EngineIoFailure::DiskFull;
    if (has("read-only file system") || has("read-only database") || has("attempt to write a read-only"))
        return EngineIoFailure::ReadOnly;
    // Not an open that fails (a missing file, a wrong path): the engine calls that an I/O error too.
    if (has("i/o error during \"write\"") || has("i/o error during \"read\"") || has("input/output error")
        || has("error while trying to write"))
        return EngineIoFailure::Device;
    return EngineIoFailure::None;
}

void NoteEngineIoFailure(const QSqlDatabase &db, const QString &driverText)
{
    if (EngineIoFailureOf(driverText) != EngineIoFailure::None)
        note(db.databaseName());
}

void NoteEngineIoFailure(const QSqlQuery &failedQuery)
{
    const QString text = failedQuery.lastError().text();
    if (EngineIoFailureOf(text) == EngineIoFailure::None)
        return;
    // The query knows its driver only: the connection of this thread that has it names the file.
    for (const QString &name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid() && db.driver() == failedQuery.driver()) {
            note(db.databaseName());
            return;
        }
    }
}

quint64 EngineIoFailuresOf(const QSqlDatabase &db)
{
    return failuresOf(db.databaseName());
}

bool RenewAfterEngineIoFailure(QSqlDatabase db)
{
    if (!db.isValid())
        return true;
    const quint64 now = failuresOf(db.databaseName());
    if (now == 0)
        return true;
    Renewal &last = renewed.localData()[db.connectionName()];
    if (last.databaseName != db.databaseName())
        last = Renewal { db.databaseName(), 0 };
    if (last.failures == now)
        return true;
    if (db.isOpen()) {
        ClearStaleErrno();
        db.close();
        ClearStaleErrno();
        if (!db.open())
            return false;
    }
    last.failures = now;
    return true;
}

QString EngineIoFailureText(EngineIoFailure failure, const QString &databaseName)
{
    const QString folder = folderOf(databaseName);
    switch (failure) {
    case EngineIoFailure::DiskFull:
        return QStringLiteral("ディスクの空きがありません。データベースのフォルダー「%1」のあるディスクに"
                              "空きを作ってから、もう一度登録してください。")
            .arg(folder);
    case EngineIoFailure::ReadOnly:
        return QStringLiteral("データベースのファイルに書き込めません（読み取り専用です）。フォルダー「%1」の"
                              "書き込みの許可を確かめてから、もう一度登録してください。")
            .arg(folder);
    case EngineIoFailure::Device:
        return QStringLiteral("データベースのファイルを読み書きできません（装置のエラー）。フォルダー「%1」の"
                              "ディスクを確かめてから、もう一度登録してください。")
            .arg(folder);
    case EngineIoFailure::None:
        break;
    }
    return {};
}
