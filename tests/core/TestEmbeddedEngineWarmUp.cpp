#include "testsupport/MainPcSettings.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "core/EmbeddedEngineWarmUp.h"
#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "shared/FirebirdEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

const QString kOtherAttachments
    = QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                     "AND MON$REMOTE_PROTOCOL IS NULL AND MON$SYSTEM_FLAG = 0");

} // namespace

class TestEmbeddedEngineWarmUp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    void startsOnlyForThisPcsEmbeddedFile_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("noEmbMode");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<bool>("starts");
        QTest::newRow("main PC, embedded") << int(DbMode::MainPc) << false << true << true;
        QTest::newRow("main PC, no file yet") << int(DbMode::MainPc) << false << false << false;
        QTest::newRow("main PC, own server") << int(DbMode::MainPc) << true << true << false;
        QTest::newRow("other PC") << int(DbMode::OtherPc) << false << true << false;
        QTest::newRow("headquarters") << int(DbMode::HqBrowse) << false << true << false;
        QTest::newRow("no mode") << int(DbMode::None) << false << true << false;
    }
    void startsOnlyForThisPcsEmbeddedFile()
    {
        QFETCH(int, mode);
        QFETCH(bool, noEmbMode);
        QFETCH(bool, fileExists);
        QFETCH(bool, starts);
        TestDatabase kstl(QStringLiteral("kstl.gdb"));
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        DatabaseConnectionSettings settings;
        settings.mode = DbMode(mode);
        settings.noEmbMode = noEmbMode;
        settings.localFolder = fileExists ? kstl.folder() : kstl.folder() + QStringLiteral("missing/");
        settings.serverFolder = QStringLiteral("127.0.0.1:") + kstl.folder();
        settings.browseServer = QStringLiteral("127.0.0.1/3050");
        settings.dataDbId = QStringLiteral("1");
        settings.parentUser = QStringLiteral("SYSDBA");

        EmbeddedEngineWarmUp warmUp(settings);
        QCOMPARE(warmUp.started(), starts);
        if (starts) // its attachment lasts until finish()
            QTRY_COMPARE(kstl.value(kOtherAttachments).toInt(), 1);
        warmUp.finish(); // lets it go on its own thread
        QTRY_COMPARE(kstl.value(kOtherAttachments).toInt(), 0);
        QVERIFY(!QFileInfo::exists(kstl.folder() + QStringLiteral("missing")));
    }

    // The connect takes the warm-up's open attachments of the files and account it would open
    // itself; one of another account is opened anew and the warm-up's is let go at finish().
    void connectTakesTheWarmUpsAttachments_data()
    {
        QTest::addColumn<QString>("connectPassword");
        QTest::addColumn<int>("whileRunning"); // other attachments of each file once connected
        QTest::newRow("same account") << QString() << 1;
        QTest::newRow("another password") << QStringLiteral("other") << 2;
    }
    void connectTakesTheWarmUpsAttachments()
    {
        QFETCH(QString, connectPassword);
        QFETCH(int, whileRunning);
        // The connect still adds the waiting index to an older file, on the taken attachment too.
        TestDatabase kstl(QStringLiteral("kstl.gdb"),
            TestDatabase::Options { {}, {}, KstlScriptWithoutWaitingIndex(), nullptr });
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        TestDatabase goods(QStringLiteral("qn_goods.gdb"), QString(), kstl.folder());
        QVERIFY2(goods.isValid(), qPrintable(goods.error()));
        DatabaseConnectionSettings settings = MainPcSettings(kstl.folder());

        // The start's own statements, one on the table the connect adds the index to, and one that
        // cannot be prepared: none may be left on the attachment, nor its transaction.
        EmbeddedEngineWarmUp warmUp(settings,
            KestrelDatabase::connectStatements()
                + QStringList { QStringLiteral("SELECT MASTER_SER FROM HEADER_TABLE WHERE HTTP_STATUS = ?"),
                    QStringLiteral("SELECT NOTHING FROM NO_SUCH_TABLE") });
        QVERIFY(warmUp.started());
        settings.parentPassword = connectPassword;
        {
            KestrelDatabase database;
            const ConnectOutcome outcome = database.connectAll(settings, false);
            QVERIFY2(outcome.connected, qPrintable(outcome.message));
            QCOMPARE(kstl.value(kOtherAttachments).toInt(), whileRunning);
            QCOMPARE(goods.value(kOtherAttachments).toInt(), whileRunning);
            QCOMPARE(kstl.value(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES "
                                               "WHERE RDB$INDEX_NAME = 'HEADER_WAITING_IDX'"))
                         .toInt(),
                1);
            warmUp.finish();
            QTRY_COMPARE(kstl.value(kOtherAttachments).toInt(), 1);
            QTRY_COMPARE(goods.value(kOtherAttachments).toInt(), 1);
            for (auto which : { KestrelDatabase::Connection::Local1, KestrelDatabase::Connection::Goods }) {
                QSqlDatabase db = database.database(which);
                QVERIFY(db.isValid());
                // Made on the warm-up's thread, which ends: the connection's thread owns it.
                QCOMPARE(db.driver()->thread(), QThread::currentThread());
                QCOMPARE(db.userName(), QStringLiteral("SYSDBA"));
                QCOMPARE(db.password(), connectPassword);
                QSqlQuery query(db);
                QVERIFY2(query.exec(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")) && query.next(),
                    qPrintable(query.lastError().text()));
                QCOMPARE(query.value(0).toString(), QStringLiteral("SYSDBA"));
            }
            {
                // Its transaction ends with the query: a connection closed with one open stays attached.
                QSqlQuery own(database.database(KestrelDatabase::Connection::Local1));
                QVERIFY2(
                    own.exec(QStringLiteral(
                        "SELECT (SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = "
                        "CURRENT_CONNECTION), "
                        "(SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION) "
                        "FROM RDB$DATABASE"))
                        && own.next(),
                    qPrintable(own.lastError().text()));
                QCOMPARE(own.value(0).toInt(), 1); // this query's
                QCOMPARE(own.value(1).toInt(), 1);
            }
            // A reconnect of the taken connection opens it again by its own name and account.
            QSqlDatabase local = database.database(KestrelDatabase::Connection::Local1);
            local.close();
            QVERIFY(database.reconnect(KestrelDatabase::Connection::Local1));
        }
        QTRY_COMPARE(kstl.value(kOtherAttachments).toInt(), 0);
        QTRY_COMPARE(goods.value(kOtherAttachments).toInt(), 0);
    }

    // A file the warm-up cannot open is opened by the connect, which tells the clerk why.
    void failedWarmUpLeavesTheConnectsOwnMessage()
    {
        QTemporaryDir folder;
        QFile notADatabase(folder.filePath(QStringLiteral("kstl.gdb")));
        QVERIFY(notADatabase.open(QIODevice::WriteOnly));
        notADatabase.write(QByteArray(8192, 'x'));
        notADatabase.close();
        const DatabaseConnectionSettings settings = MainPcSettings(folder.path());

        EmbeddedEngineWarmUp warmUp(settings);
        QVERIFY(warmUp.started());
        KestrelDatabase database;
        const ConnectOutcome outcome = database.connectAll(settings, false);
        QVERIFY(!outcome.connected);
        QVERIFY(outcome.warning);
        QVERIFY2(outcome.message.contains(QStringLiteral("kstl.gdb")), qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(QStringLiteral("詳細：")), qPrintable(outcome.message));
        QVERIFY(!database.database(KestrelDatabase::Connection::Local1).isOpen());
    }

    // A warm-up let go before the connect gives it nothing.
    void finishedWarmUpGivesNothing()
    {
        TestDatabase kstl(QStringLiteral("kstl.gdb"));
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        DatabaseConnectionSettings settings = MainPcSettings(kstl.folder());
        EmbeddedEngineWarmUp warmUp(settings);
        QVERIFY(warmUp.started());
        QTRY_COMPARE(kstl.value(kOtherAttachments).toInt(), 1);
        warmUp.finish();
        QCOMPARE(EmbeddedEngineWarmUp::takeOpened(KestrelDatabase::planFor(settings).local), nullptr);
        QTRY_COMPARE(kstl.value(kOtherAttachments).toInt(), 0);
    }

    void savedSettingsLeaveTheProgramsOwn()
    {
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        QFile ini(settings->fileName());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[DB]\r\nServerType1=0\r\nServerType2=1\r\nRegistServerDBName=mainpc:/srv/db/\r\n");
        ini.close();

        const auto saved = EmbeddedEngineWarmUp::savedConnectionSettings();
        QVERIFY(saved.has_value());
        QCOMPARE(saved->mode, DbMode::OtherPc);
        QCOMPARE(saved->serverFolder, QStringLiteral("mainpc:/srv/db/"));
        // The program's settings are loaded by the settings window, not here.
        QVERIFY(settings->text(SettingKey::RegistServerDBName).isEmpty());
    }

    void unreadableSettingsGiveNothing()
    {
        KestrelSettings *settings = KestrelSettings::createTempInstance();
        QVERIFY(QDir().mkpath(settings->fileName())); // a folder where the file should be
        QVERIFY(!EmbeddedEngineWarmUp::savedConnectionSettings().has_value());
    }
};

KESTREL_TEST(TestEmbeddedEngineWarmUp)
#include "TestEmbeddedEngineWarmUp.moc"
