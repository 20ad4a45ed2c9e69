#include "testsupport/TestRegistry.h"

#include "SaleRegistrationFixture.h"

#include "core/ConnectionProbe.h"
#include "core/KestrelDatabase.h"
#include "shared/EngineIoFailure.h"
#include "shared/FirebirdBackup.h"
#include "shared/KeptStatements.h"
#include "shared/ScriptedMessageAnswers.h"
#include "shared/SqlHelpers.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

const QString kWriter = QStringLiteral("kstlIBDb1");

QSqlDatabase writer()
{
    return QSqlDatabase::database(kWriter, false);
}

// The engine's number of the writer's attachment (a new attachment has a new one); -1 when closed.
qint64 attachmentId()
{
    QSqlQuery query(writer());
    if (!query.exec(QStringLiteral("select current_connection from rdb$database")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// The client's handle of the writer's attachment: a new attachment gets a number never given before
// (the engine's own attachment number starts afresh in a restored file); 0 when closed.
unsigned int clientHandle()
{
    const QSqlDatabase db = writer();
    if (!db.isOpen() || !db.driver())
        return 0;
    const QVariant handle = db.driver()->handle();
    return handle.canConvert<unsigned int>() ? handle.value<unsigned int>() : 0;
}

} // namespace

// The statements a registration keeps prepared on the writer's connection from one sale to the next
// (shared/KeptStatements.h): kept while the connection keeps its attachment, dropped and prepared
// afresh whenever any of the program's paths closes, reopens, renews or replaces the connection, and
// still usable after a registration that was refused half way.
class TestSaleRegistrationKeptStatements : public SaleRegistrationFixture {
    Q_OBJECT

    // Registers a sale of `lines` goods lines under a passport of its own and checks that it is
    // stored whole; its key, or -1 when it was not.
    qint64 registerWhole(int number, int lines = 50)
    {
        Sale sale = sampleSale(lines, 1000);
        sale.entry.passportNo = QStringLiteral("KS%1").arg(number, 7, 10, QLatin1Char('0'));
        const auto outcome = registration().registerSale(sale);
        if (!outcome.stored() || outcome.masterSers.size() != 1) {
            qWarning("sale %d not stored: %s", number, qPrintable(outcome.message));
            return -1;
        }
        const qint64 key = outcome.masterSers.first();
        const auto record = m_store->read(key);
        if (!record || record->details.size() != lines) {
            qWarning("sale %d not stored whole", number);
            return -1;
        }
        for (int i = 0; i < lines; ++i) {
            if (record->details.at(i).value(QStringLiteral("SERIAL")).toInt() != i + 1
                || record->details.at(i).value(QStringLiteral("GOODS_NAME")).toString()
                    != QStringLiteral("商品%1").arg(i + 1))
                return -1;
        }
        return key;
    }

private slots:
    // The second sale on the same attachment prepares nothing: every statement it runs was kept.
    void secondSalePreparesNothing()
    {
        ScriptedMessageAnswers answers;
        QCOMPARE(KeptStatementsOf(writer()).prepared, quint64(0));
        const qint64 first = registerWhole(1);
        QVERIFY(first > 0);
        const KeptStatementCounts afterFirst = KeptStatementsOf(writer());
        QVERIFY2(afterFirst.kept >= 6, qPrintable(QString::number(afterFirst.kept)));
        QCOMPARE(afterFirst.prepared, quint64(afterFirst.kept));
        const qint64 second = registerWhole(2);
        QVERIFY(second > 0);
        QVERIFY(second != first);
        QCOMPARE(KeptStatementsOf(writer()).prepared, afterFirst.prepared);
        QCOMPARE(headers(), 2);
        QCOMPARE(details(), 100);
        QVERIFY(answers.texts().isEmpty());
    }

    // A sale is registered, the connection is closed, reopened, renewed or replaced by one of the
    // program's paths, and the next sale registers whole under a key of its own on the new
    // attachment, its statements prepared there afresh. Run on statements that survive such a path,
    // the next sale fails ("invalid statement handle", or the closed attachment's transaction).
    void nextSaleAfterTheConnectionWasRenewed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("probe: a cut attachment reopened (answeringConnection)") << QStringLiteral("cut");
        QTest::newRow("probe: a closed connection reopened (reconnectIfDead)") << QStringLiteral("probe");
        QTest::newRow("renewal after an engine I/O failure") << QStringLiteral("io");
        QTest::newRow("settings applied again (connectAll)") << QStringLiteral("settings");
        QTest::newRow("database mode changed away and back (connectAll)") << QStringLiteral("mode");
        QTest::newRow("backup, then restore over the file") << QStringLiteral("restore");
        QTest::newRow("program close path (db.close), opened again") << QStringLiteral("close");
        QTest::newRow("connection removed and added again under its name") << QStringLiteral("replace");
    }
    void nextSaleAfterTheConnectionWasRenewed()
    {
        QFETCH(QString, path);
        ScriptedMessageAnswers answers;
        const qint64 first = registerWhole(1);
        QVERIFY(first > 0);
        QVERIFY(KeptStatementsOf(writer()).kept > 0);
        const qint64 before = attachmentId();
        QVERIFY(before > 0);
        const unsigned int handleBefore = clientHandle();
        QVERIFY(handleBefore != 0);

        std::unique_ptr<KestrelDatabase> database; // the settings' paths, over the fixture's connection
        QTemporaryDir backups;
        if (path == QLatin1String("cut")) {
            // Another attachment ends the writer's, as a server restart or a lost network would.
            QVERIFY(m_db->file().exec(
                QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(before)));
            QVERIFY(!ConnectionAnswers(writer()));
            KestrelDatabase::answeringConnection(kWriter);
        } else if (path == QLatin1String("probe")) {
            CloseConnection(writer());
            ConnectionProbe::reconnectIfDead(writer());
        } else if (path == QLatin1String("io")) {
            NoteEngineIoFailure(writer(), QStringLiteral("I/O error during \"write\" operation for file"));
            // The next transaction (the registration's first) renews the connection itself.
        } else if (path == QLatin1String("settings") || path == QLatin1String("mode")) {
            m_lookups.reset(); // KestrelDatabase names the connection again
            database = std::make_unique<KestrelDatabase>([] {});
            DatabaseConnectionSettings settings;
            settings.mode = DbMode::MainPc;
            settings.localFolder = m_db->file().folder();
            settings.parentUser = m_db->file().user();
            settings.parentPassword = m_db->file().password();
            if (path == QLatin1String("mode")) {
                DatabaseConnectionSettings none = settings;
                none.mode = DbMode::None;
                database->connectAll(none, false);
                QVERIFY(!writer().isOpen());
            }
            const ConnectOutcome outcome = database->connectAll(settings, false);
            QVERIFY2(outcome.connected, qPrintable(outcome.message));
            m_lookups = std::make_unique<CodeLookups>(writer());
        } else if (path == QLatin1String("restore")) {
            FirebirdBackupJob job;
            job.databaseFile = m_db->file().path();
            job.user = m_db->file().user();
            job.password = m_db->file().password();
            job.backupFolder = backups.path() + QLatin1Char('/');
            job.namePrefix = QStringLiteral("Kestrel_");
            job.now = kSaleNow;
            job.requiredTables = { QStringLiteral("HEADER_TABLE") };
            job.keptGenerators = { QStringLiteral("gen_master_ser"), QStringLiteral("gen_sendNo") };
            const FirebirdBackupResult backup = BackupFirebirdDatabase(job);
            QVERIFY2(backup.ok(), qPrintable(backup.detail + backup.toolOutput));
            // As the settings window does: its connections closed, the file restored, reconnected.
            CloseConnection(writer());
            CloseConnection(m_db->file().connection());
            job.archiveFile = backup.file;
            const FirebirdBackupResult restore = RestoreFirebirdDatabase(job);
            QVERIFY2(restore.ok(), qPrintable(restore.detail + restore.toolOutput));
            QVERIFY(writer().open());
        } else if (path == QLatin1String("close")) {
            writer().close();
            QVERIFY(writer().open());
        } else {
            m_lookups.reset();
            CloseLocalConnection();
            QVERIFY(OpenLocalConnection(m_db->file()).isOpen());
            m_lookups = std::make_unique<CodeLookups>(writer());
        }

        const qint64 second = registerWhole(2);
        QVERIFY(second > 0);
        QVERIFY(second != first);
        QVERIFY2(clientHandle() != handleBefore && clientHandle() != 0,
            "the path did not give the connection a new attachment");
        const KeptStatementCounts counts = KeptStatementsOf(writer());
        QVERIFY(counts.kept > 0);
        QCOMPARE(counts.prepared, quint64(counts.kept)); // all made afresh on the new attachment
        QCOMPARE(headers(), 2);
        QCOMPARE(details(), 100);
        const qint64 third = registerWhole(3);
        QVERIFY(third > 0 && third != second && third != first);
        QCOMPARE(KeptStatementsOf(writer()).prepared, counts.prepared);
        QCOMPARE(count(QStringLiteral("select count(distinct SENDNO) from HEADER_TABLE")), 3);

        m_lookups.reset();
        database.reset();
        if (!writer().isValid()) // KestrelDatabase took the connection with it
            OpenLocalConnection(m_db->file());
    }

    // A registration refused half way, by a check, a No, the database or the read-back, leaves the
    // kept statements usable: the next sale is stored whole by the same statements, none prepared
    // again, and the refused one left nothing behind.
    void refusedHalfWayKeepsThemUsable_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<RegistrationResult>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("a check of the part") << QStringLiteral("check") << RegistrationResult::Failed
                                             << QStringLiteral("「旅券番号」の桁数が正しくありません。");
        QTest::newRow("a question answered No")
            << QStringLiteral("no") << RegistrationResult::Stopped << QString();
        QTest::newRow("the database refuses a row")
            << QStringLiteral("row") << RegistrationResult::Failed << QStringLiteral("refused by test");
        QTest::newRow("a key that already exists")
            << QStringLiteral("key") << RegistrationResult::Failed << QStringLiteral("PRIMARY");
        QTest::newRow("the read-back finds a line missing") << QStringLiteral(
            "dropped") << RegistrationResult::Failed << QStringLiteral("明細が 49 件（50 件のはず）でした。");
    }
    void refusedHalfWayKeepsThemUsable()
    {
        QFETCH(QString, refusal);
        QFETCH(RegistrationResult, result);
        QFETCH(QString, message);
        // Triggers of the test's own, made before the writer keeps anything: a statement compiled
        // earlier keeps the table's triggers of its own time (shared/KeptStatements.h).
        QVERIFY2(m_db->file().exec(QStringLiteral(
                     "CREATE EXCEPTION TEST_REFUSAL 'refused by test';"
                     "SET TERM ^ ;"
                     "CREATE TRIGGER TEST_REFUSE FOR DETAILS_TABLE BEFORE INSERT AS BEGIN "
                     "IF (NEW.GOODS_NAME = '拒否') THEN EXCEPTION TEST_REFUSAL; END^"
                     "CREATE TRIGGER TEST_DROP FOR DETAILS_TABLE AFTER INSERT AS BEGIN "
                     "IF (NEW.GOODS_NAME = '消える') THEN DELETE FROM DETAILS_TABLE WHERE DETAILS_SER = "
                     "NEW.DETAILS_SER; END^"
                     "SET TERM ; ^")),
            qPrintable(m_db->file().error()));
        ScriptedMessageAnswers answers;
        const qint64 first = registerWhole(1);
        QVERIFY(first > 0);
        const quint64 prepared = KeptStatementsOf(writer()).prepared;

        Sale sale = sampleSale(50, 1000);
        sale.entry.passportNo = QStringLiteral("KS0000009");
        if (refusal == QLatin1String("check")) {
            sale.entry.passportNo = QStringLiteral("123456");
        } else if (refusal == QLatin1String("no")) {
            sale.entry.landDate = kSaleNow.date().addDays(1); // the future-date question
            answers.setNextAnswer(MsgButton::No);
        } else if (refusal == QLatin1String("row")) {
            sale.lines[30].goodsName = QStringLiteral("拒否");
        } else if (refusal == QLatin1String("key")) {
            // The generator handed back by one, as a give-back of another station's would: the next
            // key drawn is the first sale's.
            QVERIFY(m_db->file().exec(
                QStringLiteral("SET GENERATOR gen_master_ser TO %1").arg(first % 10000000 - 1)));
        } else {
            sale.lines[49].goodsName = QStringLiteral("消える");
        }
        const auto refused = registration().registerSale(sale);
        QCOMPARE(refused.result, result);
        QVERIFY2(refused.message.contains(message), qPrintable(refused.message));
        QCOMPARE(headers(), 1);
        QCOMPARE(details(), 50);

        const qint64 second = registerWhole(2);
        QVERIFY(second > 0 && second != first);
        QCOMPARE(headers(), 2);
        QCOMPARE(details(), 100);
        QCOMPARE(KeptStatementsOf(writer()).prepared, prepared);
    }

    // Between sales the writer's connection holds no transaction and no cursor of the kept
    // statements: it closes at once (no "open transactions" refusal of the detach), another
    // attachment changes the tables the statements use, and no transaction of the writer's
    // attachment is left active.
    void nothingLeftOpenBetweenSales()
    {
        ScriptedMessageAnswers answers;
        QVERIFY(registerWhole(1) > 0);
        const qint64 writerId = attachmentId();
        QCOMPARE(count(QStringLiteral("select count(*) from MON$TRANSACTIONS where MON$ATTACHMENT_ID = %1 "
                                      "and MON$STATE = 1")
                           .arg(writerId)),
            0);
        QCOMPARE(count(QStringLiteral("select count(*) from MON$STATEMENTS where MON$ATTACHMENT_ID = %1 "
                                      "and MON$STATE <> 0")
                           .arg(writerId)),
            0);
        // An update of every row the sale wrote, by another attachment, waits for nothing.
        QVERIFY2(m_db->file().exec(QStringLiteral("UPDATE DETAILS_TABLE SET UNIT = 'x';")),
            qPrintable(m_db->file().error()));
        QVERIFY(KeptStatementsOf(writer()).kept > 0);
        writer().close();
        QVERIFY(!writer().isOpen());
        QCOMPARE(KeptStatementsOf(writer()).kept, 0);
        QVERIFY(writer().open());
    }

    // The widening of an older file's NOTE column and the indexes added to an older file drop the
    // kept statements first (they were compiled for the old table); the next sale prepares anew. A
    // file that has its indexes changes nothing, and keeps them.
    void ownSchemaChangesDropThem()
    {
        ScriptedMessageAnswers answers;
        QVERIFY(registerWhole(1) > 0);
        const int kept = KeptStatementsOf(writer()).kept;
        QVERIFY(kept > 0);
        QVERIFY(m_store->addMissingIndexes().isEmpty());
        QVERIFY(KeptStatementsOf(writer()).kept >= kept);
        QVERIFY2(m_db->file().exec(QStringLiteral("DROP INDEX HEADER_WAITING_IDX;")),
            qPrintable(m_db->file().error()));
        QCOMPARE(m_store->addMissingIndexes(), QStringList { QStringLiteral("HEADER_WAITING_IDX") });
        QCOMPARE(KeptStatementsOf(writer()).kept, 0);
        QVERIFY(registerWhole(2) > 0);
        QVERIFY(KeptStatementsOf(writer()).kept > 0);
        QVERIFY(!m_store->widenNote()); // already 80 wide: nothing altered, still dropped
        QCOMPARE(KeptStatementsOf(writer()).kept, 0);
        QVERIFY(registerWhole(3) > 0);
    }
};

KESTREL_TEST(TestSaleRegistrationKeptStatements)
#include "TestSaleRegistrationKeptStatements.moc"
