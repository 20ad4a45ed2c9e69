#include "testsupport/MainPcSettings.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "core/KestrelDatabase.h"
#include "core/PurchaseRecordStore.h"
#include "maintenance/CodeDateLabels.h"
#include "shared/FirebirdEnv.h"
#include "shared/SqlHelpers.h"

#include <QSqlQuery>
#include <QTest>
#include <functional>

// The look-ups each start runs on this PC's database before the main window's first picture. The
// file is opened with forced writes and shared with other programs, so every transaction's start
// writes the file's header and its transaction inventory synchronously, on the thread that builds
// the windows: each look-up takes one transaction, and more only for a change it makes.

using StartLookUp = std::function<void(KestrelDatabase &)>;
Q_DECLARE_METATYPE(StartLookUp)

namespace {

QSqlDatabase local(KestrelDatabase &database)
{
    return database.database(KestrelDatabase::Connection::Local1);
}

// The number the file gives its next transaction, read in a transaction of its own on `db`.
qint64 nextTransaction(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

} // namespace

class TestStartLookUps : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PrepareEmbeddedFirebirdEnv(); }

    void oneTransactionEach_data()
    {
        QTest::addColumn<QString>("changeFirst");
        QTest::addColumn<StartLookUp>("lookUp");
        QTest::addColumn<int>("transactions");
        const StartLookUp indexes = [](KestrelDatabase &) {
            PurchaseRecordStore(KestrelDatabase::kLocal1, DbMode::MainPc).addMissingIndexes();
        };
        QTest::newRow("indexes of a current file") << QString() << indexes << 1;
        // The look-up, and the creation of the one index that is missing.
        QTest::newRow("indexes of a file without the waiting index")
            << QStringLiteral("DROP INDEX HEADER_WAITING_IDX;") << indexes << 2;
        QTest::newRow("code dates") << QString() << StartLookUp([](KestrelDatabase &database) {
            const auto labels
                = CodeDateLabels::read(local(database), QDateTime(QDate(2020, 10, 1), QTime(0, 0)));
            QVERIFY(labels.has_value());
            QCOMPARE(labels->codeUpdateDate.date(), QDate(2024, 4, 1));
            QCOMPARE(
                labels->lqTaxRateLabel.value_or(QString()), QStringLiteral("適用酒税率：令和05/10/01～"));
        }) << 1;
    }
    void oneTransactionEach()
    {
        QFETCH(QString, changeFirst);
        QFETCH(StartLookUp, lookUp);
        QFETCH(int, transactions);
        TestDatabase kstl(QStringLiteral("kstl.gdb"),
            QStringLiteral("INSERT INTO UPDATE_TABLE VALUES ('code_update_date', '2024-04-01');"
                           "INSERT INTO LQRATE_TABLE (SER, LQTAX_DATA_DATE) VALUES (1, '2023-10-01');"));
        QVERIFY2(kstl.isValid(), qPrintable(kstl.error()));
        TestDatabase goods(QStringLiteral("qn_goods.gdb"), QString(), kstl.folder());
        KestrelDatabase database;
        const ConnectOutcome outcome = database.connectAll(MainPcSettings(kstl.folder()), false);
        QVERIFY2(outcome.connected, qPrintable(outcome.message));
        if (!changeFirst.isEmpty())
            QVERIFY2(kstl.exec(changeFirst), qPrintable(kstl.error()));

        const qint64 before = nextTransaction(kstl.connection());
        QVERIFY(before > 0);
        lookUp(database);
        if (QTest::currentTestFailed())
            return;
        // Less the transaction that read `before`.
        QCOMPARE(nextTransaction(kstl.connection()) - before - 1, qint64(transactions));
    }
};

KESTREL_TEST(TestStartLookUps)
#include "TestStartLookUps.moc"
