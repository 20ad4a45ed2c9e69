/*
 * Runs a backup and then a restore through the wired forms, and checks what the restore does to
 * the rest of the program. During the restore both worker threads, the watchdog and the database
 * connection must be down; afterwards new threads run and the connection is open again. Fake
 * workers, scripted message answers, a fixed clock and a ready password replace everything that
 * would need a user or a real transfer. The steps build on each other: the backup makes the
 * archive that the restore reads, and a row inserted between them shows whether the data went
 * back.
 */
#include "testsupport/FreshHome.h"
#include "testsupport/TestRegistry.h"

#include "FakeWorker.h"
#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "maintenance/BackupRestoreActions.h"
#include "sales_desk/BackupRestoreWiring.h"
#include "sales_desk/DatabaseWiring.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Gives -1 when the query fails, which cannot be mistaken for a row count. The false argument
// keeps Qt from opening a closed connection, so looking at the table does not change the state
// under test.
int noteRows()
{
    QSqlQuery query(QSqlDatabase::database(KestrelDatabase::kLocal1, false));
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM note_table")) && query.next()
        ? query.value(0).toInt()
        : -1;
}

} // namespace

class TestBackupRestoreWiring : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshHome> home;

private slots:
    void initTestCase() { home = std::make_unique<FreshHome>(); }
    void cleanupTestCase() { home.reset(); }

    void restoreStopsAndRemakesBothThreadsAndReconnects()
    {
        KestrelSettings::createTempInstance();
        // The hooks belong to the class and not to one form, so they outlast this test. They are
        // emptied before the wiring is installed and again at the end.
        TkstlProForm::hooks() = {};
        InstallDatabaseWiring();
        InstallBackupRestore();
        ScriptedMessageAnswers answers;
        KestrelForms forms;
        TkstlMainForm &mainForm = *forms.kstlMainForm();
        TkstlProForm &proForm = *forms.kstlProForm();
        // Both factories are set before createThreads so that the threads it makes are fakes.
        mainForm.workerThreads().setSenderFactory([] { return FakeWorker::started(); });
        mainForm.workerThreads().setCopyFactory([] { return FakeWorker::started(); });
        mainForm.workerThreads().createThreads();
        mainForm.setWatchdogRunning(true);
        QVERIFY(QSqlDatabase::database(KestrelDatabase::kLocal1, false).isOpen());
        const QString folder = proForm.settings()->text(SettingKey::BackupFolder);
        QVERIFY(QDir().mkpath(folder));

        BackupRestoreHooks hooks = BackupRestoreHooksFor(proForm);
        hooks.askPassword = [](const QString &) { return std::optional<QString>(QStringLiteral("pw")); };
        // This time gives the archive its name: 31 January 2026, 17:05 becomes
        // Kestrel_202601311705.zip, the name the restore is given further down.
        hooks.clock = [] { return QDateTime(QDate(2026, 1, 31), QTime(17, 5)); };
        BackupRestoreActions(hooks).BackUpButtonClick();
        QCOMPARE(answers.texts(), QStringList { BackupRestoreActions::kBackupEnded });
        QVERIFY(QSqlDatabase::database(KestrelDatabase::kLocal1, false).isOpen());
        // Counted after the backup, so this is the number of rows in the archive. The insert makes
        // it rows + 1, and the restore has to bring it back to rows.
        const int rows = noteRows();
        QSqlQuery insert(QSqlDatabase::database(KestrelDatabase::kLocal1, false));
        QVERIFY(insert.exec(QStringLiteral("INSERT INTO note_table VALUES ('後で消える')")));
        QCOMPARE(noteRows(), rows + 1);

        // Leaves the first tab, so that finding index 0 at the end shows that the restore switched
        // back.
        mainForm.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(2);
        // These pointers are kept for comparison alone. The threads behind them are replaced by
        // the restore, so they must not be dereferenced afterwards.
        const WorkerThread *oldSender = mainForm.FKstlSendDataTh();
        const WorkerThread *oldCopy = mainForm.FKstlDBTransTh();
        // The prompt comes before anything stops; the work itself runs with both threads gone.
        bool runningAtPrompt = false;
        // Replaces the password hook with one that also records the state at the moment of the
        // prompt: same threads, watchdog running, connection open.
        hooks.askPassword = [&](const QString &) {
            runningAtPrompt = mainForm.FKstlSendDataTh() == oldSender && mainForm.FKstlDBTransTh() == oldCopy
                && mainForm.watchdogRunning()
                && QSqlDatabase::database(KestrelDatabase::kLocal1, false).isOpen();
            return std::optional<QString>(QStringLiteral("pw"));
        };
        // RestoreButtonClick does not return until the restore is over, so a timer looks every 5
        // ms while the click keeps events running. The flag stays true once a single tick has
        // found both threads gone, the watchdog stopped and the connection closed together.
        bool stoppedWhileRestoring = false;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, &mainForm, [&] {
            stoppedWhileRestoring = stoppedWhileRestoring
                || (!mainForm.FKstlSendDataTh() && !mainForm.FKstlDBTransTh() && !mainForm.watchdogRunning()
                    && !QSqlDatabase::database(KestrelDatabase::kLocal1, false).isOpen());
        });
        watch.start();
        proForm.setRestoreFileName(QDir(folder).filePath(QStringLiteral("Kestrel_202601311705.zip")));
        // Drops the message left by the backup, so that the list compared below holds just the
        // restore's question and its closing message. OK is the answer to that question.
        answers.clear();
        answers.setNextAnswer(MsgButton::OK);
        BackupRestoreActions(hooks).RestoreButtonClick();
        QCOMPARE(answers.texts(),
            (QStringList { BackupRestoreActions::kRestoreQuestion, BackupRestoreActions::kRestoreEnded }));
        watch.stop();
        QVERIFY(runningAtPrompt);
        QVERIFY(stoppedWhileRestoring);
        QVERIFY(mainForm.FKstlSendDataTh() && mainForm.FKstlSendDataTh() != oldSender);
        QVERIFY(mainForm.FKstlDBTransTh() && mainForm.FKstlDBTransTh() != oldCopy);
        QVERIFY(mainForm.FKstlSendDataTh()->isRunning());
        QVERIFY(mainForm.FKstlDBTransTh()->isRunning());
        QVERIFY(mainForm.watchdogRunning());
        QCOMPARE(mainForm.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->currentIndex(), 0);
        QVERIFY(QSqlDatabase::database(KestrelDatabase::kLocal1, false).isOpen());
        // The row inserted after the backup is gone again.
        QCOMPARE(noteRows(), rows);
        // Stops the remade workers before the forms that hold them go out of scope.
        mainForm.workerThreads().stopThreads();
        TkstlProForm::hooks() = {};
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
KESTREL_TEST(TestBackupRestoreWiring)
#include "TestBackupRestoreWiring.moc"
