/*
 * Runs real Firebird backups and restores through BackupFirebirdDatabase and
 * RestoreFirebirdDatabase and checks what they leave on disk. A typical test fills a
 * FirebirdBackupJob with jobFor, backs up a temporary database, adds a row to the live one, closes
 * the connection and then restores from the archive. The row count afterwards tells which state
 * the live file holds. The fixed time kNow runs through all of this, since archive and entry names
 * are derived from it. The tests need the Firebird tools, unzip and python3 on the machine.
 */
#include "testsupport/SmallFilesystem.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "shared/FirebirdBackup.h"
#include "shared/PasswordScrambler.h"
#include "shared/RunAndCaptureOutput.h"
#include "shared/ZipArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Formats to 202601311705, which the tests below spell out in their file names; changing the time
// means changing those too.
const QDateTime kNow(QDate(2026, 1, 31), QTime(17, 5));

// A file that cannot be opened gives an empty result instead of failing the test.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Tells whether a path still leads to the same file: replacing it by rename gives another inode
// even when the bytes are equal. Gives 0 when stat fails.
ino_t inode(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A failed QVERIFY marks the test as failed but normally returns only from this helper, so the
// calling test runs on.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// An archive with the given entries (name, content) through python's zipfile, which writes any name.
void writeArchive(const QString &archive, const QStringList &names, const QStringList &sources)
{
    // argv[1] is the archive; after it names and source files alternate, so args[0::2] picks the
    // names and args[1::2] the sources. The entries are written without a password.
    const QString script = QStringLiteral("import sys, zipfile\n"
                                          "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                                          "args = sys.argv[2:]\n"
                                          "for n, s in zip(args[0::2], args[1::2]):\n"
                                          "    z.write(s, n)\n"
                                          "z.close()\n");
    QStringList arguments { QStringLiteral("-c"), script, archive };
    // names sets the number of entries, so sources must be at least as long. Names {a, b} with
    // sources {p, q} give the arguments a p b q.
    for (qsizetype i = 0; i < names.size(); ++i)
        arguments << names.at(i) << sources.at(i);
    const RunResult run = RunAndCaptureOutput(QStringLiteral("python3"), arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
}

// Leaves typedPassword and archiveFile unset: a backup made from the plain job has an empty
// password, and a test must set archiveFile before it restores.
FirebirdBackupJob jobFor(TestDatabase &db, const QString &backupFolder)
{
    FirebirdBackupJob job;
    job.databaseFile = db.path();
    job.user = db.user();
    job.password = db.password();
    job.backupFolder = backupFolder;
    job.namePrefix = QStringLiteral("Kestrel_");
    job.now = kNow;
    job.requiredTables = { QStringLiteral("HEADER_TABLE"), QStringLiteral("note_table") };
    job.keptGenerators = { QStringLiteral("gen_master_ser") };
    return job;
}

// The tests call this after closing the connection and restoring, so it counts the rows of
// whichever file then stands at the live path.
int noteRows(TestDatabase &db)
{
    return db.value(QStringLiteral("SELECT COUNT(*) FROM note_table")).toInt();
}

} // namespace

// Tests that touch files make their own database or filesystem and their own backup folder, so
// none depends on what another left behind.
class TestFirebirdBackup : public QObject {
    Q_OBJECT

private slots:
    // The database has two rows at backup time and three before the restore. Coming back to two
    // shows that the archive's content replaced the live one, while the generator must not go back
    // with it.
    void backupWritesOneScrambledEntryAndRestoreRoundTrips()
    {
        TestDatabase db(
            QStringLiteral("kstl.gdb"), QStringLiteral("INSERT INTO note_table VALUES ('保存前')"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QTemporaryDir backups;
        FirebirdBackupJob job = jobFor(db, backups.path());
        job.typedPassword = QStringLiteral("ひみつ1");
        const FirebirdBackupResult backup = BackupFirebirdDatabase(job);
        QVERIFY2(backup.ok(), qPrintable(backup.detail + backup.toolOutput));
        const QString zip = backups.filePath(QStringLiteral("Kestrel_202601311705.zip"));
        QCOMPARE(backup.file, zip);
        // The .gbk is only a step on the way to the zip, so the archive has to be the one file
        // left in the folder.
        QVERIFY(!QFileInfo::exists(backups.filePath(QStringLiteral("Kestrel_202601311705.gbk"))));
        QCOMPARE(QDir(backups.path()).entryList(QDir::Files),
            QStringList { QStringLiteral("Kestrel_202601311705.zip") });

        // -Z1 prints bare entry names, one per line, so equality with a single name also proves
        // that there is no second entry.
        const RunResult list = RunAndCaptureOutput(QStringLiteral("unzip"), { QStringLiteral("-Z1"), zip });
        QCOMPARE(list.output.trimmed(), QStringLiteral("Kestrel_202601311705.gbk"));
        QTemporaryDir out;
        // The archive is locked with the scrambled form of the password, not with what the user
        // typed: unzip must succeed with the first and fail with the second.
        const QString scrambled = ScramblePassword(job.typedPassword, kBackupPasswordKey);
        QVERIFY(RunAndCaptureOutput(QStringLiteral("unzip"),
                    { QStringLiteral("-P"), scrambled, QStringLiteral("-d"), out.path(), zip })
                    .exitCode
            == 0);
        // A second folder, because unzip would ask about overwriting the file already extracted
        // into the first.
        QTemporaryDir out2;
        QVERIFY(RunAndCaptureOutput(QStringLiteral("unzip"),
                    { QStringLiteral("-P"), job.typedPassword, QStringLiteral("-d"), out2.path(), zip })
                    .exitCode
            != 0);

        // After the backup: a record and keys handed out that the restore must not hand out again.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO note_table VALUES ('保存後')")));
        // GEN_ID with 25 advances the generator and returns the new value: from 1 it would give
        // 26, while the backup still holds 1. Generators stand outside transactions, so the step
        // needs no commit.
        const qint64 generator
            = db.value(QStringLiteral("SELECT GEN_ID(gen_master_ser, 25) FROM RDB$DATABASE")).toLongLong();
        // The restore refuses a database that another attachment holds, so the test's own
        // connection has to go first.
        db.connection().close();

        job.archiveFile = zip;
        const FirebirdBackupResult restore = RestoreFirebirdDatabase(job);
        QVERIFY2(restore.ok(), qPrintable(restore.detail + restore.toolOutput));
        QCOMPARE(noteRows(db), 2); // the script's row and the one before the backup
        QCOMPARE(
            db.value(QStringLiteral("SELECT COUNT(*) FROM note_table WHERE note_name = '保存後'")).toInt(),
            0);
        // A step of 0 reads the generator without moving it. A plain restore would bring back the
        // lower value from the backup and hand out used keys again.
        QVERIFY(db.value(QStringLiteral("SELECT GEN_ID(gen_master_ser, 0) FROM RDB$DATABASE")).toLongLong()
            >= generator);
        // After success a .bak stands beside the live file, while the .temp file and the
        // .restore-* entries must be gone. Names with a leading dot are listed only with
        // QDir::Hidden.
        QVERIFY(QFileInfo::exists(db.path() + QStringLiteral(".bak")));
        QVERIFY(!QFileInfo::exists(db.path() + QStringLiteral(".temp")));
        QCOMPARE(
            QDir(db.folder()).entryList({ QStringLiteral(".restore-*") }, QDir::AllEntries | QDir::Hidden),
            QStringList());
    }

    // The backup is made with no password typed, so the text given at restore time must not
    // matter. The script's row alone was backed up, hence one row at the end although the live
    // file had two.
    void emptyPasswordArchiveRestoresWithAnyText()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QTemporaryDir backups;
        FirebirdBackupJob job = jobFor(db, backups.path());
        QVERIFY(BackupFirebirdDatabase(job).ok());
        QVERIFY(db.exec(QStringLiteral("INSERT INTO note_table VALUES ('後')")));
        db.connection().close();
        job.archiveFile = backups.filePath(QStringLiteral("Kestrel_202601311705.zip"));
        job.typedPassword = QStringLiteral("なんでも");
        const FirebirdBackupResult restore = RestoreFirebirdDatabase(job);
        QVERIFY2(restore.ok(), qPrintable(restore.detail + restore.toolOutput));
        QCOMPARE(noteRows(db), 1);
    }

    // kind picks the setup branch in the test body, expected is the result kind as an int, and
    // bytesUnchanged says whether the live file's hash may be compared.
    void badRestoreLeavesLiveFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("bytesUnchanged");
        using K = FirebirdBackupResult::Kind;
        // The entry inside keeps the name Kestrel_202601311705.gbk while the archive becomes
        // Kestrel_202601311800.zip; an entry that does not match its archive's name counts as a
        // failed extraction.
        QTest::newRow("renamed archive") << "renamed" << int(K::ExtractFailed) << true;
        QTest::newRow("wrong password") << "wrongPassword" << int(K::ExtractFailed) << true;
        QTest::newRow("extra and ../ entries") << "hostile" << int(K::ExtractFailed) << true;
        // The entry has the right name and extracts well, but its content is no Firebird backup,
        // so the failure comes one step later, at the restore.
        QTest::newRow("damaged gbk") << "damaged" << int(K::RestoreFailed) << true;
        QTest::newRow("stale temp, damaged gbk") << "staleTemp" << int(K::RestoreFailed) << true;
        // The checks attach to the live file, which moves its transaction counters: compare its rows.
        QTest::newRow("isql attached") << "attached" << int(K::RestoreFailed) << false;
    }
    // Whatever goes wrong, the live path must keep the same file with its two rows, and no working
    // files may remain beside it.
    void badRestoreLeavesLiveFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, expected);
        QFETCH(bool, bytesUnchanged);
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QTemporaryDir backups;
        FirebirdBackupJob job = jobFor(db, backups.path());
        job.typedPassword = QStringLiteral("pw");
        QVERIFY(BackupFirebirdDatabase(job).ok());
        QString archive = backups.filePath(QStringLiteral("Kestrel_202601311705.zip"));
        // Added after the backup so that the outcomes differ: a restore that went through would
        // leave one row, an untouched live file has two.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO note_table VALUES ('残る')")));
        db.connection().close();

        // Declared outside the branches so that the attached isql lives on through the restore; in
        // the other cases it is never started.
        QProcess isql;
        if (kind == QLatin1String("renamed")) {
            const QString renamed = backups.filePath(QStringLiteral("Kestrel_202601311800.zip"));
            QVERIFY(QFile::rename(archive, renamed));
            archive = renamed;
        } else if (kind == QLatin1String("wrongPassword")) {
            job.typedPassword = QStringLiteral("違う");
        } else if (kind == QLatin1String("hostile") || kind == QLatin1String("damaged")
            || kind == QLatin1String("staleTemp")) {
            const QString payload = backups.filePath(QStringLiteral("payload"));
            writeFile(payload, QByteArray(4096, 'x'));
            // Archive and entry share the new base name, so the name check passes and the case
            // fails for its own reason.
            archive = backups.filePath(QStringLiteral("Kestrel_202601311705x.zip"));
            const QString entry = QStringLiteral("Kestrel_202601311705x.gbk");
            if (kind == QLatin1String("hostile"))
                writeArchive(archive, { entry, QStringLiteral("extra.txt"), QStringLiteral("../escape.txt") },
                    { payload, payload, payload });
            else
                writeArchive(archive, { entry }, { payload });
            job.typedPassword.clear();
            // A leftover from an earlier, interrupted restore: it must neither stop this one early
            // nor survive it.
            if (kind == QLatin1String("staleTemp"))
                QVERIFY(QFile::copy(db.path(), db.path() + QStringLiteral(".temp")));
        } else if (kind == QLatin1String("attached")) {
            isql.start(QStringLiteral("isql-fb"), { QStringLiteral("-user"), db.user(), db.path() });
            QVERIFY(isql.waitForStarted());
            // Asked while isql is still attaching, the engine's monitoring query may wait for an
            // answer that never comes (1 run in 6): ask once isql has run a statement of its own.
            // Its error is the sign, as stderr is not buffered on a pipe.
            isql.write("select * from isql_is_attached;\n");
            // The error text may arrive in pieces, so each poll appends to what was read before.
            // The wait also ends when isql exits, and the check after it then shows what isql
            // said.
            QByteArray isqlErrors;
            QTRY_VERIFY_WITH_TIMEOUT((isqlErrors += isql.readAllStandardError()).contains("ISQL_IS_ATTACHED")
                    || isql.state() == QProcess::NotRunning,
                20000);
            QVERIFY2(isql.state() == QProcess::Running, isqlErrors.constData());
            QTRY_VERIFY_WITH_TIMEOUT(OtherAttachments(db.path(), db.user(), db.password()) > 0, 20000);
        }

        // Taken after all setup, since the insert and the attaching isql both touch the file.
        const QByteArray before = fileHash(db.path());
        const ino_t liveInode = inode(db.path());
        job.archiveFile = archive;
        const FirebirdBackupResult result = RestoreFirebirdDatabase(job);
        QCOMPARE(int(result.kind), expected);
        QVERIFY(!result.detail.isEmpty());
        if (kind == QLatin1String("attached")) {
            // The clerk is told which program to end.
            const QString holder = QStringLiteral("isql-fb (PID %1)").arg(isql.processId());
            QVERIFY2(result.detail.startsWith(QStringLiteral("ほかのプログラムがデータベースを使用中です。")),
                qPrintable(result.detail));
            QVERIFY2(result.detail.contains(holder), qPrintable(result.detail));
        }
        // isql has to hold the database during the restore and be gone before the checks below
        // attach to it. Closing the write channel ends its input even if quit is not read.
        if (isql.state() != QProcess::NotRunning) {
            isql.write("quit;\n");
            isql.closeWriteChannel();
            QVERIFY(isql.waitForFinished(10000));
        }
        QCOMPARE(inode(db.path()), liveInode);
        // Must come before noteRows, which attaches to the file and so changes its bytes.
        if (bytesUnchanged)
            QCOMPARE(fileHash(db.path()), before);
        QCOMPARE(noteRows(db), 2);
        QVERIFY(!QFileInfo::exists(db.path() + QStringLiteral(".temp")));
        // The places where an entry named ../escape.txt would land if its path were followed from
        // the backup folder or the database folder.
        QVERIFY(!QFileInfo::exists(backups.filePath(QStringLiteral("../escape.txt"))));
        QVERIFY(!QFileInfo::exists(db.folder() + QStringLiteral("../escape.txt")));
        QVERIFY(!QFileInfo::exists(db.folder() + QStringLiteral("extra.txt")));
        QCOMPARE(
            QDir(db.folder()).entryList({ QStringLiteral(".restore-*") }, QDir::AllEntries | QDir::Hidden),
            QStringList());
    }

    // A backup that would not fit beside the database (a zip bomb, or a disk nearly full) is refused
    // with both figures before a byte is written there.
    void restoreRefusesEntryLargerThanFreeSpace()
    {
        SmallFilesystem disk(4);
        if (!disk.isValid())
            QSKIP("this machine does not let the test mount a small filesystem");
        const QString live = disk.filePath(QStringLiteral("kstl.gdb"));
        // Plain text is enough here, as the refusal has to come before the live file is used as a
        // database.
        writeFile(live, QByteArray("the live database"));

        QTemporaryDir backups;
        const QString payload = backups.filePath(QStringLiteral("payload"));
        const qint64 declared = 8 * 1024 * 1024; // zeros: a few kilobytes once compressed
        writeFile(payload, QByteArray(declared, '\0'));
        const QString archive = backups.filePath(QStringLiteral("Kestrel_202601311705.zip"));
        writeArchive(archive, { QStringLiteral("Kestrel_202601311705.gbk") }, { payload });
        QCOMPARE(ZipEntryDeclaredSize(archive, QStringLiteral("Kestrel_202601311705.gbk")), declared);
        // -1 stands for an entry that the archive does not have.
        QCOMPARE(ZipEntryDeclaredSize(archive, QStringLiteral("other.gbk")), qint64(-1));

        FirebirdBackupJob job;
        job.databaseFile = live;
        job.archiveFile = archive;
        const qint64 available = QStorageInfo(disk.path()).bytesAvailable();
        // Guards the premise of the test: the volume has some room, but less than the 8388608
        // bytes that the entry declares.
        QVERIFY(available > 0 && available < declared);
        const FirebirdBackupResult result = RestoreFirebirdDatabase(job);
        QCOMPARE(int(result.kind), int(FirebirdBackupResult::Kind::ExtractFailed));
        // The message shows figures in the default locale's format, for example 8,388,608 in
        // English, so the expected text is made the same way.
        QVERIFY2(result.detail.contains(QLocale().toString(declared)), qPrintable(result.detail));
        QVERIFY2(result.detail.contains(QLocale().toString(available)), qPrintable(result.detail));
        QVERIFY2(result.detail.contains(disk.path()), qPrintable(result.detail));
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("kstl.gdb") });
        // Equal free space before and after shows that nothing was left behind, not even in a file
        // the listing would miss.
        QCOMPARE(QStorageInfo(disk.path()).bytesAvailable(), available);

        // What fits is not refused by this check.
        QCOMPARE(RestoreSpaceShortage(archive, QStringLiteral("Kestrel_202601311705.gbk"), backups.path()),
            QString());
    }

    // The backup tool fails on a database that does not exist. Its output must reach the result,
    // and neither a .gbk nor a .zip may remain in the folder.
    void failingToolMakesNoArchive()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QTemporaryDir backups;
        FirebirdBackupJob job = jobFor(db, backups.path());
        job.databaseFile = db.folder() + QStringLiteral("missing.gdb");
        const FirebirdBackupResult result = BackupFirebirdDatabase(job);
        QCOMPARE(result.kind, FirebirdBackupResult::Kind::ToolFailed);
        QVERIFY(!result.toolOutput.isEmpty());
        QCOMPARE(QDir(backups.path()).entryList(QDir::Files), QStringList());
    }

    // The prefix is taken as given and the time goes down to the minute, so two backups within one
    // minute get the same name.
    void backupNameIsPrefixAndMinute()
    {
        QCOMPARE(BackupName(QStringLiteral("Pantrix_"), kNow), QStringLiteral("Pantrix_202601311705"));
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
KESTREL_TEST(TestFirebirdBackup)
#include "TestFirebirdBackup.moc"
