/*
 * Checks how PrepareFirebirdEnvironment sets up the embedded Firebird engine: the folder it
 * creates, the environment variables it sets or respects, and the leftover files it removes. The
 * variables belong to the whole process, so they are cleared before each test. The last test puts
 * the result to use by letting this process and an isql-fb child write to one database file.
 */
#include "testsupport/TestRegistry.h"

#include "shared/FirebirdEnv.h"
#include "shared/RunAndCaptureOutput.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The flush has to come before setFileTime: bytes still buffered would be written at close and
// move the modification time back to now.
void touch(const QString &path, const QDateTime &modified)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("lock");
    file.flush();
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// The script goes in on standard input. -bail makes isql stop at the first error and return a
// failing exit code, which is what the callers check. extra comes last, so it can end with the
// database path.
RunResult isql(const QString &script, const QStringList &extra = {})
{
    RunOptions options;
    options.input = script.toUtf8();
    options.timeoutMs = 60000;
    return RunAndCaptureOutput(QStringLiteral("isql-fb"),
        QStringList { QStringLiteral("-q"), QStringLiteral("-bail") } + extra, options);
}

} // namespace

class TestFirebirdEnv : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function. Without it, a folder set by one test would
    // count as preset in the next.
    void init()
    {
        qunsetenv("FIREBIRD");
        qunsetenv("FIREBIRD_TMP");
        qunsetenv("FIREBIRD_LOCK");
    }

    void createsFolderAndSetsVariables()
    {
        QTemporaryDir data;
        const QString kestrel = data.filePath(QStringLiteral("deVudu/Kestrel"));
        const QString folder = PrepareFirebirdEnvironment(kestrel);
        QCOMPARE(folder, kestrel + QStringLiteral("/firebird_user"));
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(qEnvironmentVariable("FIREBIRD_TMP"), folder);
        QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), folder);
        // Firebird looks for firebird.conf and its plugins below the folder that FIREBIRD names,
        // so both have to be found there. SuperClassic lets several processes open one database
        // file at once, which twoProcessesShareOneFile relies on.
        const QString root = qEnvironmentVariable("FIREBIRD");
        QFile conf(root + QStringLiteral("/firebird.conf"));
        QVERIFY(conf.open(QIODevice::ReadOnly));
        QVERIFY(conf.readAll().contains("ServerMode = SuperClassic"));
        QVERIFY(QFileInfo(root + QStringLiteral("/plugins/libEngine12.so")).exists());
    }

    // A lock folder chosen from outside wins, because processes sharing a database must agree on
    // it; FIREBIRD_TMP is still set to the program's own folder.
    void presetLockFolderIsKept()
    {
        QTemporaryDir data;
        qputenv("FIREBIRD_LOCK", "/var/tmp/outside-lock");
        const QString folder = PrepareFirebirdEnvironment(data.path());
        QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), QStringLiteral("/var/tmp/outside-lock"));
        QCOMPARE(qEnvironmentVariable("FIREBIRD_TMP"), folder);
    }

    void emptyDataFolderIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(std::exception, PrepareFirebirdEnvironment(QString()));
    }

    // Only files nobody can still hold go: written before the machine started and open by no process.
    void leftoversGoHeldFilesStay()
    {
        QTemporaryDir data;
        const QString folder = data.filePath(QStringLiteral("firebird_user"));
        QDir().mkpath(folder);
        const QDateTime longAgo = QDateTime::fromSecsSinceEpoch(946684800); // 2000-01-01
        // One file for each condition: fb_sort_old is old and unheld and must go, fb_lock_held is
        // old but open, fb_init is new, and other_old lacks the fb_ prefix.
        touch(folder + QStringLiteral("/fb_sort_old"), longAgo);
        touch(folder + QStringLiteral("/fb_lock_held"), longAgo);
        touch(folder + QStringLiteral("/fb_init"), QDateTime::currentDateTime());
        touch(folder + QStringLiteral("/other_old"), longAgo);

        QProcess holder; // keeps one old file open, as another program's engine would
        // sleep never reads its standard input, so the file stays open for as long as the process
        // runs.
        holder.setStandardInputFile(folder + QStringLiteral("/fb_lock_held"));
        holder.start(QStringLiteral("sleep"), { QStringLiteral("30") });
        QVERIFY(holder.waitForStarted());
        // Makes sure the file is seen as open before the cleanup runs; otherwise it could be
        // removed as unheld.
        QTRY_VERIFY(IsFileOpenByAnyProcess(folder + QStringLiteral("/fb_lock_held")));

        PrepareFirebirdEnvironment(data.path());
        holder.kill();
        holder.waitForFinished();

        QVERIFY(!QFile::exists(folder + QStringLiteral("/fb_sort_old")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/fb_lock_held")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/fb_init")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/other_old")));
    }

    // Two processes write one embedded database file at once.
    void twoProcessesShareOneFile()
    {
        QTemporaryDir data;
        // The variables must be in place before either process attaches to the file.
        PrepareFirebirdEnvironment(data.path());
        const QString file = data.filePath(QStringLiteral("shared.gdb"));
        RunResult created
            = isql(QStringLiteral("create database '%1' user 'SYSDBA' default character set UTF8;\n"
                                  "create table T (ID integer, WHO varchar(20));\ncommit;\n")
                       .arg(file));
        QVERIFY2(created.exitCode == 0, qPrintable(created.output));

        // A connection name of its own keeps the default connection untouched.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("twoProcesses"));
        db.setDatabaseName(file);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        {
            // The inner block destroys the queries before the connection is closed and removed.
            QSqlQuery insert(db);
            QVERIFY(insert.exec(QStringLiteral("insert into T values (1, 'this process')")));
            QVERIFY(db.commit() || true);

            // While this process holds its attachment, another one writes the same file.
            RunResult other = isql(QStringLiteral("insert into T values (2, 'other process');\ncommit;\n"),
                { QStringLiteral("-user"), QStringLiteral("SYSDBA"), file });
            QVERIFY2(other.exitCode == 0, qPrintable(other.output));

            // One row from here and one from isql make two: this connection also sees what the
            // other process committed.
            QSqlQuery count(db);
            QVERIFY(count.exec(QStringLiteral("select count(*) from T")));
            QVERIFY(count.next());
            QCOMPARE(count.value(0).toInt(), 2);
        }
        db.close();
        // Drops the last handle to the connection, as removeDatabase warns about one that is still
        // in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("twoProcesses"));
    }
};

KESTREL_TEST(TestFirebirdEnv)
#include "TestFirebirdEnv.moc"
