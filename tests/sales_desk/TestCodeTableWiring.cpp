/*
 * Presses the refresh button of the settings window with a master database on a test server and a
 * local database on the program's own connection, then reads the date labels. The master account
 * goes into temporary settings, the answers to the message boxes are scripted, and a counter takes
 * the place of the reconnect hook. One accepted refresh is followed by a declined one, so the
 * second must leave the counter as it was. The hooks and the named connection are shared by the
 * whole process and are put back at the end.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestFirebirdServer.h"
#include "testsupport/TestRegistry.h"

#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "sales_desk/CodeTableWiring.h"
#include "sales_desk/TkstlProForm.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"
#include "shared/ScriptedMessageAnswers.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTest>

// The settings window's refresh button and date labels, over the program's local connection.
class TestCodeTableWiring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    void buttonRefreshesAndLabelsShowTheMastersDate()
    {
        // Declared before the master database, which holds a pointer to it, so that it is
        // destroyed after that database.
        TestFirebirdServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        TestDatabase master(QStringLiteral("master.gdb"),
            TestDatabase::Options {
                WithoutSeededCodes(QStringLiteral(
                    "INSERT INTO UPDATE_TABLE VALUES ('code_update_date', '2024-04-01');"
                    "INSERT INTO LQRATE_TABLE VALUES (1, '11', 181000, 0, 0, 0, 100, '2023-10-01');")),
                {}, DatabaseCreationScript(QStringLiteral("kstl.gdb")), &server });
        QVERIFY2(master.isValid(), qPrintable(master.error()));
        // The OLD row exists only on the local side. Its absence after the refresh shows that the
        // table is replaced and not merged.
        TestDatabase local(QStringLiteral("kstl.gdb"),
            QStringLiteral("INSERT INTO COUNTRY_TABLE VALUES ('旧国', 'Old Land', 'OLD', '旧地域');"));
        QVERIFY2(local.isValid(), qPrintable(local.error()));
        {
            // The handle lives in a block of its own because removeDatabase() at the end expects
            // no QSqlDatabase copy to be still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), KestrelDatabase::kLocal1);
            db.setDatabaseName(local.path());
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            QVERIFY(db.open());
        }

        KestrelSettings *settings = KestrelSettings::createTempInstance();

        const SettingsWindowHooks saved = TkstlProForm::hooks();
        int reopened = 0;
        // The lambda refers to the local counter, so the saved hooks have to return before this
        // function ends.
        TkstlProForm::hooks().openDatabases = [&](TkstlProForm &, QObject *) { ++reopened; };
        InstallCodeTables();
        {
            TkstlProForm form(settings);
            // The window reads the settings file when it is made; the master account comes after.
            settings->setDbMode(DbMode::MainPc);
            settings->set(SettingKey::MasterDBName, master.databaseName());
            settings->set(SettingKey::MasterUser, server.user());
            settings->set(SettingKey::MasterPass, server.password());
            auto *button = form.findChild<QPushButton *>(QStringLiteral("Button8"));
            QVERIFY(button);
            QVERIFY(button->isEnabled());
            ScriptedMessageAnswers answers;
            answers.setNextAnswer(MsgButton::Yes);
            reopened = 0; // choosing the mode above connects once by itself
            button->click();
            QCOMPARE(answers.texts(),
                (QStringList { QStringLiteral("最新のコードに更新しますか"),
                    QStringLiteral("最新のコードに更新しました。") }));
            QCOMPARE(reopened, 1);
            // The refresh itself records today's date; showing the window later replaces it with
            // the master's 2024-04-01.
            QCOMPARE(settings->date(SettingKey::CodeUpdate), QDate::currentDate());
            QCOMPARE(answers.shown().at(0).buttons, MsgButton::Yes | MsgButton::Cancel);

            // Declined: only the question, no copy and no reconnect.
            ScriptedMessageAnswers declined;
            declined.setNextAnswer(MsgButton::Cancel);
            button->click();
            QCOMPARE(declined.texts(), QStringList { QStringLiteral("最新のコードに更新しますか") });
            QCOMPARE(reopened, 1);
            QCOMPARE(local
                         .value(QStringLiteral(
                             "SELECT COUNT(*) FROM COUNTRY_TABLE WHERE COUNTRY_CODE_ALPHA_3 = 'OLD'"))
                         .toInt(),
                0);

            form.show();
            // Reiwa years are the western year less 2018, so 2024 gives 令和06 and the liquor rate's
            // 2023 gives 令和05. The dates are those seeded in the master above.
            QCOMPARE(form.findChild<QLabel *>(QStringLiteral("CodeUpdateDateLabel"))->text(),
                QStringLiteral("適用コード改定日：令和06/04/01"));
            QCOMPARE(form.findChild<QLabel *>(QStringLiteral("lqTaxRatedateLabel"))->text(),
                QStringLiteral("適用酒税率：令和05/10/01～"));
            QCOMPARE(settings->date(SettingKey::CodeUpdate), QDate(2024, 4, 1));
            form.hide();
        }
        TkstlProForm::hooks() = saved;
        // Closed before its name is removed, and after the form that used it is gone.
        QSqlDatabase::database(KestrelDatabase::kLocal1, false).close();
        QSqlDatabase::removeDatabase(KestrelDatabase::kLocal1);
    }
};

KESTREL_TEST(TestCodeTableWiring)
#include "TestCodeTableWiring.moc"
