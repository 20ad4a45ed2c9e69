/*
 * Runs backup and restore actions from start to end against a throwaway database and a temporary
 * folder, with every outside effect replaced by a hook. A test sets up a Fixture, turns it into
 * hooks, calls a click method, and then compares the message texts, the prompt labels, the ordered
 * call log and the files left in the folder. The restore tests that reach the unpacking step first
 * make a backup with the same Fixture, because they need a real archive made with known prompt
 * answers. Settings such as passwords and the tool path must be in place before the hooks are
 * used.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "maintenance/BackupRestoreActions.h"
#include "shared/AppDataFolder.h"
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

// Holds the state that the hooks read and change. The lambdas made by hooks() capture this
// object's address, so it has to stay in place and outlive the actions object that uses them.
struct Fixture {
    // The restore tests count rows in note_table: this one row plus the one the new database
    // already holds make 2, and a row added after the backup makes 3.
    TestDatabase db { QStringLiteral("kstl.gdb"), QStringLiteral("INSERT INTO note_table VALUES ('前')") };
    QTemporaryDir backups;
    // Initialised from backups, so it must stay declared after it: members are initialised in the
    // order of declaration.
    QString folder = backups.path(); // typed without "/"
    QString restoreFile;
    DbMode mode = DbMode::MainPc;
    // Log of the hooks that change something, in the order they ran. Hooks that only read, such as
    // mode or restoreFile, leave no entry, so an empty list means that nothing was closed,
    // stopped, switched or stored.
    QStringList calls;
    QStringList passwords; // answers of the prompt in order; "<closed>" closes it
    QStringList labels;
    QString gbak = QStringLiteral("gbak");
    QString password; // empty: the test database's
    // Fixed time behind the clock hook. 31 January 2026, 17:05 becomes 202601311705 in the archive
    // name, so tests can compare exact file names.
    QDateTime now { QDate(2026, 1, 31), QTime(17, 5) };
    TBackupSplashForm splash;
    QStringList splashStates;

    // Most hooks go through this object when they are called, so later changes to mode, folder or
    // restoreFile still take effect. The tool path is copied as it is now and must be set before
    // this call.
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
        // This hook really closes the test connection besides logging the call, whereas reconnect,
        // stopWorkers and startWorkers only log.
        h.closeConnections = [this] {
            calls << QStringLiteral("close");
            db.connection().close();
        };
        h.reconnect = [this] { calls << QStringLiteral("reconnect"); };
        h.stopWorkers = [this] { calls << QStringLiteral("stopWorkers"); };
        h.startWorkers = [this] { calls << QStringLiteral("startWorkers"); };
        h.setBackupEnabled = [this](bool on) { calls << (on ? "backupOn" : "backupOff"); };
        h.setRestoreEnabled = [this](bool on) { calls << (on ? "restoreOn" : "restoreOff"); };
        // The label is logged before the answer is looked up, so a prompt that gets closed is
        // recorded too. A closed prompt yields no value, which is different from an empty answer.
        h.askPassword = [this](const QString &label) -> std::optional<QString> {
            labels << label;
            // Once the scripted answers run out, the prompt returns an empty string instead of
            // closing. Tests that set no passwords therefore answer both backup prompts with
            // nothing.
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
    // Path the backup is expected to get from the fixed clock. It is built from the temporary
    // folder itself, so it stays the same when a test or the setFolder hook changes folder.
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
        // The action stores the folder back through the setFolder hook with the missing slash
        // added, which is also why setFolder heads the call log below.
        QCOMPARE(f.folder, f.backups.path() + QLatin1Char('/'));
        QVERIFY(QFileInfo(f.archive()).isFile());
        // Comparing the whole file list, not just the presence of the archive, also shows that no
        // intermediate file stays behind in the backup folder.
        QCOMPARE(QDir(f.backups.path()).entryList(QDir::Files),
            QStringList { QStringLiteral("Kestrel_202601311705.zip") });
        QCOMPARE(f.labels, (QStringList { A::kBackupFirstLabel, A::kBackupSecondLabel }));
        // The order is part of the check: the folder is stored before the database is touched, the
        // connection is closed before the button goes off, and reconnecting comes last, once the
        // button is on again.
        QCOMPARE(f.calls,
            (QStringList { QStringLiteral("setFolder"), QStringLiteral("close"), QStringLiteral("backupOff"),
                QStringLiteral("backupOn"), QStringLiteral("reconnect") }));
        QVERIFY(!f.splash.isWorking());
    }

    void differentPasswordsMakeNoArchive()
    {
        Fixture f;
        // The two answers differ in the last letter only, abc against abd, so the comparison must
        // cover the whole text.
        f.passwords = QStringList { QStringLiteral("abc"), QStringLiteral("abd") };
        ScriptedMessageAnswers answers;
        A(f.hooks()).BackUpButtonClick();
        QCOMPARE(answers.texts(), (QStringList { A::kMismatch, A::kBackupEnded }));
        QCOMPARE(QDir(f.backups.path()).entryList(QDir::Files), QStringList());
        // The mismatch shows up after the connection has been closed, so this exit too has to
        // reconnect, or the program would go on without its database.
        QVERIFY(f.calls.contains(QStringLiteral("reconnect")));
    }

    void toolSeesArgumentsAndAccountOnlyInItsEnvironment_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("success") << 0;
        QTest::newRow("failure") << 1;
    }
    // Puts a shell script in place of the real tool and looks at what the script recorded. The
    // account has to reach the tool through its environment, because a command line can be read by
    // other processes. The script reads /proc, so the test needs a system that has it.
    void toolSeesArgumentsAndAccountOnlyInItsEnvironment()
    {
        QFETCH(int, exitCode);
        QTemporaryDir standIn;
        const QString gbak = standIn.filePath(QStringLiteral("gbak"));
        QFile script(gbak);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(kStandIn);
        // The script has to be written out and closed before it is started, and it needs the
        // execute permission set on the next line.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The child process inherits these two variables, which tell the script where to write its
        // records and which exit code to return.
        qputenv("STANDIN_DIR", QFile::encodeName(standIn.path()));
        qputenv("STANDIN_EXIT", QByteArray::number(exitCode));

        Fixture f;
        f.gbak = gbak;
        f.password = QStringLiteral("geheim-77");
        ScriptedMessageAnswers answers;
        A(f.hooks()).BackUpButtonClick();
        // Removed right after the click and before the first check: a failing QCOMPARE or QVERIFY
        // returns from the function at once, and the variables would then leak into later tests.
        qunsetenv("STANDIN_DIR");
        qunsetenv("STANDIN_EXIT");

        // The script prints one argument per line; skipping empty parts drops the piece after the
        // final line break.
        const QStringList args
            = readFile(standIn.filePath(QStringLiteral("args"))).split('\n', Qt::SkipEmptyParts);
        // value(0) gives an empty string for an empty list, so a tool that was never started fails
        // the comparison instead of stopping the program on a bad index.
        QCOMPARE(args.value(0), QStringLiteral("-t"));
        QVERIFY(args.contains(f.db.path()));
        QCOMPARE(readFile(standIn.filePath(QStringLiteral("env"))),
            f.db.user() + QLatin1Char('\n') + f.password + QLatin1Char('\n'));
        // The same engine root and lock folder as the program's own attachments.
        QCOMPARE(readFile(standIn.filePath(QStringLiteral("firebird"))),
            qEnvironmentVariable("FIREBIRD") + QLatin1Char('\n') + qEnvironmentVariable("FIREBIRD_LOCK")
                + QLatin1Char('\n'));
        // Without this check the comparison above could pass with nothing set, since two unset
        // variables would look equal on both sides.
        QVERIFY(!qEnvironmentVariableIsEmpty("FIREBIRD"));
        const QString cmdline = readFile(standIn.filePath(QStringLiteral("cmdline")));
        // Finding a known argument first proves that the command line was really recorded.
        // Otherwise the absence of the password on the next line would also hold for an empty
        // file.
        QVERIFY(cmdline.contains(QStringLiteral("-t")));
        QVERIFY(!cmdline.contains(f.password));
        // The account variables must be set for the child alone; the program's own environment
        // stays without them.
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
        // Two answers for the prompts of the backup and the third for the single prompt of the
        // restore.
        f.passwords = QStringList { QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("pw") };
        {
            // The inner block ends this object before the next one is made, so the texts compared
            // later belong to the restore alone.
            ScriptedMessageAnswers answers;
            A(f.hooks()).BackUpButtonClick();
        }
        // Added after the backup, so a restore that really replaces the database makes this row
        // vanish again.
        QVERIFY(f.db.exec(QStringLiteral("INSERT INTO note_table VALUES ('後')")));
        f.calls.clear();
        f.restoreFile = f.archive();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::OK);
        A(f.hooks()).RestoreButtonClick();
        QCOMPARE(answers.texts(), (QStringList { A::kRestoreQuestion, A::kRestoreEnded }));
        // The connection is closed and the workers are stopped before the database is replaced.
        // They start again before the button comes back and the program reconnects.
        QCOMPARE(f.calls,
            (QStringList { QStringLiteral("close"), QStringLiteral("stopWorkers"),
                QStringLiteral("restoreOff"), QStringLiteral("startWorkers"), QStringLiteral("restoreOn"),
                QStringLiteral("reconnect") }));
        QCOMPARE(f.labels.last(), A::kRestoreLabel);
        // The count goes from 2 at the backup to 3 with the added row and back to 2 after the
        // restore.
        QCOMPARE(f.db.value(QStringLiteral("SELECT COUNT(*) FROM note_table")).toInt(), 2);
    }

    void restoreFailuresTellTheirMessage_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("texts"); // after the question
        QTest::addColumn<QStringList>("calls");
        const QStringList fullRun { QStringLiteral("close"), QStringLiteral("stopWorkers"),
            QStringLiteral("restoreOff"), QStringLiteral("startWorkers"), QStringLiteral("restoreOn"),
            QStringLiteral("reconnect") };
        // A wrong password is noticed only while unpacking, when everything has been stopped
        // already, so the full sequence has to run and bring workers, button and connection back.
        QTest::newRow("wrong password")
            << QStringLiteral("違う") << QStringList { A::kExtractFailed, A::kRestoreEnded } << fullRun;
        // Nothing was stopped: the prompt comes first.
        QTest::newRow("prompt closed")
            << QStringLiteral("<closed>") << QStringList { A::kRestoreCancelled } << QStringList();
    }
    void restoreFailuresTellTheirMessage()
    {
        QFETCH(QString, password);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, calls);
        Fixture f;
        // The backup uses up the first two answers, which leaves the row's own answer for the
        // restore prompt.
        f.passwords = QStringList { QStringLiteral("pw"), QStringLiteral("pw"), password };
        {
            ScriptedMessageAnswers answers;
            A(f.hooks()).BackUpButtonClick();
        }
        QVERIFY(f.db.exec(QStringLiteral("INSERT INTO note_table VALUES ('残る')")));
        f.restoreFile = f.archive();
        f.calls.clear();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::OK);
        A(f.hooks()).RestoreButtonClick();
        // The question is the same for each row and is taken off first, so the rest lines up with
        // the texts column. The size check after it keeps the index in the loop within range.
        QStringList shown = answers.texts();
        QCOMPARE(shown.takeFirst(), A::kRestoreQuestion);
        QCOMPARE(shown.size(), texts.size());
        // Only the beginning of each message is compared, so a message may carry details after the
        // fixed text.
        for (qsizetype i = 0; i < texts.size(); ++i)
            QVERIFY2(shown.at(i).startsWith(texts.at(i)), qPrintable(shown.at(i)));
        QCOMPARE(f.calls, calls);
        // All 3 rows are still there, including the one added after the backup, so the failed or
        // cancelled restore did not replace the database.
        QCOMPARE(f.db.value(QStringLiteral("SELECT COUNT(*) FROM note_table")).toInt(), 3);
    }

    void archiveWithoutPasswordRestoresWithoutPrompt()
    {
        Fixture f;
        QVERIFY2(f.db.isValid(), qPrintable(f.db.error()));
        // Both prompts of the backup left empty: an archive without a password.
        {
            ScriptedMessageAnswers answers;
            QVERIFY(A(f.hooks()).BackUpButtonClick());
        }
        QVERIFY(!BackupArchiveIsEncrypted(f.archive()));
        // Counted between the backup and the extra row, so it is the number the restore must bring
        // back.
        const int backedUp = f.db.value(QStringLiteral("SELECT COUNT(*) FROM note_table")).toInt();
        QVERIFY(f.db.exec(QStringLiteral("INSERT INTO note_table VALUES ('後')")));
        // The backup logged two prompt labels. With those cleared, an empty list at the end means
        // the restore itself asked for nothing.
        f.labels.clear();
        f.restoreFile = f.archive();
        ScriptedMessageAnswers answers;
        answers.setNextAnswer(MsgButton::OK);
        A(f.hooks()).RestoreButtonClick();
        QCOMPARE(answers.texts(), (QStringList { A::kRestoreQuestion, A::kRestoreEnded }));
        QCOMPARE(f.labels, QStringList());
        QCOMPARE(f.db.value(QStringLiteral("SELECT COUNT(*) FROM note_table")).toInt(), backedUp);
    }

    void defaultFolderIsMadeTypedFolderIsNot_data()
    {
        QTest::addColumn<bool>("programDefault");
        QTest::newRow("the program's default") << true;
        QTest::newRow("a typed folder") << false;
    }
    // Only the program's default folder is created when it is missing. A missing folder that was
    // typed is refused with a message, so that a typing mistake does not silently become a new
    // folder.
    void defaultFolderIsMadeTypedFolderIsNot()
    {
        QFETCH(bool, programDefault);
        Fixture f;
        QVERIFY2(f.db.isValid(), qPrintable(f.db.error()));
        f.folder = programDefault ? DefaultBackupFolder()
                                  : AppDataFolder() + QStringLiteral("/deVudu/db-backup2/");
        QDir(f.folder).removeRecursively(); // as on a new account (the run's home is a fresh one)
        ScriptedMessageAnswers answers;
        const bool made = A(f.hooks()).BackUpButtonClick();
        QCOMPARE(made, programDefault);
        if (programDefault) {
            QCOMPARE(answers.texts(), QStringList { A::kBackupEnded });
            QCOMPARE(QDir(f.folder).entryList(QDir::Files),
                QStringList { QStringLiteral("Kestrel_202601311705.zip") });
            // The new folder must grant no reading to the group or others and no writing to
            // others. The mask keeps just those three bits, and the result has to be empty.
            QCOMPARE(QFile::permissions(f.folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                QFile::Permissions());
        } else {
            QCOMPARE(answers.texts(), QStringList { A::kNoFolder });
            QVERIFY(!QFileInfo::exists(f.folder));
        }
    }

    void splashIsHiddenAtEveryMessageAndPrompt_data()
    {
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QString>("gbak");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("made");
        QTest::newRow("made") << QStringList { "pw", "pw" } << QStringLiteral("gbak")
                              << QStringList { A::kBackupEnded } << true;
        QTest::newRow("passwords differ") << QStringList { "pw", "px" } << QStringLiteral("gbak")
                                          << QStringList { A::kMismatch, A::kBackupEnded } << false;
        // A path that doesn't exist makes the tool fail to start, a different failure from a tool
        // that runs and returns an error code.
        QTest::newRow("tool fails") << QStringList { "pw", "pw" } << QStringLiteral("/nonexistent/gbak")
                                    << QStringList { A::kSaveFailed, A::kBackupEnded } << false;
    }
    // Looks at the splash at the very moment a message or prompt appears, since its state after
    // the click would not show whether it had covered one.
    void splashIsHiddenAtEveryMessageAndPrompt()
    {
        QFETCH(QStringList, passwords);
        QFETCH(QString, gbak);
        QFETCH(QStringList, texts);
        QFETCH(bool, made);
        Fixture f;
        QVERIFY2(f.db.isValid(), qPrintable(f.db.error()));
        f.passwords = passwords;
        f.gbak = gbak;
        // As the close shows it: on top before the backup begins.
        f.splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.splash));
        BackupRestoreHooks hooks = f.hooks();
        QStringList coveredBy;
        // The original hook is kept and called by the wrapper, so labels and scripted answers work
        // as in the other tests.
        const auto prompt = hooks.askPassword;
        hooks.askPassword = [&](const QString &label) {
            if (f.splash.isVisible())
                coveredBy << label;
            return prompt(label);
        };
        QStringList shown;
        // Installed for the whole program in place of the scripted answers. It refers to local
        // variables, so the previous answerer must be put back before the checks below, any of
        // which may leave the function early.
        const MessageAnswerer previous = SetMessageAnswerer([&](const AppMessage &message) {
            shown << message.text;
            if (f.splash.isVisible())
                coveredBy << message.text;
            return MsgButton::OK;
        });
        const bool result = A(hooks).BackUpButtonClick();
        SetMessageAnswerer(previous);
        QCOMPARE(result, made);
        QCOMPARE(shown, texts);
        // Collecting the texts instead of a flag makes a failure name the message or prompt that
        // was covered.
        QCOMPARE(coveredBy, QStringList());
    }

    void guardsWarnAndTouchNothing_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("missingTarget");
        QTest::addColumn<QString>("message");
        // The mode travels as an int, so the enum need not be registered as a Qt meta type for the
        // data table.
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
        // An empty file will do as the archive: the rows that have a target are refused because of
        // the mode, before the content matters.
        if (!missingTarget) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        f.restoreFile = archive;
        ScriptedMessageAnswers answers;
        if (restore) {
            answers.setNextAnswer(MsgButton::OK);
            A(f.hooks()).RestoreButtonClick();
            // For a restore the question comes before the guards, so it must be answered OK for
            // the warning to appear.
            QCOMPARE(answers.texts(), (QStringList { A::kRestoreQuestion, message }));
        } else {
            QVERIFY(!A(f.hooks()).BackUpButtonClick());
            QCOMPARE(answers.texts(), QStringList { message });
            QCOMPARE(QFileInfo::exists(f.folder), !missingTarget); // a typed folder is never made
        }
        // Not even setFolder may be logged, although the folder is given without its slash: a
        // refused click stores nothing.
        QCOMPARE(f.calls, QStringList());
        QVERIFY(f.labels.isEmpty());
    }

    void restoreQuestionCancelledDoesNothing()
    {
        Fixture f;
        // No such file exists here. Since only the question appears and no warning about the file,
        // cancelling ends the click before the file is looked at.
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
        // Runs before Button7Click because the starting folder checked here comes from the
        // fixture's folder, which the second click replaces. The dialog gets it with the slash
        // added.
        actions.Button6Click();
        QCOMPARE(fileStart, f.backups.path() + QLatin1Char('/'));
        QCOMPARE(f.restoreFile, QStringLiteral("/tmp/chosen/Kestrel_1.zip"));
        actions.Button7Click();
        // The chosen folder is stored as the dialog returned it; no slash is added at this point.
        QCOMPARE(f.folder, QStringLiteral("/tmp/chosen"));
    }
};

KESTREL_TEST(TestBackupRestoreActions)
#include "TestBackupRestoreActions.moc"
