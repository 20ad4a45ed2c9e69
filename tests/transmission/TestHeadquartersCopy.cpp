#include "testsupport/TestRegistry.h"

#include "HeadquartersSamples.h"
#include "core/CycleConnection.h"
#include "core/HeadquartersKeys.h"
#include "shared/AppError.h"
#include "shared/FirebirdEnv.h"
#include "testsupport/TestFirebirdServer.h"
#include "transmission/HeadquartersCopy.h"

#include <QTest>
#include <memory>

using namespace HeadquartersSamples;

// One copy pass from a fresh embedded local database to a fresh headquarters database on the
// test Firebird server.
class TestHeadquartersCopy : public QObject {
    Q_OBJECT

private:
    TestFirebirdServer m_server;
    int m_serial = 0;
    std::unique_ptr<TestDatabase> m_local;
    std::unique_ptr<TestDatabase> m_hq;

    HeadquartersCopyResult copy(qint64 offset, HeadquartersCopyOptions options = {})
    {
        // Connections of the pass's own, as the thread has: the test's are the other stations.
        CycleConnection local(
            QStringLiteral("TestCopyLocal"), { m_local->databaseName(), m_local->user(), {} });
        CycleConnection hq(
            QStringLiteral("TestCopyHq"), { m_hq->databaseName(), m_hq->user(), m_hq->password() });
        return HeadquartersCopy(local.database(), hq.database(), offset, std::move(options)).CopyToServer();
    }
    QString mark(qint64 key)
    {
        return text(*m_local, QStringLiteral("SELECT COPY FROM HEADER_TABLE WHERE MASTER_SER = ?"),
            { qlonglong(key) });
    }
    int hqCount(const QString &select, qint64 key) { return m_hq->value(select, { qlonglong(key) }).toInt(); }

private slots:
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }

    void init()
    {
        m_local = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_local->isValid(), qPrintable(m_local->error()));
        m_hq = makeHeadquarters(m_server, QStringLiteral("hq_copy_%1.gdb").arg(++m_serial));
        QVERIFY2(m_hq->isValid(), qPrintable(m_hq->error()));
    }

    void cleanup()
    {
        m_local.reset();
        m_hq.reset();
    }

    void keysMoveByTheShopOffset_data()
    {
        QTest::addColumn<QString>("shopDbId");
        QTest::addColumn<qint64>("hqKey");
        QTest::addColumn<qint64>("hqAnswerKey");
        QTest::newRow("shop 12") << QStringLiteral("12") << qint64(120453210000005)
                                 << qint64(120000000000017);
        QTest::newRow("shop 0 keeps the keys") << QStringLiteral("0") << qint64(453210000005) << qint64(17);
    }
    void keysMoveByTheShopOffset()
    {
        QFETCH(QString, shopDbId);
        QFETCH(qint64, hqKey);
        QFETCH(qint64, hqAnswerKey);
        QVERIFY2(addRecord(*m_local, 453210000005, 2), qPrintable(m_local->error()));
        QVERIFY2(addAnswer(*m_local, 17, qlonglong(453210000005),
                     { QStringLiteral("W001"), QStringLiteral("E002") }),
            qPrintable(m_local->error()));

        const HeadquartersCopyResult result = copy(*HeadquartersKeys::shopKeyOffset(shopDbId));
        QCOMPARE(result.records, 1);
        QCOMPARE(result.answers, 1);
        QCOMPARE(result.failed, 0);
        QCOMPARE(mark(453210000005), QStringLiteral("1"));
        QCOMPARE(
            text(*m_local, QStringLiteral("SELECT COPY FROM REC_HEADER_TABLE WHERE REC_MASTER_SER = 17")),
            QStringLiteral("1"));
        QCOMPARE(
            hqCount(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE MASTER_SER = ? AND COPY = '1'"),
                hqKey),
            1);
        QCOMPARE(
            hqCount(QStringLiteral("SELECT COUNT(*) FROM DETAILS_TABLE WHERE MASTER_SER = ?"), hqKey), 2);
        QCOMPARE(hqCount(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE WHERE REC_MASTER_SER = ? AND "
                                        "SEND_MASTER_SER = ")
                         + QString::number(hqKey),
                     hqAnswerKey),
            1);
        QCOMPARE(
            dump(*m_hq,
                QStringLiteral("SELECT DETAILNO, ERR_CODE FROM REC_DETAILS_TABLE WHERE REC_MASTER_SER = ")
                    + QString::number(hqAnswerKey) + QStringLiteral(" ORDER BY DETAILNO")),
            (QStringList { QStringLiteral("1|W001"), QStringLiteral("2|E002") }));
        QCOMPARE(m_hq->value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), 1);

        // A second pass finds nothing to do.
        const HeadquartersCopyResult again = copy(*HeadquartersKeys::shopKeyOffset(shopDbId));
        QCOMPARE(again.records + again.answers, 0);
    }

    void valuesAsCopied()
    {
        QVERIFY(addRecord(*m_local, 1001, 1,
            { { QStringLiteral("NAME"), QStringLiteral("  ABC  ") },
                { QStringLiteral("DEPARTDATE"), QVariant() },
                { QStringLiteral("NOTE"), QStringLiteral(" 　メモ　 ") } }));
        QVERIFY(m_local->exec(QStringLiteral("UPDATE DETAILS_TABLE SET GOODS_NAME = '  カメラ  '")));
        QCOMPARE(copy(kShop12).records, 1);
        const qint64 key = kShop12 + 1001;
        const auto hq = [&](const char *column) {
            return m_hq->value(
                QStringLiteral("SELECT %1 FROM HEADER_TABLE WHERE MASTER_SER = ?").arg(QLatin1String(column)),
                { qlonglong(key) });
        };
        QCOMPARE(hq("NAME"), QVariant(QStringLiteral("ABC")));
        QVERIFY(hq("DEPARTDATE").isNull());
        QCOMPARE(hq("NOTE"), QVariant(QStringLiteral("　メモ　"))); // U+3000 is text, not a blank
        QCOMPARE(hq("BIRTH").toDate(), QDate(1980, 5, 17));
        QCOMPARE(hq("SELLTIME").toTime(), QTime(9, 5, 3));
        QCOMPARE(hq("GENERALTOTAL").toInt(), 12000);
        QCOMPARE(TrimCharPadding(hq("RECEIPTNO").toString()), QStringLiteral("R-001"));
        QCOMPARE(m_hq->value(QStringLiteral("SELECT GOODS_NAME FROM DETAILS_TABLE WHERE MASTER_SER = ?"),
                     { qlonglong(key) }),
            QVariant(QStringLiteral("カメラ")));
    }

    void modifiedRecordReplacesItsLines()
    {
        QVERIFY(addRecord(*m_local, 1001, 3));
        QCOMPARE(copy(kShop12).records, 1);
        // Saved again with one line: status "R--", mark "0", the lines rewritten.
        QVERIFY(m_local->exec(QStringLiteral(
            "DELETE FROM DETAILS_TABLE WHERE MASTER_SER = 1001 AND SERIAL > 1;"
            "UPDATE HEADER_TABLE SET HTTP_STATUS = 'R--', COPY = '0' WHERE MASTER_SER = 1001")));
        QCOMPARE(copy(kShop12).records, 1);
        const qint64 key = kShop12 + 1001;
        QCOMPARE(text(*m_hq, QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE WHERE MASTER_SER = ?"),
                     { qlonglong(key) }),
            QStringLiteral("R--"));
        QCOMPARE(dump(*m_hq, QStringLiteral("SELECT SERIAL, GOODS_NAME FROM DETAILS_TABLE ORDER BY SERIAL")),
            QStringList { QStringLiteral("1|品物1") });
        QCOMPARE(mark(1001), QStringLiteral("1"));
    }

    void answeredRecordArrivesAgainWithItsAnswerOnce()
    {
        QVERIFY(addRecord(*m_local, 1001, 1));
        QCOMPARE(copy(kShop12).records, 1);
        // The sender stores a 201 with a warning and sets the mark back to "0".
        QVERIFY(addAnswer(*m_local, 1002, qlonglong(1001), { QStringLiteral("W123") }));
        QVERIFY(m_local->exec(QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = '201', COPY = '0'")));
        const HeadquartersCopyResult result = copy(kShop12);
        QCOMPARE(result.records, 1);
        QCOMPARE(result.answers, 1);
        QCOMPARE(text(*m_hq, QStringLiteral("SELECT HTTP_STATUS FROM HEADER_TABLE")), QStringLiteral("201"));
        // Copied again (a mark lost in a crash): still once at headquarters.
        QVERIFY(m_local->exec(QStringLiteral("UPDATE REC_HEADER_TABLE SET COPY = NULL")));
        QCOMPARE(copy(kShop12).answers, 1);
        QCOMPARE(dump(*m_hq, codeDump()),
            QStringList { QString::number(kShop12 + 1002) + QStringLiteral("|1|W123") });
        QCOMPARE(m_hq->value(QStringLiteral("SELECT COUNT(*) FROM REC_HEADER_TABLE")).toInt(), 1);
        QCOMPARE(m_hq->value(QStringLiteral("SELECT COUNT(*) FROM DETAILS_TABLE")).toInt(), 1);
    }

    void failureAfterTheHeadquartersCommitThenAGoodPass()
    {
        for (qint64 key : { 1001, 1002, 1003 })
            QVERIFY(addRecord(*m_local, key, 2));
        QVERIFY(addAnswer(*m_local, 1004, qlonglong(1002), { QStringLiteral("E001") }));
        HeadquartersCopyOptions failing;
        failing.afterHeadquartersCommit = [](qint64 key) {
            if (key == 1002)
                throw AppError(QStringLiteral("crash between the commits"));
        };
        QVERIFY_THROWS_EXCEPTION(AppError, copy(kShop12, failing));
        // Each mark is committed after its own record reached headquarters, and only then.
        QCOMPARE(mark(1001), QStringLiteral("1"));
        QCOMPARE(mark(1002), QStringLiteral("0"));
        QCOMPARE(mark(1003), QStringLiteral("0"));

        const HeadquartersCopyResult result = copy(kShop12);
        QCOMPARE(result.records, 2);
        QCOMPARE(result.answers, 1);
        for (qint64 key : { 1001, 1002, 1003 })
            QCOMPARE(mark(key), QStringLiteral("1"));
        QCOMPARE(m_hq->value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), 3);
        QCOMPARE(m_hq->value(QStringLiteral("SELECT COUNT(*) FROM DETAILS_TABLE")).toInt(), 6);
        QCOMPARE(m_hq->value(QStringLiteral("SELECT COUNT(*) FROM REC_DETAILS_TABLE")).toInt(), 1);
    }

    // While a later record is written, the marks of the earlier ones are committed already and no
    // transaction of the pass holds a lock on them: another station can save them at once.
    void earlierMarksAreCommittedWhileLaterRecordsAreWritten()
    {
        for (qint64 key : { 1001, 1002, 1003 })
            QVERIFY(addRecord(*m_local, key, 1));
        QStringList seen;
        HeadquartersCopyOptions options;
        options.afterRead = [&](qint64 key) {
            if (key != 1003)
                return;
            seen << mark(1001) << mark(1002);
            // Only when nothing holds the row: a held one would make this wait for ever.
            if (seen.endsWith(QStringLiteral("1")) && seen.count(QStringLiteral("1")) == 2)
                seen << (m_local->exec(
                             QStringLiteral("UPDATE HEADER_TABLE SET NOTE = 'saved' WHERE MASTER_SER = 1002"))
                        ? QStringLiteral("saved")
                        : m_local->error());
        };
        options.beforeMarkCommit = [&](qint64 key) {
            if (key == 1001)
                seen << QStringLiteral("mark 1001 held");
        };
        const HeadquartersCopyResult result = copy(kShop12, options);
        QCOMPARE(seen,
            QStringList({ QStringLiteral("mark 1001 held"), QStringLiteral("1"), QStringLiteral("1"),
                QStringLiteral("saved") }));
        QCOMPARE(result.records, 3);
    }

    void recordChangedAfterTheReadStaysToCopy()
    {
        QVERIFY(addRecord(*m_local, 1001, 2));
        QVERIFY(addRecord(*m_local, 1002, 1));
        HeadquartersCopyOptions options;
        options.afterRead = [this](qint64 key) {
            if (key != 1001)
                return;
            // Another station saves the record again, with three lines, and commits.
            QVERIFY(
                m_local->exec(QStringLiteral("UPDATE HEADER_TABLE SET NOTE = 'changed', HTTP_STATUS = 'R--', "
                                             "COPY = '0' WHERE MASTER_SER = 1001")));
            QVariantMap line = PurchaseRecordSamples::baseDetail(3);
            line.remove(QStringLiteral("DETAILS_SER"));
            line.insert(QStringLiteral("MASTER_SER"), qlonglong(1001));
            QVERIFY(m_local->insert(QStringLiteral("DETAILS_TABLE"), line));
        };
        const HeadquartersCopyResult result = copy(kShop12, options);
        QCOMPARE(result.records, 1);
        QCOMPARE(result.unmarked, 1);
        QCOMPARE(mark(1001), QStringLiteral("0"));
        QCOMPARE(mark(1002), QStringLiteral("1"));

        QCOMPARE(copy(kShop12).records, 1);
        QCOMPARE(mark(1001), QStringLiteral("1"));
        QCOMPARE(m_hq->value(QStringLiteral("SELECT NOTE FROM HEADER_TABLE WHERE MASTER_SER = ?"),
                     { qlonglong(kShop12 + 1001) }),
            QVariant(QStringLiteral("changed")));
        QCOMPARE(hqCount(QStringLiteral("SELECT COUNT(*) FROM DETAILS_TABLE WHERE MASTER_SER = ?"),
                     kShop12 + 1001),
            3);
    }

    void headquartersRefusalChangesNoMarkAndWritesNothingOfThatRecord()
    {
        QVERIFY(m_hq->exec(QStringLiteral(
            "ALTER TABLE DETAILS_TABLE ADD CONSTRAINT NO_BAD_GOODS CHECK (GOODS_NAME <> 'BAD')")));
        for (qint64 key : { 1001, 1002, 1003 })
            QVERIFY(addRecord(*m_local, key, 2));
        QVERIFY(m_local->exec(QStringLiteral(
            "UPDATE DETAILS_TABLE SET GOODS_NAME = 'BAD' WHERE MASTER_SER = 1002 AND SERIAL = 2")));
        const HeadquartersCopyResult result = copy(kShop12);
        QCOMPARE(result.records, 2);
        QCOMPARE(result.failed, 1);
        QVERIFY(result.lastError.contains(QStringLiteral("NO_BAD_GOODS")));
        QCOMPARE(mark(1001), QStringLiteral("1"));
        QCOMPARE(mark(1002), QStringLiteral("0"));
        QCOMPARE(mark(1003), QStringLiteral("1"));
        QCOMPARE(
            hqCount(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE MASTER_SER = ?"), kShop12 + 1002),
            0);
        QCOMPARE(hqCount(QStringLiteral("SELECT COUNT(*) FROM DETAILS_TABLE WHERE MASTER_SER = ?"),
                     kShop12 + 1002),
            0);
    }

    void batchesAndStop()
    {
        for (qint64 key = 1001; key <= 1007; ++key)
            QVERIFY(addRecord(*m_local, key, 1));
        HeadquartersCopyOptions options;
        options.batchSize = 3;
        int asked = 0;
        options.stopRequested = [&asked] { return ++asked > 6; };
        const HeadquartersCopyResult stopped = copy(kShop12, options);
        QVERIFY(stopped.stopped);
        QVERIFY(stopped.records > 0 && stopped.records < 7);
        // Oldest first, and what reached headquarters keeps its mark.
        QCOMPARE(mark(1001), QStringLiteral("1"));
        QCOMPARE(mark(1007), QStringLiteral("0"));
        options.stopRequested = {};
        const HeadquartersCopyResult rest = copy(kShop12, options);
        QCOMPARE(stopped.records + rest.records, 7);
        QCOMPARE(m_hq->value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), 7);
    }

    void keyOffsets_data()
    {
        QTest::addColumn<QString>("shopDbId");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("0") << QStringLiteral("0") << true << qint64(0);
        QTest::newRow("12") << QStringLiteral("12") << true << kShop12;
        QTest::newRow("leading zeros") << QStringLiteral("000012") << true << kShop12;
        QTest::newRow("largest") << QStringLiteral("922337") << true << qint64(9223370000000000000);
        QTest::newRow("one more") << QStringLiteral("922338") << false << qint64(0);
        QTest::newRow("six nines") << QStringLiteral("999999") << false << qint64(0);
        QTest::newRow("seven digits") << QStringLiteral("0000001") << false << qint64(0);
        QTest::newRow("empty") << QString() << false << qint64(0);
        QTest::newRow("letter") << QStringLiteral("12a") << false << qint64(0);
        QTest::newRow("blank") << QStringLiteral(" 12") << false << qint64(0);
        QTest::newRow("sign") << QStringLiteral("-1") << false << qint64(0);
        QTest::newRow("full-width digits") << QStringLiteral("１２") << false << qint64(0);
    }
    void keyOffsets()
    {
        QFETCH(QString, shopDbId);
        QFETCH(bool, usable);
        QFETCH(qint64, offset);
        const std::optional<qint64> got = HeadquartersKeys::shopKeyOffset(shopDbId);
        QCOMPARE(got.has_value(), usable);
        if (usable)
            QCOMPARE(*got, offset);
    }

    void keysThatCannotMove_data()
    {
        QTest::addColumn<qint64>("localKey");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("moves");
        const qint64 last = 9223370000000000000;
        QTest::newRow("largest shop, largest key that fits") << qint64(2036854775807) << last << true;
        QTest::newRow("largest shop, one more wraps") << qint64(2036854775808) << last << false;
        QTest::newRow("key of the next shop's range") << qint64(10'000'000'000'000) << kShop12 << false;
        QTest::newRow("negative key") << qint64(-1) << kShop12 << false;
        QTest::newRow("last key of the range") << qint64(9'999'999'999'999) << kShop12 << true;
    }
    void keysThatCannotMove()
    {
        QFETCH(qint64, localKey);
        QFETCH(qint64, offset);
        QFETCH(bool, moves);
        if (moves) {
            const qint64 hq = HeadquartersKeys::toHeadquarters(localKey, offset);
            QCOMPARE(hq - offset, localKey);
            QCOMPARE(HeadquartersKeys::toLocal(hq, offset), localKey);
        } else {
            QVERIFY_THROWS_EXCEPTION(AppError, HeadquartersKeys::toHeadquarters(localKey, offset));
        }
        QCOMPARE(HeadquartersKeys::rangeEnd(9223370000000000000), std::numeric_limits<qint64>::max());
    }
};

KESTREL_TEST(TestHeadquartersCopy)
#include "TestHeadquartersCopy.moc"
