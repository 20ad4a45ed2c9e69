#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "maintenance/BackupRestoreActions.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TBackupSplashForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

namespace {

using A = BackupRestoreActions;

// A stand-in for gbak that records its arguments, the account it was given and its own command
// line, writes something as the backup file and ends with STANDIN_EXIT.
const char kStandIn[] = "#!/bin/sh\n"
                        "printf '%s\\n' \"$@\" > \"$STANDIN_DIR/args\"\n"
                        "printf '%s\\n%s\\n' \"$ISC_USER\" \"$ISC_PASSWORD\" > \"$STANDIN_DIR/env\"\n"
                        "printf '%s\\n%s\\n' \"$FIREBIRD\" \"$FIREBIRD_LOCK\" > \"$STANDIN_DIR/firebird\"\n"
                        "tr '\\000' '\\n' < /proc/$$/cmdline > \"$STANDIN_DIR/cmdline\"\n"
                        "for last; do :; done\n"
                        "echo backup > \"$last\"\n"
                        "exit ${STANDIN_EXIT:-0}\n";

QString readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct Fixture {
    TestDatabase db { QStringLiteral("kstl.gdb"), QStringLiteral("INSERT INTO note_table VALUES ('前')") };
    QTemporaryDir backups;
    QString folder = backups.path(); // typed without "/"
    QString restoreFile;
    DbMode mode = DbMode::MainPc;
    QStringList calls;
    QStringList passwords; // answers of the prompt in order; "<closed>" closes it
    QStringList labels;
    QString gbak = QStringLiteral("gbak");
    QString password; // empty: the test database's
    QDateTime now { QDate(2026, 1, 31), QTime(17, 5) };
    TBackupSplashForm splash;
    QStringList splashStates;

    BackupRestoreHooks hooks()
    {
        BackupRestoreHooks h;
        h.mode = [this] { return mode; };
        h.backupFolder = [this] { return folder; };
        h.setBackupFolder = [this](const QString &f) {
            calls << QStringLiteral("setFolder");
            folder = f;
        };
        h.restoreFile = [this] { return restoreFile; };
        h.databaseFile = [this] { return db.path(); };
        h.account = [this] { return std::pair { db.user(), password.isEmpty() ? db.password() : password }; };
        h.closeConnections = [this] {
            calls << QStringLiteral("close");
            db.connection().close();
        };
        h.reconnect = [this] { calls << QStringLiteral("reconnect"); };
        h.stopWorkers = [this] { calls << QStringLiteral("stopWorkers"); };
        h.startWorkers = [this] { calls << QStringLiteral("startWorkers"); };
        h.setBackupEnabled = [this](bool on) { calls << (on ? "backupOn" : "backupOff"); };
        h.setRestoreEnabled = [this](bool on) { calls << (on ? "restoreOn" : "restoreOff"); };
        h.askPassword = [this](const QString &label) -> std::optional<QString> {
            labels << label;
            const QString answer = passwords.isEmpty() ? QString() : passwords.takeFirst();
            if (answer == QLatin1String("<closed>"))
                return std::nullopt;
            return answer;
        };
        h.splash = &splash;
        h.clock = [this] { return now; };
        h.gbak = gbak;
        return h;
    }
    QString archive() const
    {
        return QDir(backups.path()).filePath(QStringLiteral("Kestrel_202601311705.zip"));
    }
};

} // namespace

class TestBackupRestoreActions : public QObject {
    Q_OBJECT

private slots:
    void backupIntoFolderTypedWithoutSlash()
    {
        Fixture f;
        QVERIFY2(f.db.isValid(), qPrintable(f.db.error()));
        f.passwords = QStringList { QStringLiteral("abc"), QStringLiteral("abc") };
        ScriptedMessageAnswers answers;
        A(f.hooks()).BackUpButtonClick();
        QCOMPARE(answers.texts(), QStringList { A::kBackupEnded });
        QCOMPARE(f.folder, f.backups.path() + QLatin1Char('/'));
        QVERIFY(QFileInfo(f.archive()).isFile());
        QCOMPARE(QDir(f.backups.path()).entryList(QDir::Files),
            QStringList { QStringLiteral("Kestrel_202601311705.zip") });
        QCOMPARE(f.labels, (QStringList { A::kBackupFirstLabel, A::kBackupSecondLabel }));
        QCOMPARE(f.calls,
            (QStringList { QStringLiteral("setFolder"), QStringLiteral("close"), QStringLiteral("backupOff"),
                QStringLiteral("backupOn"), QStringLiteral("reconnect") }));
        QVERIFY(!f.splash.isWorking());
    }

    void differentPasswordsMakeNoArchive()
    {
        Fixture f;
        f.passwords = QStringList { QStringLiteral("abc"), QStringLiteral("abd") };
        ScriptedMessageAnswers answers;
        A(f.hooks()).BackUpButtonClick();
        QCOMPARE(answers.texts(), (QStringList { A::kMismatch, A::kBackupEnded }));
        QCOMPARE(QDir(f.backups.path()).entryList(QDir::Files), QStringList());
        QVERIFY(f.calls.contains(QStringLiteral("reconnect")));
    }

    void toolSeesArgumentsAndAccountOnlyInItsEnvironment_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("success") << 0;
        QTest::newRow("failure") << 1;
    }
    void toolSeesArgumentsAndAccountOnlyInItsEnvironment()
    {
        QFETCH(int, exitCode);
        QTemporaryDir standIn;
        const QString gbak = standIn.filePath(QStringLiteral("gbak"));
        QFile script(gbak);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(kStandIn);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("STANDIN_DIR", QFile::encodeName(standIn.path()));
        qputenv("STANDIN_EXIT", QByteArray::number(exitCode));

        Fixture f;
        f.gbak = gbak;
        f.password = QStringLiteral("geheim-77");
        ScriptedMessageAnswers answers;
        A(f.hooks()).BackUpButtonClick();
        qunsetenv("STANDIN_DIR");
        qunsetenv("STANDIN_EXIT");

        const QStringList args
            = readFile(standIn.filePath(QStringLiteral("args"))).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(args.value(0), QStringLiteral("-t"));
        QVERIFY(args.contains(f.db.path()));
        QCOMPARE(readFile(standIn.filePath(QStringLiteral("env"))),
            f.db.user() + QLatin1Char('\n') + f.password + QLatin1Char('\n'));
        // The same engine root and lock folder as the program's own attachments.
        QCOMPARE(readFile(standIn.filePath(QStringLiteral("firebird"))),
            qEnvironmentVariable("FIREBIRD") + QLatin1Char('\n') + qEnvironmentVariable("FIREBIRD_LOCK")
                + QLatin1Char('\n'));
        QVERIFY(!qEnvironmentVariableIsEmpty("FIREBIRD"));
        const QString cmdline = readFile(standIn.filePath(QStringLiteral("cmdline")));
        QVERIFY(cmdline.contains(QStringLiteral("-t")));
        QVERIFY(!cmdline.contains(f.password));
        QVERIFY(qEnvironmentVariableIsEmpty("ISC_PASSWORD"));
        QVERIFY(qEnvironmentVariableIsEmpty("ISC_USER"));
        if (exitCode == 0) {
            QCOMPARE(answers.texts(), QStringList { A::kBackupEnded });
            QCOMPARE(QDir(f.backups.path()).entryList(QDir::Files),
                QStringList { QStringLiteral("Kestrel_202601311705.zip") });
        } else {
            QCOMPARE(answers.texts(), (QStringList { A::kSaveFailed, A::kBackupEnded }));
            QCOMPARE(QDir(f.backups.path()).entryList(QDir::Files), QStringList());
        }
    }

    void restoreRoundTripStopsAndRestartsWorkers()
    {
        Fixture f;
        QVERIFY2(f.db.isValid(), qPrintable(f.db.error()));
        f.passwords = QStringList { QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("pw") };
        {
            ScriptedMessageAnswers answers;
            A(f.hooks()).BackUpButtonClick();
        }
        QVERIFY(f.db.exec(QStringLiteral("INSERT INTO note_table VALUES ('後')")));
        f.calls.clear();
        f.restoreFile = f.archive();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::OK);
        A(f.hooks()).RestoreButtonClick();
        QCOMPARE(answers.texts(), (QStringList { A::kRestoreQuestion, A::kRestoreEnded }));
        QCOMPARE(f.calls,
            (QStringList { QStringLiteral("close"), QStringLiteral("stopWorkers"),
                QStringLiteral("restoreOff"), QStringLiteral("startWorkers"), QStringLiteral("restoreOn"),
                QStringLiteral("reconnect") }));
        QCOMPARE(f.labels.last(), A::kRestoreLabel);
        QCOMPARE(f.db.value(QStringLiteral("SELECT COUNT(*) FROM note_table")).toInt(), 2);
    }

    void restoreFailuresTellTheirMessage_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << QStringLiteral("違う") << A::kExtractFailed;
        QTest::newRow("prompt closed") << QStringLiteral("<closed>") << QString();
    }
    void restoreFailuresTellTheirMessage()
    {
        QFETCH(QString, password);
        QFETCH(QString, message);
        Fixture f;
        f.passwords = QStringList { QStringLiteral("pw"), QStringLiteral("pw"), password };
        {
            ScriptedMessageAnswers answers;
            A(f.hooks()).BackUpButtonClick();
        }
        QVERIFY(f.db.exec(QStringLiteral("INSERT INTO note_table VALUES ('残る')")));
        f.restoreFile = f.archive();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::OK);
        A(f.hooks()).RestoreButtonClick();
        const QStringList texts = answers.texts();
        QCOMPARE(texts.first(), A::kRestoreQuestion);
        QCOMPARE(texts.last(), A::kRestoreEnded);
        if (message.isEmpty())
            QCOMPARE(texts.size(), 2);
        else
            QVERIFY(texts.value(1).startsWith(message));
        QCOMPARE(f.db.value(QStringLiteral("SELECT COUNT(*) FROM note_table")).toInt(), 3);
        QVERIFY(f.calls.endsWith(QStringLiteral("reconnect")));
    }

    void guardsWarnAndTouchNothing_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("missingTarget");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup, other PC") << false << int(DbMode::OtherPc) << false << A::kNotLocalBackup;
        QTest::newRow("backup, browse") << false << int(DbMode::HqBrowse) << false << A::kNotLocalBackup;
        QTest::newRow("backup, no folder") << false << int(DbMode::MainPc) << true << A::kNoFolder;
        QTest::newRow("restore, other PC") << true << int(DbMode::OtherPc) << false << A::kNotLocalRestore;
        QTest::newRow("restore, browse") << true << int(DbMode::HqBrowse) << false << A::kNotLocalRestore;
        QTest::newRow("restore, no file") << true << int(DbMode::MainPc) << true << A::kNoFile;
    }
    void guardsWarnAndTouchNothing()
    {
        QFETCH(bool, restore);
        QFETCH(int, mode);
        QFETCH(bool, missingTarget);
        QFETCH(QString, message);
        Fixture f;
        f.mode = DbMode(mode);
        f.folder = missingTarget ? f.backups.filePath(QStringLiteral("nowhere")) : f.backups.path();
        const QString archive = f.backups.filePath(QStringLiteral("Kestrel_202601311705.zip"));
        if (!missingTarget) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        f.restoreFile = archive;
        ScriptedMessageAnswers answers;
        if (restore) {
            answers.setNextAnswer(MsgButton::OK);
            A(f.hooks()).RestoreButtonClick();
            QCOMPARE(answers.texts(), (QStringList { A::kRestoreQuestion, message }));
        } else {
            A(f.hooks()).BackUpButtonClick();
            QCOMPARE(answers.texts(), QStringList { message });
        }
        QCOMPARE(f.calls, QStringList());
        QVERIFY(f.labels.isEmpty());
    }

    void restoreQuestionCancelledDoesNothing()
    {
        Fixture f;
        f.restoreFile = f.archive();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::Cancel);
        A(f.hooks()).RestoreButtonClick();
        QCOMPARE(answers.texts(), QStringList { A::kRestoreQuestion });
        QCOMPARE(f.calls, QStringList());
    }

    void dialogsFillTheFields()
    {
        Fixture f;
        QString fileStart;
        BackupRestoreHooks hooks = f.hooks();
        hooks.chooseFolder = [](const QString &) { return QStringLiteral("/tmp/chosen"); };
        hooks.chooseFile = [&](const QString &start) {
            fileStart = start;
            return QStringLiteral("/tmp/chosen/Kestrel_1.zip");
        };
        hooks.setRestoreFile = [&](const QString &file) { f.restoreFile = file; };
        A actions(hooks);
        actions.Button6Click();
        QCOMPARE(fileStart, f.backups.path() + QLatin1Char('/'));
        QCOMPARE(f.restoreFile, QStringLiteral("/tmp/chosen/Kestrel_1.zip"));
        actions.Button7Click();
        QCOMPARE(f.folder, QStringLiteral("/tmp/chosen"));
    }
};

KESTREL_TEST(TestBackupRestoreActions)
#include "TestBackupRestoreActions.moc"
