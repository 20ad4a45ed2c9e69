/*
 * Tests the store of purchase records against real Firebird databases. A test that needs a
 * database builds its own from the program's script, opens a store on that connection by name with
 * a mode and usually a fixed clock, and fills it from sampleRecord. Storing a new record draws its
 * key and send number from two database generators and the clock and puts them into the caller's
 * record, where the tests pick up the key for later reads. Results are checked twice over, through
 * the store and with direct SQL. The last tests turn to the sending order, row locks, indexes and
 * two connections working at once.
 */
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "core/PurchaseRecordStore.h"
#include "shared/AppError.h"
#include "shared/SqlHelpers.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <latch>
#include <thread>

namespace {

// Builds a complete record that the store accepts, so a test can change or remove one value and
// know that this alone causes the result. MASTER_SER and SENDNO are not set, because storeNew
// fills them in.
PurchaseRecord sampleRecord(int lines = 2)
{
    PurchaseRecord record;
    record.header = {
        { QStringLiteral("SENDERID"), QStringLiteral("123456789012345678901") },
        { QStringLiteral("SENDERIDTYPE"), QStringLiteral("0") },
        { QStringLiteral("PROCEDURESID"), QStringLiteral("A") },
        { QStringLiteral("VERSION_"), QStringLiteral("1") },
        { QStringLiteral("NAME"), QStringLiteral("JOHN SMITH") },
        { QStringLiteral("NATION"), QStringLiteral("USA") },
        { QStringLiteral("BIRTH"), QDate(1980, 5, 17) },
        { QStringLiteral("STATUS"), QStringLiteral("11") },
        { QStringLiteral("LANDDATE"), QDate(2024, 1, 1) },
        { QStringLiteral("DOCTYPE"), QStringLiteral("1") },
        { QStringLiteral("PASSPORTNO"), QStringLiteral("TR1234567") },
        { QStringLiteral("PORTTYPE"), QStringLiteral("1") },
        { QStringLiteral("DEPARTDATE"), QDate(2024, 1, 10) },
        { QStringLiteral("PORT"), QStringLiteral("NRT") },
        { QStringLiteral("VEHICLE"), QStringLiteral("JL005") },
        { QStringLiteral("SHOPID"), QStringLiteral("987654321098765432109") },
        { QStringLiteral("SHOPTYPE"), QStringLiteral("0") },
        { QStringLiteral("SHOPNAME"), QStringLiteral("免税店ケストレル") },
        { QStringLiteral("SHOPPLACE"), QStringLiteral("東京都千代田区1-1") },
        { QStringLiteral("BIZNAME"), QStringLiteral("株式会社ケストレル") },
        { QStringLiteral("BIZPLACE"), QStringLiteral("麹町税務署") },
        { QStringLiteral("SELLDATE"), QDate(2024, 1, 2) },
        { QStringLiteral("SELLTIME"), QTime(14, 30) },
        { QStringLiteral("RECEIPTNO"), QStringLiteral("R-001") },
        { QStringLiteral("TRANSORNOT"), QStringLiteral("0") },
        { QStringLiteral("GENERALTOTAL"), 12000 },
        { QStringLiteral("CONSUMTOTAL"), 6000 },
        { QStringLiteral("LQEXEMPTORNOT"), QStringLiteral("1") },
        { QStringLiteral("LQTOTAL"), 6000 },
        { QStringLiteral("LQTOTALNUM"), 2 },
        { QStringLiteral("NOTE"),
            QStringLiteral("米軍関係者　在外公館の確認書あり、旅券番号の確認済み。長い備考の試験です。") },
    };
    for (int i = lines; i >= 1; --i) { // given out of order: read back by SERIAL
        record.details << QVariantMap {
            { QStringLiteral("SERIAL"), i },
            { QStringLiteral("GOODSTYPE"), i == 1 ? QStringLiteral("1") : QStringLiteral("2") },
            { QStringLiteral("GOODS_NAME"), QStringLiteral("日本酒 %1").arg(i) },
            { QStringLiteral("JANCODE"), i == 1 ? QVariant(QStringLiteral("4901234567894")) : QVariant() },
            { QStringLiteral("NUMBER"), i },
            { QStringLiteral("UNIT"), QStringLiteral("本") },
            { QStringLiteral("UNITPRICE"), 3000 },
            { QStringLiteral("PRICE"), 3000 * i },
            { QStringLiteral("REDUCED"), QStringLiteral("0") },
            { QStringLiteral("LQINDIVIDUAL"), QStringLiteral("1") },
            { QStringLiteral("LQCODE"), QStringLiteral("A1") },
            { QStringLiteral("LQALCOHOL"), 15 },
            { QStringLiteral("LQTAXRATE"), 100000 },
            { QStringLiteral("LQCAPACITY"), 720 },
            { QStringLiteral("LQNUMBER"), i },
        };
    }
    return record;
}

// The milliseconds are part of the format: a text without them does not parse and gives an invalid
// QDateTime.
QDateTime at(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

class TestPurchaseRecordStore : public QObject {
    Q_OBJECT

    QDateTime m_now = at(QStringLiteral("2024-01-01 09:05:03.000"));
    // An update of the record's NOTE by isql-fb, a process of its own that does not wait for locks;
    // returns what it printed.
    static QByteArray updateOutside(const TestDatabase &db, qint64 key)
    {
        // A separate process has a connection and a transaction of its own, so it meets the row
        // lock just as another PC would.
        QProcess isql;
        // Starts from the system's environment so that PATH stays in place for finding the two
        // programs, then adds the login, which keeps it off the command line.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), db.user());
        env.insert(QStringLiteral("ISC_PASSWORD"), db.password());
        isql.setProcessEnvironment(env);
        // Errors and normal output arrive as one text, in which the callers look for SQLSTATE.
        isql.setProcessChannelMode(QProcess::MergedChannels);
        // The timeout command kills isql-fb after 30 seconds, before the wait of 40 seconds below
        // runs out, so a process that hangs is ended and its output can still be read.
        isql.start(QStringLiteral("timeout"),
            { QStringLiteral("-s"), QStringLiteral("KILL"), QStringLiteral("30"), QStringLiteral("isql-fb"),
                QStringLiteral("-q"), db.path() });
        // The text contains SQLSTATE so that a caller expecting a successful update fails and
        // prints the reason.
        if (!isql.waitForStarted(5000))
            return "SQLSTATE: isql-fb did not start";
        // With NO WAIT Firebird reports a lock conflict at once. Waiting would never end well
        // here, because the caller holds the lock and commits only after this function has
        // returned.
        isql.write(QStringLiteral("SET TRANSACTION NO WAIT;\n"
                                  "UPDATE HEADER_TABLE SET NOTE = 'outside' WHERE MASTER_SER = %1;\n"
                                  "COMMIT;\n")
                       .arg(key)
                       .toUtf8());
        // The end of input makes isql-fb leave after the last statement; otherwise it would go on
        // waiting for more.
        isql.closeWriteChannel();
        if (!isql.waitForFinished(40000))
            return "SQLSTATE: isql-fb did not end";
        return isql.readAll();
    }

    // The store asks this function for the time, which makes keys and send numbers predictable.
    // The lambda holds this and reads m_now at each call, so a changed m_now takes effect at once.
    PurchaseRecordStore::Clock clock()
    {
        return [this] { return m_now; };
    }

private slots:
    // Days are counted from 30 December 1899 as day 0. 1 January 2024 is then day 45292, the
    // number that begins the keys in the tests below.
    void daySerial()
    {
        QCOMPARE(PurchaseRecordStore::daySerial(QDate(1899, 12, 30)), 0);
        QCOMPARE(PurchaseRecordStore::daySerial(QDate(2024, 1, 1)), 45292);
    }

    // The key is (day mod 10^6) x 10^7 + (generator mod 10^7). In the first row 45292 x 10^7 =
    // 452920000000, and adding 12345 gives 452920012345.
    void masterSer_data()
    {
        QTest::addColumn<qint64>("day");
        QTest::addColumn<qint64>("generator");
        QTest::addColumn<qint64>("key");
        QTest::newRow("example") << qint64(45292) << qint64(12345) << qint64(452920012345);
        // 12345678 has eight digits; the leading 1 is dropped and 2345678 remains, so the
        // generator cannot spill into the day.
        QTest::newRow("only the low seven digits")
            << qint64(45292) << qint64(12345678) << qint64(452922345678);
        QTest::newRow("generator at 10^7") << qint64(45292) << qint64(10000000) << qint64(452920000000);
        // The day is cut as well: 1045292 mod 10^6 = 45292, which keeps the key within 13 digits.
        QTest::newRow("day above 10^6") << qint64(1045292) << qint64(1) << qint64(452920000001);
    }
    void masterSer()
    {
        QFETCH(qint64, day);
        QFETCH(qint64, generator);
        QFETCH(qint64, key);
        QCOMPARE(PurchaseRecordStore::masterSerOf(day, generator), key);
    }

    // The send number is the time as yyyyMMddHHmmss followed by the last three digits of the
    // generator, padded with zeros. For 09:05:03 and a generator at 12345 that is 20240101090503
    // and then 345.
    void sendNoFormat_data()
    {
        QTest::addColumn<QVariant>("generator");
        QTest::addColumn<QString>("sendNo");
        QTest::newRow("7") << QVariant(7) << QStringLiteral("20240101090503007");
        QTest::newRow("1") << QVariant(1) << QStringLiteral("20240101090503001");
        QTest::newRow("999") << QVariant(999) << QStringLiteral("20240101090503999");
        QTest::newRow("1000 wraps") << QVariant(1000) << QStringLiteral("20240101090503000");
        QTest::newRow("12345") << QVariant(12345) << QStringLiteral("20240101090503345");
        // Without a generator value the three digits are left out, which gives 14 characters in
        // place of 17.
        QTest::newRow("no row") << QVariant() << QStringLiteral("20240101090503");
    }
    void sendNoFormat()
    {
        QFETCH(QVariant, generator);
        QFETCH(QString, sendNo);
        // An invalid QVariant becomes an empty optional. Converting it straight to a number would
        // give 0 and so the ending 000.
        std::optional<qint64> value;
        if (generator.isValid())
            value = generator.toLongLong();
        QCOMPARE(PurchaseRecordStore::sendNoOf(m_now, value), sendNo);
    }

    // The first two columns are the generators before the store draws from them, and each draw
    // adds 1 first. So 12344 becomes 12345 in the key, and 6 becomes 007 at the end of the send
    // number.
    void keysFromGenerators_data()
    {
        QTest::addColumn<int>("masterGenerator");
        QTest::addColumn<int>("sendGenerator");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("sendNo");
        QTest::newRow("example") << 12344 << 6 << qint64(452920012345) << QStringLiteral("20240101090503007");
        QTest::newRow("send number at 999")
            << 0 << 998 << qint64(452920000001) << QStringLiteral("20240101090503999");
        // After 999 comes 1000, whose last three digits are 000; the time in front of them does
        // not change.
        QTest::newRow("send number wraps")
            << 0 << 999 << qint64(452920000001) << QStringLiteral("20240101090503000");
        QTest::newRow("low seven digits")
            << 12345677 << 0 << qint64(452922345678) << QStringLiteral("20240101090503001");
    }
    void keysFromGenerators()
    {
        QFETCH(int, masterGenerator);
        QFETCH(int, sendGenerator);
        QFETCH(qint64, key);
        QFETCH(QString, sendNo);
        // The generators are set as part of building the database, so the store's first draw
        // already starts from the values of the row.
        TestDatabase db(QStringLiteral("kstl.gdb"),
            QStringLiteral("SET GENERATOR gen_master_ser TO %1;SET GENERATOR gen_sendNo TO %2;")
                .arg(masterGenerator)
                .arg(sendGenerator));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        PurchaseRecordStore store(db.connection().connectionName(), DbMode::MainPc, clock());
        PurchaseRecord record = sampleRecord();
        store.storeNew(record);
        // The numbers must be in the caller's record after the call, and the read below checks
        // that the stored row carries the same ones.
        QCOMPARE(record.header.value(QStringLiteral("MASTER_SER")).toLongLong(), key);
        QCOMPARE(record.header.value(QStringLiteral("SENDNO")).toString(), sendNo);
        const auto stored = store.read(key);
        QVERIFY(stored);
        QCOMPARE(stored->header.value(QStringLiteral("SENDNO")).toString(), sendNo);
    }

    // Of these widths only 30 is altered, to 80. A width of 50 shows that the store looks for the
    // known older column and does not widen whatever is below 80.
    void noteWidening_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("altered");
        QTest::newRow("older file, 30 wide") << 30 << true;
        QTest::newRow("current file, 80 wide") << 80 << false;
        QTest::newRow("other width left alone") << 50 << false;
    }
    void noteWidening()
    {
        QFETCH(int, width);
        QFETCH(bool, altered);
        QString script = TestDatabase::scriptText(QStringLiteral("kstl.sql"));
        // Guards the replacement below: if the script declared the column with other spacing,
        // replace would change nothing and each row would run on an 80-wide column.
        QVERIFY(script.contains(QStringLiteral("NOTE             VARCHAR(80)")));
        script.replace(
            QStringLiteral("NOTE             VARCHAR(80)"), QStringLiteral("NOTE VARCHAR(%1)").arg(width));
        TestDatabase db(QStringLiteral("kstl.gdb"), TestDatabase::Options { {}, {}, script, nullptr });
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // The system tables give the width in characters and not in bytes, so the result compares
        // directly with the number in VARCHAR(n).
        const QString widthQuery
            = QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                             "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                             "WHERE RF.RDB$RELATION_NAME = 'HEADER_TABLE' AND RF.RDB$FIELD_NAME = 'NOTE'");
        PurchaseRecordStore store(db.connection().connectionName(), DbMode::MainPc, clock());
        QCOMPARE(store.widenNote(), altered);
        QCOMPARE(db.value(widthQuery).toInt(), altered ? 80 : width);
        // A repeated call must find nothing left to do, whether or not the first one altered the
        // column.
        QVERIFY(!store.widenNote());
        if (altered) {
            // The attempt goes on: an 80-character note is stored.
            PurchaseRecord record = sampleRecord(1);
            // Each of these characters takes three bytes in UTF-8, so the note has 80 characters
            // but 240 bytes. It fits only if the width really counts characters.
            record.header[QStringLiteral("NOTE")] = QString(80, QChar(0x5099));
            store.storeNew(record);
            QCOMPARE(store.read(record.header.value(QStringLiteral("MASTER_SER")).toLongLong())
                         ->header.value(QStringLiteral("NOTE"))
                         .toString()
                         .size(),
                80);
        }
    }

    void storedAndReadBackWhole()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        PurchaseRecordStore store(db.connection().connectionName(), DbMode::MainPc, clock());
        // given stays as it was passed in, while storeNew adds its numbers to record. The loop
        // below can then compare exactly the values the caller set.
        const PurchaseRecord given = sampleRecord(3);
        PurchaseRecord record = given;
        store.storeNew(record);
        const qint64 key = record.header.value(QStringLiteral("MASTER_SER")).toLongLong();
        const auto stored = store.read(key);
        QVERIFY(stored);

        // The stored text comes back filled with blanks to the width of its column, three here.
        // This is why the loop below trims the stored text before comparing.
        QCOMPARE(stored->header.value(QStringLiteral("VERSION_")).toString(), QStringLiteral("1  "));
        // Each value is compared by the type it was given in. Whatever is not text, date or time
        // is compared as a whole number, so the numeric type chosen by the database driver does
        // not matter.
        for (auto it = given.header.begin(); it != given.header.end(); ++it) {
            const QVariant value = stored->header.value(it.key());
            if (it.value().typeId() == QMetaType::QString)
                QCOMPARE(value.toString().trimmed(), it.value().toString());
            else if (it.value().typeId() == QMetaType::QDate)
                QCOMPARE(value.toDate(), it.value().toDate());
            else if (it.value().typeId() == QMetaType::QTime)
                QCOMPARE(value.toTime(), it.value().toTime());
            else
                QCOMPARE(value.toLongLong(), it.value().toLongLong());
        }
        // Columns the caller did not set come back null, except that a new record starts with ---
        // as its status and 0 as its COPY.
        QVERIFY(stored->header.value(QStringLiteral("LANDINGPERMITNO")).isNull());
        QVERIFY(stored->header.value(QStringLiteral("TRANSNAME")).isNull());
        QCOMPARE(stored->header.value(QStringLiteral("HTTP_STATUS")).toString(), QStringLiteral("---"));
        QCOMPARE(stored->header.value(QStringLiteral("COPY")).toString(), QStringLiteral("0"));
        QVERIFY(stored->header.value(QStringLiteral("HTTP_TIMESTAMP")).isNull());
        QVERIFY(stored->header.value(QStringLiteral("RECENT_RESULT")).isNull());
        // The map must have an entry for each column, null ones included. Otherwise a column
        // missing from the read would look just like a null value in the checks above.
        QCOMPARE(stored->header.keys().size(), PurchaseRecordStore::headerColumns().size());

        QCOMPARE(stored->details.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QVariantMap &line = stored->details.at(i);
            // The lines were given as 3, 2, 1. They must come back by SERIAL, each with the key
            // and send number of its header.
            QCOMPARE(line.value(QStringLiteral("SERIAL")).toInt(), i + 1);
            QCOMPARE(line.value(QStringLiteral("MASTER_SER")).toLongLong(), key);
            QCOMPARE(line.value(QStringLiteral("SENDNO")).toString(),
                record.header.value(QStringLiteral("SENDNO")).toString());
            QVERIFY(line.value(QStringLiteral("DETAILS_SER")).toLongLong() > 0);
            QCOMPARE(
                line.value(QStringLiteral("GOODS_NAME")).toString(), QStringLiteral("日本酒 %1").arg(i + 1));
            QCOMPARE(line.value(QStringLiteral("PRICE")).toInt(), 3000 * (i + 1));
            QCOMPARE(line.value(QStringLiteral("LQCODE")).toString(), QStringLiteral("A1 "));
            QCOMPARE(line.value(QStringLiteral("JANCODE")).isNull(), i != 0);
        }
        // A key without a row gives an empty optional and not an exception.
        QVERIFY(!store.read(key + 1));
    }

    // The same visitor's consumables of a sale day, by passport number or, without one, by
    // landing-permit number; stored numbers compare trimmed.
    void consumablesOfVisitor_data()
    {
        QTest::addColumn<QString>("passport");
        QTest::addColumn<QString>("permit");
        QTest::addColumn<qint64>("sum");
        // Stored (6,000 each): "TR1" on 2 January, " TR1 " on 2 January, "TR1" on 3 January, "TR1"
        // of another nation, permit-only "P1", "P1 " with passport "X1", permit-only "TR1".
        QTest::newRow("passport, blanks around the stored one") << "TR1"
                                                                << "" << qint64(12000);
        // Both the number asked for and the stored one are trimmed, so this finds the same two
        // records as the row above: 6,000 + 6,000. The one of 3 January and the one of the other
        // nation stay out.
        QTest::newRow("passport asked with blanks") << " TR1 "
                                                    << "" << qint64(12000);
        // Once a passport number is given the permit is ignored; adding the permit-only record of
        // P1 would make 18,000.
        QTest::newRow("passport wins over a permit") << "TR1"
                                                     << "P1" << qint64(12000);
        // Two records carry the permit P1, but the one that also has passport X1 belongs to a
        // passport holder and is not counted, which leaves 6,000.
        QTest::newRow("permit-only visitor") << ""
                                             << "P1" << qint64(6000);
        QTest::newRow("a permit is not a passport") << "P1"
                                                    << "" << qint64(0);
        QTest::newRow("another passport") << "TR2"
                                          << "" << qint64(0);
        // With neither number there is nobody to match, so the sum must be 0 and not that of the
        // whole day.
        QTest::newRow("no number") << ""
                                   << "" << qint64(0);
    }
    void consumablesOfVisitor()
    {
        QFETCH(QString, passport);
        QFETCH(QString, permit);
        QFETCH(qint64, sum);
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        PurchaseRecordStore store(db.connection().connectionName(), DbMode::MainPc, clock());
        // Stores one record and returns its key. The CONSUMTOTAL of sampleRecord is left at 6000,
        // so each sum in the rows above is a number of records times 6,000.
        const auto stored = [&](const QVariant &passportNo, const QVariant &permitNo, const QDate &day,
                                const QString &nation) {
            PurchaseRecord record = sampleRecord(1);
            record.header[QStringLiteral("PASSPORTNO")] = passportNo;
            record.header[QStringLiteral("LANDINGPERMITNO")] = permitNo;
            record.header[QStringLiteral("SELLDATE")] = day;
            record.header[QStringLiteral("NATION")] = nation;
            store.storeNew(record);
            return record.header.value(QStringLiteral("MASTER_SER")).toLongLong();
        };
        const QDate day(2024, 1, 2);
        const QString usa = QStringLiteral("USA");
        stored(QStringLiteral("TR1"), QVariant(), day, usa);
        stored(QStringLiteral(" TR1 "), QVariant(), day, usa);
        stored(QStringLiteral("TR1"), QVariant(), day.addDays(1), usa);
        stored(QStringLiteral("TR1"), QVariant(), day, QStringLiteral("CHN"));
        stored(QVariant(), QStringLiteral("P1"), day, usa);
        stored(QStringLiteral("X1"), QStringLiteral("P1 "), day, usa);
        // The permit has the same text as the passport TR1, so it would raise the sums for that
        // passport if the two kinds of number were mixed. Its key is kept for leaving it out
        // below.
        const qint64 permitOnly = stored(QString(), QStringLiteral("TR1"), day, usa);
        // The last argument is the key of a record to leave out; -1 matches no stored key, so all
        // the records are considered.
        QCOMPARE(store.consumablesOfVisitor(day, usa, passport, permit, -1), sum);
        // The record being rewritten is left out.
        QCOMPARE(store.consumablesOfVisitor(day, usa, QString(), QStringLiteral("TR1"), permitOnly), 0);
        // The plan must name the index. Firebird uses an index on an expression only when the
        // statement has the same expression, and a mismatch would still give correct sums, only by
        // reading far more rows.
        QVERIFY2(SqlPlanOf(db.connection(), PurchaseRecordStore::visitorConsumablesStatement())
                     .contains(QStringLiteral("HEADER_VISITOR_IDX")),
            qPrintable(SqlPlanOf(db.connection(), PurchaseRecordStore::visitorConsumablesStatement())));
    }

    void recordsOfOneSaleAllOrNone()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        PurchaseRecordStore store(db.connection().connectionName(), DbMode::MainPc, clock());
        // Both records go to the store in one call. The first is valid and could be stored alone,
        // so the counts of 0 below show that it was taken back with the second, detail lines
        // included.
        QList<PurchaseRecord> records { sampleRecord(), sampleRecord() };
        records[1].header[QStringLiteral("NAME")]
            = QString(40, QLatin1Char('X')); // too long: the second insert fails
        QVERIFY_THROWS_EXCEPTION(AppError, store.storeNew(records));
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), 0);
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM DETAILS_TABLE")).toInt(), 0);
        // The caller's record gets no key from a failed sale, so it cannot point to a row that
        // does not exist.
        QVERIFY(records[0].header.value(QStringLiteral("MASTER_SER")).isNull());
        // Drawn numbers are not given back: the next record gets new ones.
        PurchaseRecord next = sampleRecord();
        store.storeNew(next);
        // The failed sale drew 1 and 2. Firebird generators stand outside transactions, so the
        // rollback does not return them and the next record gets 3. The remainder by 10^7 is the
        // generator's part of the key.
        QCOMPARE(next.header.value(QStringLiteral("MASTER_SER")).toLongLong() % 10000000, 3);
        QVERIFY(next.header.value(QStringLiteral("SENDNO")).toString().endsWith(QStringLiteral("003")));
    }

    void missingRequiredValueIsRefused()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        PurchaseRecordStore store(db.connection().connectionName(), DbMode::MainPc, clock());
        PurchaseRecord record = sampleRecord();
        // First a header value is missing, then one of a detail line. In both cases the store must
        // throw and leave no header row.
        record.header.remove(QStringLiteral("BIRTH"));
        QVERIFY_THROWS_EXCEPTION(AppError, store.storeNew(record));
        // Starts again from a complete record, so that GOODS_NAME is the only thing missing this
        // time.
        record = sampleRecord();
        record.details[0].remove(QStringLiteral("GOODS_NAME"));
        QVERIFY_THROWS_EXCEPTION(AppError, store.storeNew(record));
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), 0);
    }

    void partsAcrossMidnight()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // The store asks the clock twice for each record, so the first two times serve the first
        // record and the last two the second. A further call would take from an empty list, so a
        // change in how often the store asks the time needs a change here.
        QList<QDateTime> times { at(QStringLiteral("2024-01-01 23:59:59.900")),
            at(QStringLiteral("2024-01-01 23:59:59.950")), at(QStringLiteral("2024-01-02 00:00:00.100")),
            at(QStringLiteral("2024-01-02 00:00:00.150")) };
        PurchaseRecordStore store(
            db.connection().connectionName(), DbMode::MainPc, [&times] { return times.takeFirst(); });
        QList<PurchaseRecord> parts { sampleRecord(), sampleRecord() };
        store.storeNew(parts);
        // Dividing by 10^7 gives the day part of the key back: 45292 is 1 January and 45293 is 2
        // January. Within a record the key and the send number must agree on the day, while the
        // two records of one sale may differ.
        QCOMPARE(parts[0].header.value(QStringLiteral("MASTER_SER")).toLongLong() / 10000000, 45292);
        QCOMPARE(parts[1].header.value(QStringLiteral("MASTER_SER")).toLongLong() / 10000000, 45293);
        QVERIFY(parts[0]
                    .header.value(QStringLiteral("SENDNO"))
                    .toString()
                    .startsWith(QStringLiteral("20240101235959")));
        QVERIFY(parts[1]
                    .header.value(QStringLiteral("SENDNO"))
                    .toString()
                    .startsWith(QStringLiteral("20240102000000")));
    }

    // Of these statuses only 201 forbids a change. R-- is what a change itself leaves behind, so
    // its row shows that a record can be changed more than once.
    void modification_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("new") << QStringLiteral("---") << true;
        QTest::newRow("to be corrected") << QStringLiteral("470") << true;
        QTest::newRow("failed attempt") << QStringLiteral("503") << true;
        QTest::newRow("modified before") << QStringLiteral("R--") << true;
        QTest::newRow("accepted") << QStringLiteral("201") << false;
    }
    void modification()
    {
        QFETCH(QString, status);
        QFETCH(bool, allowed);
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        PurchaseRecordStore store(db.connection().connectionName(), DbMode::MainPc, clock());
        PurchaseRecord record = sampleRecord(3);
        store.storeNew(record);
        const qint64 key = record.header.value(QStringLiteral("MASTER_SER")).toLongLong();
        // Puts the traces of a sending attempt into the row by direct SQL, so that the checks
        // below can tell which of them the rewrite resets and which it keeps. Without a WHERE it
        // reaches the one record there is.
        QVERIFY(db.exec(
            QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = '%1', COPY = '1', RECENT_RESULT = 'NG', "
                           "HTTP_TIMESTAMP = '2024-01-01 10:00:00'")
                .arg(status)));

        // Has one line where the stored record has three, so lines that were added to or left over
        // from the old ones would show in the count.
        PurchaseRecord changed = sampleRecord(1);
        // The rewrite is aimed at the stored record by its key, and sampleRecord sets neither the
        // key nor the send number, so both are copied over.
        changed.header[QStringLiteral("MASTER_SER")] = key;
        changed.header[QStringLiteral("SENDNO")] = record.header.value(QStringLiteral("SENDNO"));
        changed.header[QStringLiteral("NAME")] = QStringLiteral("JANE SMITH");
        if (!allowed) {
            try {
                store.storeModified(changed);
                QFAIL("an accepted record was rewritten");
            } catch (const AppError &error) {
                QVERIFY(error.message().startsWith(
                    QStringLiteral("送信済みデータのためデータ訂正が行えませんでした。")));
            }
            // The refusal has to come before anything is changed or deleted: the old name and all
            // three lines must still be there.
            const auto kept = store.read(key);
            QCOMPARE(kept->header.value(QStringLiteral("NAME")).toString(), QStringLiteral("JOHN SMITH"));
            QCOMPARE(kept->details.size(), 3);
            return;
        }
        store.storeModified(changed);
        const auto stored = store.read(key);
        QCOMPARE(stored->header.value(QStringLiteral("NAME")).toString(), QStringLiteral("JANE SMITH"));
        // The status R-- and the COPY of 0 put the record back among those waiting to be sent,
        // while the result and time of the last attempt stay for the user to see.
        QCOMPARE(stored->header.value(QStringLiteral("HTTP_STATUS")).toString(), QStringLiteral("R--"));
        QCOMPARE(stored->header.value(QStringLiteral("COPY")).toString(), QStringLiteral("0"));
        QCOMPARE(
            stored->header.value(QStringLiteral("RECENT_RESULT")).toString().trimmed(), QStringLiteral("NG"));
        QCOMPARE(stored->header.value(QStringLiteral("HTTP_TIMESTAMP")).toDateTime(),
            at(QStringLiteral("2024-01-01 10:00:00.000")));
        QCOMPARE(stored->details.size(), 1);
        // Counts the whole table, so old lines would be found even if the read did not return
        // them.
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM DETAILS_TABLE")).toInt(), 1);
    }

    void modifyingMissingRecordFails()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        PurchaseRecordStore store(db.connection().connectionName(), DbMode::MainPc, clock());
        PurchaseRecord record = sampleRecord();
        // The table is empty, so no row has this key. The store must throw and not insert the
        // record as new, and it must leave no detail lines without a header.
        record.header[QStringLiteral("MASTER_SER")] = qint64(452920000009);
        record.header[QStringLiteral("SENDNO")] = QStringLiteral("20240101090503009");
        QVERIFY_THROWS_EXCEPTION(AppError, store.storeModified(record));
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM DETAILS_TABLE")).toInt(), 0);
    }

    // The numbers match the cases of the switch below. A new row needs a case of its own, or it
    // falls into the default and runs widenNote again.
    void browseModeRefusesWrites_data()
    {
        QTest::addColumn<int>("operation");
        QTest::newRow("store new") << 0;
        QTest::newRow("store modified") << 1;
        QTest::newRow("draw key") << 2;
        QTest::newRow("draw send number") << 3;
        QTest::newRow("widen note") << 4;
    }
    void browseModeRefusesWrites()
    {
        QFETCH(int, operation);
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // The mode belongs to the store and not to the connection: this one writes the record, and
        // the browsing store below works on the same connection.
        PurchaseRecordStore writer(db.connection().connectionName(), DbMode::MainPc, clock());
        PurchaseRecord existing = sampleRecord();
        writer.storeNew(existing);

        PurchaseRecordStore store(db.connection().connectionName(), DbMode::HqBrowse, clock());
        PurchaseRecord record = existing;
        record.header[QStringLiteral("NAME")] = QStringLiteral("CHANGED");
        try {
            switch (operation) {
            case 0:
                store.storeNew(record);
                break;
            case 1:
                store.storeModified(record);
                break;
            case 2:
                store.drawMasterSer();
                break;
            case 3:
                store.NextSendNo();
                break;
            default:
                store.widenNote();
                break;
            }
            // Reached only if the call came back without an exception. The checks after the catch
            // make sure that a refused call did not change anything first.
            QFAIL("a write went through in the headquarters-browse mode");
        } catch (const AppError &error) {
            QCOMPARE(
                error.message(), QStringLiteral("本部閲覧モードのため、データの登録・修正は行えません。"));
        }
        QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")).toInt(), 1);
        QCOMPARE(db.value(QStringLiteral("SELECT TRIM(NAME) FROM HEADER_TABLE")).toString(),
            QStringLiteral("JOHN SMITH"));
        // GEN_ID with a step of 0 reads a generator without moving it. Both stand at 1 from the
        // record stored above, so a refused draw must not have used up a number.
        QCOMPARE(db.value(QStringLiteral("SELECT GEN_ID(gen_master_ser, 0) FROM RDB$DATABASE")).toInt(), 1);
        QCOMPARE(db.value(QStringLiteral("SELECT GEN_ID(gen_sendNo, 0) FROM RDB$DATABASE")).toInt(), 1);
        // Reading still works.
        QVERIFY(store.read(existing.header.value(QStringLiteral("MASTER_SER")).toLongLong()));
    }

    // The waiting set at the edges of the two final statuses, through the waiting records' index and
    // without it (a file the index has not reached yet): the same records either way.
    void waitingSetAtStatusBoundaries_data()
    {
        // 200, 202, 469 and 471 show that exactly two values are left out and not a range between
        // them. The null status has its own row because in SQL a comparison with NULL is not true,
        // so a plain "not equal" would lose such a record.
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<bool>("waiting");
        const struct {
            const char *name;
            QVariant status;
            bool waiting;
        } rows[] = {
            { "200", QStringLiteral("200"), true },
            { "201 accepted", QStringLiteral("201"), false },
            { "202", QStringLiteral("202"), true },
            { "469", QStringLiteral("469"), true },
            { "470 to correct", QStringLiteral("470"), false },
            { "471", QStringLiteral("471"), true },
            { "no status", QVariant(QMetaType(QMetaType::QString)), true },
            { "new ---", QStringLiteral("---"), true },
            { "modified R--", QStringLiteral("R--"), true },
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.status << row.waiting;
    }

    void waitingSetAtStatusBoundaries()
    {
        QFETCH(QVariant, status);
        QFETCH(bool, waiting);
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const QString name = db.connection().connectionName();
        PurchaseRecordStore store(name, DbMode::MainPc, clock());
        // The record under test between two accepted ones, older and newer.
        QList<qint64> keys;
        // The three records are stored one after the other with rising keys, so the one under test
        // is keys.at(1).
        for (const QVariant &value :
            { QVariant(QStringLiteral("201")), status, QVariant(QStringLiteral("201")) }) {
            PurchaseRecord record = sampleRecord(1);
            store.storeNew(record);
            keys << record.header.value(QStringLiteral("MASTER_SER")).toLongLong();
            QSqlQuery update(db.connection());
            // The status is bound and not pasted into the text, so that the row without a status
            // reaches the column as NULL.
            QVERIFY(update.prepare(
                QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = ? WHERE MASTER_SER = ?")));
            update.addBindValue(value);
            update.addBindValue(keys.last());
            QVERIFY(update.exec());
        }
        // The pass with the index comes first because the second pass drops it; the records stay
        // the same for both.
        for (const bool withIndex : { true, false }) {
            if (!withIndex)
                QVERIFY(db.exec(QStringLiteral("DROP INDEX HEADER_WAITING_IDX;")));
            // Counts with the condition alone. Only the record in the middle can match, so the
            // count is 1 or 0, and nextToSend must then agree with it.
            QCOMPARE(db.value(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE ")
                           + PurchaseRecordStore::pendingCondition())
                         .toInt(),
                waiting ? 1 : 0);
            // nextToSend runs inside a transaction that the caller opens and ends. The commit
            // comes before the checks, because a failing check returns from the test.
            QVERIFY(db.connection().transaction());
            const auto next = store.nextToSend(QDateTime::currentDateTime().addDays(1));
            db.connection().commit();
            QCOMPARE(next.has_value(), waiting);
            if (next)
                QCOMPARE(next->header.value(QStringLiteral("MASTER_SER")).toLongLong(), keys.at(1));
        }
    }

    void waitingRecordsOldestFirst()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        PurchaseRecordStore store(db.connection().connectionName(), DbMode::MainPc, clock());
        // Stored in the order 30, 10, 5, 20, so the order of insertion cannot pass for the order
        // of the keys. 5 has the lowest key but is accepted, which leaves 10, 20 and 30 waiting.
        for (const auto &[key, status] :
            { std::pair { 30, "---" }, { 10, "R--" }, { 5, "201" }, { 20, "503" } }) {
            PurchaseRecord record = sampleRecord(1);
            // storeNew keeps a key that the record brings along and does not replace it with a
            // drawn one; the UPDATE below finds the row by it.
            record.header.insert(QStringLiteral("MASTER_SER"), key);
            store.storeNew(record);
            QVERIFY(
                db.exec(QStringLiteral("UPDATE HEADER_TABLE SET HTTP_STATUS = '%1' WHERE MASTER_SER = %2;")
                            .arg(QLatin1String(status))
                            .arg(key)));
        }
        QVERIFY(db.connection().transaction());
        const auto first = store.nextToSend(QDateTime::currentDateTime().addDays(1));
        // The function says which keys to pass over. It is true for 10 only, so the next oldest
        // waiting record, 20, is taken.
        const auto second
            = store.nextToSend(QDateTime::currentDateTime().addDays(1), [](qint64 key) { return key == 10; });
        db.connection().commit();
        QVERIFY(first && second);
        QCOMPARE(first->header.value(QStringLiteral("MASTER_SER")).toLongLong(), 10);
        QCOMPARE(second->header.value(QStringLiteral("MASTER_SER")).toLongLong(), 20);
        // With the version of its header row, beside the columns and not among them.
        QCOMPARE(first->headerVersion,
            db.value(QStringLiteral("SELECT RDB$RECORD_VERSION FROM HEADER_TABLE WHERE MASTER_SER = 10"))
                .toLongLong());
        QVERIFY(first->headerVersion > 0);
        // The map gives its keys in sorted order, so the column list is sorted too. Equal lists
        // show that the row version has not slipped in as a further column.
        QStringList columns = PurchaseRecordStore::headerColumns();
        columns.sort();
        QCOMPARE(first->header.keys(), columns);
    }

    // A locked read writes a new version of the header row and keeps every other writer off the row
    // until its transaction ends.
    void lockedReadHoldsTheRow()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        PurchaseRecordStore store(db.connection().connectionName(), DbMode::MainPc, clock());
        PurchaseRecord record = sampleRecord(2);
        store.storeNew(record);
        const qint64 key = record.header.value(QStringLiteral("MASTER_SER")).toLongLong();
        // RDB$RECORD_VERSION is the number of the transaction that last wrote the row, so two
        // different values mean that the row was written in between.
        const QString version
            = QStringLiteral("SELECT RDB$RECORD_VERSION FROM HEADER_TABLE WHERE MASTER_SER = %1").arg(key);
        const qint64 before = db.value(version).toLongLong();

        QVERIFY(db.connection().transaction());
        const std::optional<PurchaseRecord> locked = store.readLocked(key);
        // A key without a row gives an empty optional, and the lock already taken on the other row
        // stays.
        QVERIFY(!store.readLocked(key + 1));
        // Has to run before the commit, as the lock lasts only as long as the transaction. What it
        // printed is checked afterwards.
        const QByteArray refused = updateOutside(db, key);
        QVERIFY(db.connection().commit());
        QVERIFY(locked);
        QCOMPARE(locked->details.size(), 2);
        QCOMPARE(
            locked->header.value(QStringLiteral("RECEIPTNO")).toString().trimmed(), QStringLiteral("R-001"));
        QVERIFY2(refused.contains("SQLSTATE"), refused.constData());
        // The outside update was refused, so the new version can only come from the locked read
        // itself.
        QVERIFY(db.value(version).toLongLong() != before);

        // The same update now goes through, which shows that the earlier refusal came from the
        // lock and not from the login or the statement.
        const QByteArray taken = updateOutside(db, key);
        QVERIFY2(!taken.contains("SQLSTATE"), taken.constData());
        QCOMPARE(db.value(QStringLiteral("SELECT TRIM(NOTE) FROM HEADER_TABLE")).toString(),
            QStringLiteral("outside"));
    }

    void indexesReachOlderFiles_data()
    {
        // Each row pairs an index with the expression that the store's own queries use, so that
        // the two can be compared in the database.
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("expression");
        QTest::newRow("waiting records")
            << QStringLiteral("HEADER_WAITING_IDX") << PurchaseRecordStore::waitingKey();
        QTest::newRow("visitors") << QStringLiteral("HEADER_VISITOR_IDX")
                                  << PurchaseRecordStore::visitorKey();
    }
    void indexesReachOlderFiles()
    {
        QFETCH(QString, index);
        QFETCH(QString, expression);
        // The program's script with one CREATE INDEX statement left out gives a file like those
        // made before that index existed.
        const QString script = TestDatabase::scriptTextWithout(
            QStringLiteral("kstl.sql"), QStringLiteral("CREATE INDEX ") + index);
        QVERIFY(!script.isEmpty());
        const QString indexCount
            = QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '%1'").arg(index);
        TestDatabase db(QStringLiteral("kstl.gdb"), TestDatabase::Options { {}, {}, script, nullptr });
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const QString name = db.connection().connectionName();
        // In the browse mode the call returns an empty list instead of throwing as the other
        // writes do, and the count below shows that the file is unchanged.
        QVERIFY(PurchaseRecordStore(name, DbMode::HqBrowse).addMissingIndexes().isEmpty());
        QCOMPARE(db.value(indexCount).toInt(), 0);

        PurchaseRecordStore store(name, DbMode::MainPc);
        // The result names the indexes made by this very call, so the second call returns an empty
        // list.
        QCOMPARE(store.addMissingIndexes(), QStringList { index });
        QVERIFY(store.addMissingIndexes().isEmpty());
        QCOMPARE(db.value(indexCount).toInt(), 1);
        // A query uses the index only with its very expression.
        QCOMPARE(db.value(QStringLiteral("SELECT RDB$EXPRESSION_SOURCE FROM RDB$INDICES WHERE "
                                         "RDB$INDEX_NAME = '%1'")
                              .arg(index))
                     .toString()
                     .simplified(),
            expression);
    }

    // Two main PCs connect at once to a file made before the waiting records' index: it is made once,
    // each connection still answers, and a PC that lost the race to make it is told so, not broken.
    void twoPcsAddTheMissingIndexAtOnce()
    {
        const QString index = QStringLiteral("HEADER_WAITING_IDX");
        const QString script = TestDatabase::scriptTextWithout(
            QStringLiteral("kstl.sql"), QStringLiteral("CREATE INDEX ") + index);
        QVERIFY(!script.isEmpty());
        TestDatabase db(QStringLiteral("kstl.gdb"), TestDatabase::Options { {}, {}, script, nullptr });
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const QString indexCount
            = QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '%1'").arg(index);

        // The outcome of one thread. Only that thread writes it and the test reads it after join,
        // so it needs no lock, and the checks themselves stay in the test's own thread.
        struct Pc {
            QStringList added;
            QString refused; // the store's error, which the connect only logs
            QString problem; // what must not happen
        };
        // The work of one PC, run in a thread of its own. It opens its own connection because Qt
        // lets a connection be used only in the thread that created it.
        const auto pc = [&](int number, std::latch &start, Pc &outcome) {
            const QString name = QStringLiteral("pc-%1").arg(number);
            {
                // The block around these lines ends the life of connection and answer before
                // removeDatabase is called, which requires that nothing uses the connection any
                // more.
                QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
                connection.setDatabaseName(db.databaseName());
                connection.setUserName(db.user());
                connection.setPassword(db.password());
                connection.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
                const bool open = connection.open();
                // Both threads wait here with their connections open, so that they start on the
                // index together. A thread whose open failed must arrive too, or the other would
                // wait for ever; this is why open is looked at only afterwards.
                start.arrive_and_wait();
                if (!open) {
                    outcome.problem = connection.lastError().text();
                } else {
                    try {
                        outcome.added = PurchaseRecordStore(name, DbMode::MainPc).addMissingIndexes();
                    } catch (const AppError &error) {
                        // Losing the race is an allowed outcome, so the error is noted and is not
                        // a problem. The query that follows must work on this connection all the
                        // same.
                        outcome.refused = error.message();
                    }
                    QSqlQuery answer(connection);
                    if (!answer.exec(QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE")) || !answer.next())
                        outcome.problem = answer.lastError().text();
                }
                connection.close();
            }
            // Frees the name, which the next round uses again for a new connection.
            QSqlDatabase::removeDatabase(name);
        };
        // A few rounds: the two creations overlap in some of them.
        for (int round = 0; round < 4; ++round) {
            // Drops the index made in the round before, so that each round starts without it, as
            // the count below confirms.
            if (round > 0)
                QVERIFY2(db.exec(QStringLiteral("DROP INDEX ") + index + u';'), qPrintable(db.error()));
            QCOMPARE(db.value(indexCount).toInt(), 0);
            Pc outcomes[2];
            std::latch start(2);
            // std::thread copies its arguments, so std::ref is needed to share the one latch and
            // to let each thread fill in its own outcome here.
            std::thread first(pc, 1, std::ref(start), std::ref(outcomes[0]));
            std::thread second(pc, 2, std::ref(start), std::ref(outcomes[1]));
            first.join();
            second.join();
            for (const Pc &outcome : outcomes) {
                QVERIFY2(outcome.problem.isEmpty(), qPrintable(outcome.problem));
                QVERIFY(outcome.added.isEmpty() || outcome.added == QStringList { index });
            }
            // Looks at the database and not at the reports of the threads: one index must exist,
            // whichever PC came first.
            QCOMPARE(db.value(indexCount).toInt(), 1);
            // Made by exactly one of them; the other found it made or was refused.
            QCOMPARE(int(!outcomes[0].added.isEmpty()) + int(!outcomes[1].added.isEmpty()), 1);
        }
    }
};

KESTREL_TEST(TestPurchaseRecordStore)
#include "TestPurchaseRecordStore.moc"
