/*
 * Runs the settings form's backup and restore on real database files in a temporary folder, from
 * the button through the password prompt to the messages shown. Fixture supplies the files, the
 * ini and a form whose clock and prompt are replaced, so the archive's name and the answers are
 * known beforehand. The restore tests first make a backup of one goods row and then add a second:
 * afterwards one row means the backup came back, two that the file was kept. Who holds the goods
 * file open matters throughout, since a restore fails while another connection has it.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/PantrixDatabase.h"
#include "goods_editor/PantrixSettings.h"
#include "goods_editor/TptrxBackupRestorePassForm.h"
#include "goods_editor/TptrxProForm.h"
#include "shared/BackupRestoreFlow.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/TBackupSplashForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

using Flow = BackupRestoreFlow;

// Pantrix's folder with both database files, a backup folder and its Pantrix.ini.
struct Fixture {
    // Declared first because the paths below are built from it, and because members are destroyed
    // in reverse order: the databases end before their folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<TestDatabase> kstl;
    std::unique_ptr<TestDatabase> goods;
    QString dbFolder = dir.filePath(QStringLiteral("db"));
    QString backups = dir.filePath(QStringLiteral("backup")); // typed without "/"
    QStringList labels;
    QStringList passwords; // the prompt's answers in order; "<closed>" closes it

    // The mode lines go in at the top of the ini's [DB] section and must end with a line break, or
    // LocalDBName would run on in the same line.
    explicit Fixture(const QString &mode = QStringLiteral("ServerType1=1\nServerType2=0\n"))
    {
        QDir().mkpath(dbFolder);
        QDir().mkpath(backups);
        kstl = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), QString(), dbFolder + '/');
        goods = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"),
            QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME) VALUES ('4901234567894', '前')"),
            dbFolder + '/');
        // The fixture's own connection must not hold the goods file when the form backs it up or
        // restores it.
        goods->connection().close();
        QFile file(dir.filePath(QStringLiteral("Pantrix.ini")));
        // The arg() call with several arguments fills the places in one pass, so a "%" in a path
        // is not taken for a further place. The file is closed when the constructor ends, so the
        // ini is complete before a test creates its PantrixSettings.
        if (file.open(QIODevice::WriteOnly))
            file.write(
                QStringLiteral("[DB]\n%1LocalDBName=%2\nServerDBName=%2\nUSER=%3\nPASS=%4\nBackupFolder=%5\n")
                    .arg(mode, dbFolder, goods->user(), goods->password(), backups)
                    .toUtf8());
    }
    bool isValid() const { return kstl->isValid() && goods->isValid(); }

    // The clock stands at 2026-01-31 17:05, which gives the archive name Pantrix_202601311705.zip
    // that archive() expects. The prompt refers back to this fixture, so the fixture must outlive
    // the form.
    std::unique_ptr<TptrxProForm> form(PantrixSettings &settings, PantrixDatabase &database)
    {
        auto made = std::make_unique<TptrxProForm>(settings, database, nullptr, nullptr);
        made->setBackupClock([] { return QDateTime(QDate(2026, 1, 31), QTime(17, 5)); });
        made->setPasswordPrompt([this](const QString &label) -> std::optional<QString> {
            labels << label;
            // With no answers left the prompt returns an empty password, which is not the same as
            // a closed prompt: the first makes an archive without a password, the second cancels.
            const QString answer = passwords.isEmpty() ? QString() : passwords.takeFirst();
            if (answer == QLatin1String("<closed>"))
                return std::nullopt;
            return answer;
        });
        return made;
    }
    QString archive() const { return backups + QStringLiteral("/Pantrix_202601311705.zip"); }
    // Counting opens the fixture's connection, so it is closed again afterwards. Tests rely on
    // this: a count just before a restore also releases the file.
    int goodsRows()
    {
        const int rows = goods->value(QStringLiteral("SELECT COUNT(*) FROM GOODS_TABLE")).toInt();
        goods->connection().close();
        return rows;
    }
};

template <class W> W *child(QWidget *window, const char *name)
{
    return window->findChild<W *>(QString::fromLatin1(name));
}

// Looks at the program's own goods connection, not at the fixture's, which is a separate one to
// the same file.
bool goodsOpen()
{
    return PantrixDatabase::database(PantrixDatabase::kGoods).isOpen();
}

} // namespace

class TestPantrixBackupRestore : public QObject {
    Q_OBJECT

private slots:
    void backupAtFixedClockLeavesOnlyTheArchive()
    {
        Fixture f;
        QVERIFY2(f.isValid(), qPrintable(f.goods->error()));
        PantrixSettings settings(f.dir.filePath(QStringLiteral("Pantrix.ini")));
        PantrixDatabase database;
        ScriptedMessageAnswers answers;
        auto form = f.form(settings, database);
        TBackupSplashForm splash;
        form->setBackupWindows(&splash, nullptr);
        splash.show(); // as the main window's close shows it
        // Has to be open here, or the closed state noted inside the prompt would say nothing about
        // the backup.
        QVERIFY(goodsOpen());
        f.passwords = QStringList { QStringLiteral("pw"), QStringLiteral("pw") };
        bool closedWhileAsked = false;
        // Replaces the fixture's prompt to look at the connection at the moment the password is
        // asked for. The value is overwritten at each call, so the one checked is from the second
        // prompt.
        form->setPasswordPrompt([&](const QString &label) {
            f.labels << label;
            closedWhileAsked = !goodsOpen();
            return std::optional<QString>(f.passwords.takeFirst());
        });
        QTest::mouseClick(child<QPushButton>(form.get(), "Button4"), Qt::LeftButton);
        QCOMPARE(answers.texts(), QStringList { Flow::kBackupEnded });
        QCOMPARE(f.labels, (QStringList { Flow::kBackupFirstLabel, Flow::kBackupSecondLabel }));
        QVERIFY(closedWhileAsked);
        // The archive alone may remain in the backup folder, with no intermediate file beside it.
        QCOMPARE(QDir(f.backups).entryList(QDir::Files),
            QStringList { QStringLiteral("Pantrix_202601311705.zip") });
        // The ini gives the folder without a final "/", and the form shows it with one.
        QCOMPARE(child<QLineEdit>(form.get(), "BackupFolderLEdit")->text(), f.backups + '/');
        QVERIFY(!splash.isWorking());
        // Its fixed text, and out of the way of the end message it would cover.
        QCOMPARE(splash.step(), QStringLiteral("バックアップ中..."));
        QVERIFY(!splash.isVisible());
        QVERIFY(child<QPushButton>(form.get(), "Button4")->isEnabled());
        // Connected again, silently.
        QVERIFY(goodsOpen());
    }

    void restoreBringsTheBackupBackWithoutQuestion()
    {
        Fixture f;
        QVERIFY2(f.isValid(), qPrintable(f.goods->error()));
        PantrixSettings settings(f.dir.filePath(QStringLiteral("Pantrix.ini")));
        PantrixDatabase database;
        auto form = f.form(settings, database);
        // Two answers go to the backup, which asks twice, and the third to the restore.
        f.passwords = QStringList { QStringLiteral("pw"), QStringLiteral("pw"), QStringLiteral("pw") };
        {
            // This object ends with the block, so the backup's end message is not among those
            // compared after the restore.
            ScriptedMessageAnswers answers;
            form->Button4Click();
        }
        QVERIFY(f.goods->exec(QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE) VALUES ('4909999999996')")));
        // Confirms the row added since the backup and, through goodsRows(), closes the connection
        // that the insert opened; the restore would fail with it open.
        QCOMPARE(f.goodsRows(), 2);
        child<QLineEdit>(form.get(), "RestoreFileLEdit")->setText(f.archive());
        ScriptedMessageAnswers answers;
        QTest::mouseClick(child<QPushButton>(form.get(), "Button5"), Qt::LeftButton);
        QCOMPARE(answers.texts(), QStringList { TptrxProForm::kRestoreEnded });
        QCOMPARE(f.labels.last(), Flow::kRestoreLabel);
        QVERIFY(goodsOpen());
        QCOMPARE(f.goodsRows(), 1);
    }

    void archiveWithoutPasswordRestoresWithoutPrompt()
    {
        Fixture f;
        QVERIFY2(f.isValid(), qPrintable(f.goods->error()));
        PantrixSettings settings(f.dir.filePath(QStringLiteral("Pantrix.ini")));
        PantrixDatabase database;
        auto form = f.form(settings, database);
        {
            ScriptedMessageAnswers answers;
            form->Button4Click(); // both prompts left empty
        }
        QVERIFY(!BackupArchiveIsEncrypted(f.archive()));
        QVERIFY(f.goods->exec(QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE) VALUES ('4909999999996')")));
        QCOMPARE(f.goodsRows(), 2);
        // Drops the labels of the backup's two prompts, so that an empty list later shows the
        // restore itself asked nothing.
        f.labels.clear();
        child<QLineEdit>(form.get(), "RestoreFileLEdit")->setText(f.archive());
        ScriptedMessageAnswers answers;
        form->Button5Click();
        QCOMPARE(answers.texts(), QStringList { TptrxProForm::kRestoreEnded });
        QCOMPARE(f.labels, QStringList());
        QCOMPARE(f.goodsRows(), 1);
    }

    // Makes the restore fail at a different point in each row: the file in use, the prompt closed,
    // the archive not extracted, the tool not started. A closed prompt gives the cancel message
    // alone; the other three give their reason first and then the end message.
    void restoreFailuresKeepTheFile_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("gbak");
        QTest::addColumn<QString>("message"); // empty: only the last message
        QTest::addColumn<QString>("last");
        QTest::newRow("held by another connection") << QStringLiteral("pw") << true << QString()
                                                    << Flow::kRestoreFailed << TptrxProForm::kRestoreEnded;
        QTest::newRow("prompt closed")
            << QStringLiteral("<closed>") << false << QString() << QString() << Flow::kRestoreCancelled;
        QTest::newRow("wrong password") << QStringLiteral("違う") << false << QString()
                                        << Flow::kExtractFailed << TptrxProForm::kRestoreEnded;
        QTest::newRow("tool not started")
            << QStringLiteral("pw") << false << QStringLiteral("/nonexistent/gbak")
            << TptrxProForm::kToolNotStarted << TptrxProForm::kRestoreEnded;
    }
    void restoreFailuresKeepTheFile()
    {
        QFETCH(QString, password);
        QFETCH(bool, held);
        QFETCH(QString, gbak);
        QFETCH(QString, message);
        QFETCH(QString, last);
        Fixture f;
        QVERIFY2(f.isValid(), qPrintable(f.goods->error()));
        PantrixSettings settings(f.dir.filePath(QStringLiteral("Pantrix.ini")));
        PantrixDatabase database;
        auto form = f.form(settings, database);
        f.passwords = QStringList { QStringLiteral("pw"), QStringLiteral("pw"), password };
        {
            ScriptedMessageAnswers answers;
            form->Button4Click();
        }
        QVERIFY(f.goods->exec(QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE) VALUES ('4909999999996')")));
        // The insert above left the fixture's connection open. The "held" row keeps it so, and it
        // becomes the obstacle; the other rows close it so that they reach their own failure.
        if (!held)
            f.goods->connection().close();
        // Set after the backup has run, because the backup needs a working tool to make the
        // archive.
        if (!gbak.isEmpty())
            form->setGbak(gbak);
        child<QLineEdit>(form.get(), "RestoreFileLEdit")->setText(f.archive());
        ScriptedMessageAnswers answers;
        form->Button5Click();
        const QStringList texts = answers.texts();
        QCOMPARE(texts.last(), last);
        if (message.isEmpty()) {
            QCOMPARE(texts.size(), 1);
        } else {
            QCOMPARE(texts.size(), 2);
            // Compared by its beginning, since details may follow the fixed text, such as the
            // process that holds the file.
            QVERIFY2(texts.first().startsWith(message), qPrintable(texts.first()));
        }
        // The connection that holds the file is this program's own: it is named with its process.
        if (held)
            QVERIFY2(
                texts.first().contains(QStringLiteral("(PID %1)").arg(QCoreApplication::applicationPid())),
                qPrintable(texts.first()));
        // Two rows mean the file still has what was written after the backup; a restore that went
        // through would leave one.
        QCOMPARE(f.goodsRows(), 2);
        QVERIFY(QFile::exists(f.goods->path()));
        QVERIFY(goodsOpen());
    }

    // A server setting and a setting with neither mode chosen are both refused as not local. In
    // the two "missing" rows the mode is local, so the absent folder or file is the one thing left
    // to warn about.
    void guardsWarnAndTouchNothing_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("message");
        const QString server = QStringLiteral("ServerType1=0\nServerType2=1\n");
        const QString local = QStringLiteral("ServerType1=1\nServerType2=0\n");
        const QString neither = QStringLiteral("ServerType1=0\nServerType2=0\n");
        QTest::newRow("backup, server") << false << server << false << Flow::kNotLocalBackup;
        QTest::newRow("backup, no mode") << false << neither << false << Flow::kNotLocalBackup;
        QTest::newRow("backup, no folder") << false << local << true << Flow::kNoFolder;
        QTest::newRow("restore, server") << true << server << false << Flow::kNotLocalRestore;
        QTest::newRow("restore, no file") << true << local << true << Flow::kNoFile;
    }
    void guardsWarnAndTouchNothing()
    {
        QFETCH(bool, restore);
        QFETCH(QString, mode);
        QFETCH(bool, missing);
        QFETCH(QString, message);
        Fixture f(mode);
        QVERIFY2(f.isValid(), qPrintable(f.goods->error()));
        PantrixSettings settings(f.dir.filePath(QStringLiteral("Pantrix.ini")));
        PantrixDatabase database;
        // Creating the form may already show messages, for example when the mode's database cannot
        // be reached. They go to an object that ends with the lambda, so the list compared below
        // starts empty.
        auto form = [&] {
            ScriptedMessageAnswers quiet;
            return f.form(settings, database);
        }();
        // Whether the connection is open at this point depends on the mode, so the test compares
        // before and after instead of expecting one state.
        const bool wasOpen = goodsOpen();
        const QString archive = f.backups + QStringLiteral("/Pantrix_202601311705.zip");
        // An empty file will do, as the guard stops the restore before the archive is read. With
        // the file present, the server row can be refused only for its mode.
        if (!missing) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        child<QLineEdit>(form.get(), "RestoreFileLEdit")->setText(archive);
        // The same flag serves both directions: the archive was not created above, and the backup
        // folder is now one that does not exist.
        if (missing)
            child<QLineEdit>(form.get(), "BackupFolderLEdit")
                ->setText(f.backups + QStringLiteral("/nowhere"));
        ScriptedMessageAnswers answers;
        if (restore)
            form->Button5Click();
        else
            form->Button4Click();
        QCOMPARE(answers.texts(), QStringList { message });
        QVERIFY(f.labels.isEmpty());
        QCOMPARE(goodsOpen(), wasOpen);
    }

    void realPromptShowsItsNoteAndClosingCancels()
    {
        Fixture f;
        QVERIFY2(f.isValid(), qPrintable(f.goods->error()));
        PantrixSettings settings(f.dir.filePath(QStringLiteral("Pantrix.ini")));
        PantrixDatabase database;
        auto form = f.form(settings, database);
        f.passwords = QStringList { QStringLiteral("pw"), QStringLiteral("pw") };
        {
            ScriptedMessageAnswers answers;
            form->Button4Click();
        }
        TptrxBackupRestorePassForm prompt;
        // An empty function takes the scripted prompt away again, so the form uses the real window
        // handed over on the next line.
        form->setPasswordPrompt({});
        form->setBackupWindows(nullptr, &prompt);
        QString note;
        QString label;
        // Button5Click does not return until the prompt is closed, so the closing is queued
        // beforehand and runs from the event loop while the prompt is open. The texts are copied
        // there, as the user would see them.
        QTimer::singleShot(0, &prompt, [&] {
            QTRY_VERIFY(prompt.isVisible());
            note = child<QLabel>(&prompt, "Label2")->text();
            label = child<QLabel>(&prompt, "Label1")->text();
            prompt.reject();
        });
        QVERIFY(f.goods->exec(QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE) VALUES ('4909999999996')")));
        // Released so that the restore gets as far as the prompt and is ended by its closing, not
        // by a file in use.
        f.goods->connection().close();
        child<QLineEdit>(form.get(), "RestoreFileLEdit")->setText(f.archive());
        ScriptedMessageAnswers answers;
        form->Button5Click();
        QCOMPARE(answers.texts(), QStringList { Flow::kRestoreCancelled });
        QCOMPARE(note, TptrxBackupRestorePassForm::kNote);
        // The constant separates its lines with a carriage return, while the label shows them with
        // a line feed.
        QCOMPARE(label, QString(Flow::kRestoreLabel).replace('\r', '\n'));
        QCOMPARE(prompt.windowTitle(), QStringLiteral("Pantrix for Kestrel - バックアップ・リストア"));
        QCOMPARE(f.goodsRows(), 2);
    }
};

KESTREL_TEST(TestPantrixBackupRestore)
#include "TestPantrixBackupRestore.moc"
