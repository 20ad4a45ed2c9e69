/*
 * Exercises SaleRecall directly, without a form, on a database that is recreated before each test
 * function and each data row. Each test stores a sample purchase record through RecallSamples,
 * opens a PurchaseRecordStore on the same named connection, runs recall and compares the returned
 * Outcome. The outcome depends on the stored status, the requested mode, the database mode and
 * whether the record is itself a cancellation. Further tests cover the conversion of stored
 * fields, a missing departure date, unknown keys and a connection that closes halfway through a
 * read.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "RecallSamples.h"
#include "core/PurchaseRecordStore.h"
#include "sales_desk/SaleRecall.h"

#include <QTest>

using Mode = SaleRecall::Mode;
using Result = SaleRecall::Outcome::Result;
// Test columns hold their values by metatype, so these enums are declared before addColumn and
// QFETCH use them.
Q_DECLARE_METATYPE(SaleRecall::Mode)
Q_DECLARE_METATYPE(SaleRecall::Outcome::Result)

class TestSaleRecall : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // The sample writer, the store and the failure test all take this name, so they work on one
    // and the same connection.
    QString connection() { return m_db->connection().connectionName(); }

private slots:
    // Qt Test calls this before each data row, so a record stored by one row cannot be found by
    // the next. When the check fails, the test function is not run.
    void init()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    }
    void cleanup() { m_db.reset(); }

    void modes_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("cancellationRecord");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("byMasterSer");
        QTest::addColumn<DbMode>("dbMode");
        QTest::addColumn<Result>("result");
        QTest::addColumn<QString>("formMode"); // or the refusal
        QTest::addColumn<bool>("keyKept");

        // The defaults describe the common case: lookup by master ser on the main PC, with an
        // ordinary sale. A row that changes a later argument has to spell out those before it,
        // which is why the cancellation rows repeat true and MainPc.
        const auto row = [](const char *name, const char *status, Mode mode, Result result,
                             const QString &formMode, bool keyKept, bool byMasterSer = true,
                             DbMode dbMode = DbMode::MainPc, bool cancellation = false) {
            QTest::newRow(name) << QString::fromLatin1(status) << cancellation << mode << byMasterSer
                                << dbMode << result << formMode << keyKept;
        };
        // In LookOrModify the status picks the form mode: 470 and --- open for modification, while
        // 201 is only shown.
        row("470 modifies", "470", Mode::LookOrModify, Result::Loaded, SaleRecall::kModify, true);
        row("--- modifies", "---", Mode::LookOrModify, Result::Loaded, SaleRecall::kModify, true);
        row("201 looks", "201", Mode::LookOrModify, Result::Loaded, SaleRecall::kLook, true);
        // Lookup by send number must still deliver the record's master ser, hence keyKept stays
        // true.
        row("201 by send number", "201", Mode::LookOrModify, Result::Loaded, SaleRecall::kLook, true, false);
        // Cancellation needs status 201, and the result starts without a key, so it is not tied to
        // the record it came from.
        row("201 cancels", "201", Mode::Cancellation, Result::Loaded, SaleRecall::kCancel, false);
        row("--- not cancelled", "---", Mode::Cancellation, Result::Refused, SaleRecall::notAcceptedText(),
            false);
        row("470 not cancelled", "470", Mode::Cancellation, Result::Refused, SaleRecall::notAcceptedText(),
            false);
        // Reuse accepts 470 as well as 201, and also drops the key.
        row("reuse", "470", Mode::Reuse, Result::Loaded, SaleRecall::kNew, false);
        row("reuse by send number", "201", Mode::Reuse, Result::Loaded, SaleRecall::kNew, false, false);
        // A stored cancellation can be neither cancelled nor reused, though its status is 201;
        // looking at it remains possible.
        row("cancellation record not cancelled", "201", Mode::Cancellation, Result::Refused,
            SaleRecall::cancellationRecordText(), false, true, DbMode::MainPc, true);
        row("cancellation record not reused", "201", Mode::Reuse, Result::Refused,
            SaleRecall::cancellationRecordText(), false, true, DbMode::MainPc, true);
        row("cancellation record looked at", "201", Mode::LookOrModify, Result::Loaded, SaleRecall::kLook,
            true, true, DbMode::MainPc, true);
        // The same record gives kModify on the main PC, so this row shows the database mode
        // overriding the status.
        row("browse: 470 only looks", "470", Mode::LookOrModify, Result::Loaded, SaleRecall::kLook, true,
            true, DbMode::HqBrowse);
        row("browse: no cancellation", "201", Mode::Cancellation, Result::Refused,
            PurchaseRecordStore::browseRefusalText(), false, true, DbMode::HqBrowse);
        row("browse: no reuse", "201", Mode::Reuse, Result::Refused, PurchaseRecordStore::browseRefusalText(),
            false, true, DbMode::HqBrowse);
    }
    void modes()
    {
        QFETCH(QString, status);
        QFETCH(bool, cancellationRecord);
        QFETCH(Mode, mode);
        QFETCH(bool, byMasterSer);
        QFETCH(DbMode, dbMode);
        QFETCH(Result, result);
        QFETCH(QString, formMode);
        QFETCH(bool, keyKept);

        // Both identifiers are kept: one is the lookup value, and both are needed later to check
        // which of them survives in the sale.
        const auto [key, sendNo] = RecallSamples::store(connection(), status,
            cancellationRecord ? RecallSamples::cancellationRecord() : RecallSamples::sale());
        PurchaseRecordStore store(connection(), dbMode);
        // Starting at -1 tells a callback that was not called from one that reported zero rows.
        int counted = -1;
        const SaleRecall::Outcome outcome
            = SaleRecall(store, dbMode).recall(byMasterSer ? key : sendNo, mode, byMasterSer, [&](int rows) {
                  counted = rows;
              });
        QCOMPARE(outcome.result, result);
        // Checked ahead of the result split, because the row count is reported for refused recalls
        // too.
        QCOMPARE(counted, 2);
        // For a refusal formMode holds the expected message, and there is no sale to compare.
        if (result != Result::Loaded) {
            QCOMPARE(outcome.message, formMode);
            return;
        }
        const SaleRecall::Sale &sale = outcome.sale;
        QCOMPARE(sale.formMode, formMode);
        // The stored status is passed on unchanged, even when the sale becomes a new one or a
        // cancellation.
        QCOMPARE(sale.httpStatus, status);
        QCOMPARE(sale.masterSer, keyKept ? key : QString());
        // The send number follows the same rule as the key: cancelling or reusing replaces it with
        // the kNoSendNo placeholder.
        QCOMPARE(sale.sendNo, mode == Mode::LookOrModify ? sendNo : SaleRecall::kNoSendNo);
        QCOMPARE(sale.lines.size(), 2);
        // Negated only in a cancellation; a cancellation record's own lines stay as stored.
        const int sign = (mode == Mode::Cancellation ? -1 : 1) * (cancellationRecord ? -1 : 1);
        // For "201 cancels" the sign is -1 * 1, so 2 becomes -2 and 3000 becomes -3000. For
        // "cancellation record looked at" it is 1 * -1, as the stored amounts are negative
        // already.
        QCOMPARE(sale.lines.at(1).quantity, 2 * sign);
        QCOMPARE(sale.lines.at(1).linePrice, 3000 * sign);
        QCOMPARE(sale.lines.at(1).lqBottles, 2 * sign);
        // The unit price carries no sign: -2 * 1500 gives the -3000 expected of the line price.
        QCOMPARE(sale.lines.at(1).unitPrice, 1500);
        QCOMPARE(sale.lines.at(0).quantity, sign);
        QCOMPARE(sale.total, 15000 * sign);
        QCOMPARE(sale.entry.receiptSum, 15000 * sign);
    }

    void fieldsTrimmedAndLinesRead()
    {
        // One stored note carries free text and the confirmation part. Recall has to split them,
        // leaving "ABC" as the note and kind 3 as the confirmation.
        PurchaseRecord record = RecallSamples::sale(QStringLiteral("ABC 確認事項（紙保存適用）附"));
        // The trailing blanks must be gone after the recall.
        record.header[QStringLiteral("NAME")] = QStringLiteral("JOHN SMITH  ");
        const QString key = RecallSamples::store(connection(), QStringLiteral("470"), record).first;
        PurchaseRecordStore store(connection(), DbMode::MainPc);
        const auto outcome = SaleRecall(store, DbMode::MainPc).recall(key, Mode::LookOrModify, true);
        QVERIFY(outcome.loaded());
        const VisitorEntry &entry = outcome.sale.entry;
        QCOMPARE(entry.name, QStringLiteral("JOHN SMITH"));
        QCOMPARE(entry.receiptNo, QStringLiteral("R-001")); // CHAR(10), stored padded
        QCOMPARE(entry.nation, QStringLiteral("USA"));
        QCOMPARE(entry.docType, QStringLiteral("1"));
        QCOMPARE(entry.portType, QStringLiteral("1"));
        QCOMPARE(entry.port, QStringLiteral("NRT"));
        QCOMPARE(entry.vehicle, QStringLiteral("JL005"));
        QCOMPARE(entry.departDate, std::optional<QDate>(QDate(2024, 5, 20)));
        QCOMPARE(entry.birthDate, QDate(1980, 5, 17));
        QCOMPARE(entry.sellTime, QTime(14, 30));
        QCOMPARE(entry.note, QStringLiteral("ABC"));
        QCOMPARE(outcome.sale.confirmation.kind, 3);

        const GoodsLine &camera = outcome.sale.lines.at(0);
        QCOMPARE(camera.goodsType, GoodsLine::GoodsType::General);
        QCOMPARE(camera.janCode, QStringLiteral("4901234567894"));
        QVERIFY(!camera.liquor);
        QVERIFY(!camera.reducedRate);
        const GoodsLine &sake = outcome.sale.lines.at(1);
        QCOMPARE(sake.goodsType, GoodsLine::GoodsType::Consumables);
        QCOMPARE(sake.goodsName, QStringLiteral("日本酒"));
        QVERIFY(sake.janCode.isEmpty());
        QCOMPARE(sake.unit, QStringLiteral("本"));
        QVERIFY(sake.reducedRate);
        QVERIFY(sake.liquor);
        QVERIFY(sake.lqTaxExcluded);
        QCOMPARE(sake.lqCode, QStringLiteral("001"));
        // Counted in tenths, so 150 stands for 15.0.
        QCOMPARE(sake.lqAlcoholTenths, 150);
        QCOMPARE(sake.lqTaxRate, 100000);
        QCOMPARE(sake.lqCapacity, 720);
    }

    void noDepartureDate()
    {
        PurchaseRecord record = RecallSamples::sale();
        // A null QVariant is stored as NULL, which must come back as an empty optional and not as
        // an invalid date inside a filled one.
        record.header[QStringLiteral("DEPARTDATE")] = QVariant();
        const QString key = RecallSamples::store(connection(), QStringLiteral("470"), record).first;
        PurchaseRecordStore store(connection(), DbMode::MainPc);
        const auto outcome = SaleRecall(store, DbMode::MainPc).recall(key, Mode::LookOrModify, true);
        QVERIFY(outcome.loaded());
        QVERIFY(!outcome.sale.entry.departDate);
    }

    void unknownKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("byMasterSer");
        QTest::newRow("master ser") << QStringLiteral("1") << true;
        QTest::newRow("send number") << QStringLiteral("20990101000000001") << false;
    }
    void unknownKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, byMasterSer);
        // With another record present, NotFound results from the key not matching and not from an
        // empty table.
        RecallSamples::store(connection(), QStringLiteral("201"));
        PurchaseRecordStore store(connection(), DbMode::MainPc);
        const auto outcome = SaleRecall(store, DbMode::MainPc).recall(key, Mode::LookOrModify, byMasterSer);
        QCOMPARE(outcome.result, Result::NotFound);
        // An unknown key is no error, so the caller gets no text to show.
        QVERIFY(outcome.message.isEmpty());
    }

    void readFailingAfterHeader()
    {
        const QString key = RecallSamples::store(connection(), QStringLiteral("470")).first;
        PurchaseRecordStore store(connection(), DbMode::MainPc);
        // Passing false fetches the connection without opening it. The handle shares its
        // connection with the store, so closing it here cuts off the store's next read.
        QSqlDatabase db = QSqlDatabase::database(connection(), false);
        // The connection drops once the header is read (its transaction ended first, so the
        // engine can detach it).
        const auto outcome
            = SaleRecall(store, DbMode::MainPc).recall(key, Mode::LookOrModify, true, [&](int) {
                  db.rollback();
                  db.close();
              });
        // A failure after the header must not leak a half-filled sale: the lines and the form mode
        // stay empty, and the message tells the reason.
        QCOMPARE(outcome.result, Result::Failed);
        QVERIFY(!outcome.message.isEmpty());
        QVERIFY(outcome.sale.lines.isEmpty());
        QVERIFY(outcome.sale.formMode.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included below it.
KESTREL_TEST(TestSaleRecall)
#include "TestSaleRecall.moc"
