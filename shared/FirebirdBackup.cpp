#include "shared/FirebirdBackup.h"

#include "shared/AppError.h"
#include "shared/FirebirdEnv.h"
#include "shared/PasswordScrambler.h"
#include "shared/RunAndCaptureOutput.h"
#include "shared/SqlHelpers.h"
#include "shared/ZipArchive.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

using Kind = FirebirdBackupResult::Kind;

void step(const FirebirdBackupJob &job, const QString &text)
{
    if (job.progress)
        job.progress(text);
}

// The program's own environment (FIREBIRD, FIREBIRD_LOCK, ...) with the account added for the child
// only, so that the account is neither on its command line nor in our process.
QProcessEnvironment gbakEnvironment(const FirebirdBackupJob &job)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), job.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), job.password);
    return env;
}

RunResult runGbak(const FirebirdBackupJob &job, const QStringList &arguments)
{
    RunOptions options;
    options.timeoutMs = job.timeoutMs;
    options.environment = gbakEnvironment(job);
    return RunAndCaptureOutput(job.gbak, arguments, options);
}

QString toolFailure(const RunResult &run)
{
    if (!run.started)
        return QStringLiteral("gbak を起動できません。");
    if (run.timedOut)
        return QStringLiteral("gbak が時間内に終わりません。");
    return QStringLiteral("gbak が終了コード %1 で終わりました。").arg(run.exitCode);
}

// Runs the work on a thread of its own while the caller's event loop keeps the windows painting;
// returns the AppError text it raised, empty on success.
QString offMainThread(const std::function<void()> &work)
{
    QString error;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (const AppError &e) {
            error = e.message();
        }
    }));
    worker->setObjectName(QStringLiteral("Kestrel_Zip"));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    if (!worker->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    return error;
}

// A connection of its own for one check, removed with its last use.
class ScopedConnection {
public:
    ScopedConnection(const QString &file, const QString &user, const QString &password)
        : m_name(QStringLiteral("backup-check-") + QUuid::createUuid().toString(QUuid::Id128))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_name);
        db.setDatabaseName(file);
        db.setUserName(user);
        db.setPassword(password);
        db.setConnectOptions(kUtf8ConnectOptions);
        // The wait for gbak ran the event loop, whose interrupted waits can leave EINTR behind.
        ClearStaleErrno();
        m_open = db.open();
        if (!m_open)
            m_error = db.lastError().text();
    }
    ~ScopedConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            CloseConnection(db);
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    bool m_open = false;
    QString m_error;
};

bool isIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return identifier.match(name).hasMatch();
}

std::optional<qint64> generatorValue(const QSqlDatabase &db, const QString &generator)
{
    if (!isIdentifier(generator))
        return std::nullopt;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generator)) || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// The restored file opens and has every table a usable database has.
QString checkRestored(const FirebirdBackupJob &job, const QString &file)
{
    ScopedConnection connection(file, job.user, job.password);
    if (!connection.isOpen())
        return QStringLiteral("復元したデータベースを開けません。(%1)").arg(connection.error());
    for (const QString &table : job.requiredTables) {
        QSqlQuery query(connection.db());
        query.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"));
        query.addBindValue(table.toUpper());
        if (!query.exec() || !query.next() || query.value(0).toInt() != 1)
            return QStringLiteral("復元したデータベースに表 %1 がありません。").arg(table);
    }
    return {};
}

// Keys already handed out (and copied to headquarters) are never handed out again.
QString keepGenerators(const FirebirdBackupJob &job, const QString &restored)
{
    if (job.keptGenerators.isEmpty())
        return {};
    std::map<QString, qint64> live;
    {
        ScopedConnection current(job.databaseFile, job.user, job.password);
        if (!current.isOpen())
            return {}; // a live file that cannot be read has nothing to keep
        for (const QString &generator : job.keptGenerators) {
            if (const auto value = generatorValue(current.db(), generator))
                live[generator] = *value;
        }
    }
    ScopedConnection target(restored, job.user, job.password);
    if (!target.isOpen())
        return QStringLiteral("復元したデータベースを開けません。(%1)").arg(target.error());
    for (const auto &[generator, value] : live) {
        const auto restoredValue = generatorValue(target.db(), generator);
        if (restoredValue && *restoredValue >= value)
            continue;
        QSqlQuery query(target.db());
        if (!query.exec(QStringLiteral("SET GENERATOR %1 TO %2").arg(generator).arg(value)))
            return QStringLiteral("採番 %1 を戻せません。(%2)").arg(generator, query.lastError().text());
    }
    return {};
}

// A client over the network names its program; an embedded engine runs inside the program that
// holds the file, so its process is that program.
QString holderName(const QString &remoteProcess, qlonglong remotePid, qlonglong serverPid)
{
    QString program = QFileInfo(remoteProcess.trimmed()).fileName();
    qlonglong pid = remotePid;
    if (program.isEmpty() && serverPid > 0) {
        const QString proc = QStringLiteral("/proc/%1/").arg(serverPid);
        program = QFileInfo(QFileInfo(proc + QStringLiteral("exe")).symLinkTarget()).fileName();
        if (program.isEmpty()) {
            QFile comm(proc + QStringLiteral("comm"));
            if (comm.open(QIODevice::ReadOnly))
                program = QString::fromLocal8Bit(comm.readAll()).trimmed();
        }
        pid = serverPid;
    }
    // The name only: its folder says nothing to the clerk.
    if (program.isEmpty())
        return {};
    return pid > 0 ? QStringLiteral("%1 (PID %2)").arg(program).arg(pid) : program;
}

FirebirdBackupResult failed(Kind kind, const QString &detail, const QString &output = {})
{
    FirebirdBackupResult result;
    result.kind = kind;
    result.detail = detail;
    result.toolOutput = output;
    return result;
}

} // namespace

QString BackupName(const QString &prefix, const QDateTime &now)
{
    return prefix + now.toString(QStringLiteral("yyyyMMddhhmm"));
}

std::optional<QStringList> AttachmentHolders(
    const QString &databaseFile, const QString &user, const QString &password, int timeoutMs)
{
    // The monitoring tables need an answer from every process attached; one that does not answer must
    // not hold the restore up, so the query runs apart and no answer in time counts as "cannot tell".
    using Holders = std::optional<QStringList>;
    auto answer = std::make_shared<std::promise<Holders>>();
    std::future<Holders> holders = answer->get_future();
    std::thread([answer, databaseFile, user, password] {
        Holders found;
        {
            ScopedConnection connection(databaseFile, user, password);
            QSqlQuery query(connection.db());
            if (connection.isOpen()
                && query.exec(
                    QStringLiteral("SELECT MON$REMOTE_PROCESS, MON$REMOTE_PID, MON$SERVER_PID "
                                   "FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                   "AND MON$SYSTEM_FLAG = 0"))) {
                found.emplace();
                while (query.next()) {
                    found->append(holderName(
                        query.value(0).toString(), query.value(1).toLongLong(), query.value(2).toLongLong()));
                }
            }
        }
        answer->set_value(found);
    }).detach();
    if (holders.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
        return std::nullopt;
    return holders.get();
}

int OtherAttachments(const QString &databaseFile, const QString &user, const QString &password, int timeoutMs)
{
    const auto holders = AttachmentHolders(databaseFile, user, password, timeoutMs);
    return holders ? int(holders->size()) : -1;
}

QString InUseText(const QStringList &holders)
{
    QStringList named;
    for (const QString &holder : holders) {
        if (!holder.isEmpty() && !named.contains(holder))
            named << holder;
    }
    const QString text = QStringLiteral("ほかのプログラムがデータベースを使用中です。");
    return named.isEmpty()
        ? text
        : text + QStringLiteral("\r\n使用中のプログラム：") + named.join(QStringLiteral("、"));
}

FirebirdBackupResult BackupFirebirdDatabase(const FirebirdBackupJob &job)
{
    const QString name = BackupName(job.namePrefix, job.now);
    const QString folder = QDir(job.backupFolder).absolutePath() + QLatin1Char('/');
    const QString gbk = folder + name + QStringLiteral(".gbk");
    const QString zip = folder + name + QStringLiteral(".zip");

    step(job, QStringLiteral("データベースをバックアップしています…"));
    QFile::remove(gbk);
    // -g: no garbage collection, so the run does not hold up the program's own attachments.
    const RunResult run = runGbak(job, { QStringLiteral("-t"), QStringLiteral("-g"), job.databaseFile, gbk });
    if (!run.started || run.timedOut || run.exitCode != 0 || !QFileInfo(gbk).isFile()) {
        QFile::remove(gbk);
        return failed(Kind::ToolFailed, toolFailure(run), run.output);
    }

    step(job, QStringLiteral("圧縮しています…"));
    const QString password
        = job.typedPassword.isEmpty() ? QString() : ScramblePassword(job.typedPassword, kBackupPasswordKey);
    const QString error = offMainThread([&] { ZipWithPassword(gbk, zip, folder, password); });
    QFile::remove(gbk);
    if (!error.isEmpty() || !QFileInfo(zip).isFile()) {
        QFile::remove(zip);
        return failed(Kind::ArchiveFailed, error, run.output);
    }
    FirebirdBackupResult result;
    result.file = zip;
    result.toolOutput = run.output;
    return result;
}

// Refuses an entry that would not fit in the free space of the database's folder, before anything
// is written: extracting it would fill the disk the database lives on. Empty when it fits.
QString RestoreSpaceShortage(const QString &archiveFile, const QString &entry, const QString &databaseFolder)
{
    qint64 declared = -1;
    try {
        declared = ZipEntryDeclaredSize(archiveFile, entry);
    } catch (const AppError &error) {
        return error.message();
    }
    if (declared < 0)
        return {}; // the extraction says the entry is missing
    const qint64 available = QStorageInfo(databaseFolder).bytesAvailable();
    if (available < 0 || declared <= available)
        return {};
    return QStringLiteral("「%1」は展開すると %L2 バイトになりますが、データベースのフォルダー「%3」の"
                          "空きは %L4 バイトしかありません。復元を中止しました。")
        .arg(entry)
        .arg(declared)
        .arg(QDir::toNativeSeparators(databaseFolder))
        .arg(available);
}

FirebirdBackupResult RestoreFirebirdDatabase(const FirebirdBackupJob &job)
{
    const QString entry = BackupEntryName(job.archiveFile);
    const QFileInfo live(job.databaseFile);
    const QString temp = job.databaseFile + QStringLiteral(".temp");

    if (const QString shortage = RestoreSpaceShortage(job.archiveFile, entry, live.absolutePath());
        !shortage.isEmpty())
        return failed(Kind::ExtractFailed, shortage);

    // A private folder beside the database: the same disk, and nobody else's to read.
    QTemporaryDir work(live.absolutePath() + QStringLiteral("/.restore-XXXXXX"));
    if (!work.isValid())
        return failed(Kind::ExtractFailed, QStringLiteral("作業フォルダーを作成できません。"));
    const QString gbk = work.filePath(entry);

    step(job, QStringLiteral("展開しています…"));
    const QString password
        = job.typedPassword.isEmpty() ? QString() : ScramblePassword(job.typedPassword, kBackupPasswordKey);
    bool found = false;
    QString error
        = offMainThread([&] { found = UnzipEntryWithPassword(job.archiveFile, entry, gbk, password); });
    if (error.isEmpty() && !found)
        error = QStringLiteral("圧縮ファイルに「%1」がありません。").arg(entry);
    if (!error.isEmpty() || !QFileInfo(gbk).isFile())
        return failed(Kind::ExtractFailed, error);

    step(job, QStringLiteral("データベースを復元しています…"));
    // gbak never overwrites: a file left by an earlier run would otherwise pass for this run's result.
    if (QFileInfo::exists(temp) && !QFile::remove(temp))
        return failed(Kind::RestoreFailed, QStringLiteral("前回の「%1」を削除できません。").arg(temp));
    const RunResult run = runGbak(job, { QStringLiteral("-r"), gbk, temp });
    QFile::remove(gbk);
    const auto fail = [&](const QString &detail) {
        QFile::remove(temp);
        return failed(Kind::RestoreFailed, detail, run.output);
    };
    if (!run.started) {
        QFile::remove(temp);
        return failed(Kind::ToolNotStarted, toolFailure(run), run.output);
    }
    if (run.timedOut || run.exitCode != 0 || !QFileInfo(temp).isFile())
        return fail(toolFailure(run));
    if (const QString bad = checkRestored(job, temp); !bad.isEmpty())
        return fail(bad);
    if (const QString bad = keepGenerators(job, temp); !bad.isEmpty())
        return fail(bad);

    step(job, QStringLiteral("データベースを置き換えています…"));
    // Linux would let the rename pass under another attachment, which would then write into the
    // replaced file and lose its work.
    if (live.exists()) {
        const auto holders = AttachmentHolders(job.databaseFile, job.user, job.password);
        if (!holders)
            return fail(QStringLiteral("現在のデータベースを確認できません。"));
        if (!holders->isEmpty())
            return fail(InUseText(*holders));
        const QString bak = job.databaseFile + QStringLiteral(".bak");
        QFile::remove(bak);
        const QByteArray from = QFile::encodeName(job.databaseFile);
        const QByteArray to = QFile::encodeName(bak);
        if (::link(from.constData(), to.constData()) != 0 && !QFile::copy(job.databaseFile, bak))
            return fail(QStringLiteral("「%1」を作成できません。").arg(bak));
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(job.databaseFile).constData())
        != 0)
        return fail(QStringLiteral("データベースを置き換えられません。"));
    FirebirdBackupResult result;
    result.file = job.databaseFile;
    result.toolOutput = run.output;
    return result;
}

QString BackupEntryName(const QString &archiveFile)
{
    return QFileInfo(archiveFile).completeBaseName() + QStringLiteral(".gbk");
}

bool BackupArchiveIsEncrypted(const QString &archiveFile)
{
    try {
        return ZipEntryIsEncrypted(archiveFile, BackupEntryName(archiveFile));
    } catch (const AppError &) {
        return false; // the extraction says what is wrong with it
    }
}
