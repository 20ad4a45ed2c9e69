/*
 * Pins down the exact JSON text built from a purchase record, including key order, escaping and
 * which empty fields are left out. The expected text is assembled from two constants, and each
 * data row of exactText replaces only the part that its changed columns affect. Other tests check
 * the order of detail lines, the comparison of sender ids, missing columns and column names in
 * another case. The last one takes the record from a real database, where values come back padded.
 * The sample header and detail rows must stay in step with the constants here, as almost every
 * expectation starts from them.
 */
#include "testsupport/TestRegistry.h"

#include "PurchaseRecordSamples.h"
#include "core/PurchaseRecordStore.h"
#include "testsupport/TestDatabase.h"
#include "transmission/ESenderIDError.h"
#include "transmission/PurchaseRecordRequest.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using Changes = QVariantMap;
using RowChanges = QList<QVariantMap>;

using namespace PurchaseRecordSamples;

namespace {

// Everything before the details array, in the order the keys must be sent, with the trailing comma
// that baseText() relies on. Numbers, flags and dates are all JSON strings.
const char *const kBaseHead
    = R"({"senderId":"123456789012345678901","senderIdType":"0","sendNo":"20240101090503007",)"
      R"("proceduresId":"A","version":"1","name":"TARO YAMADA","nation":"USA","birth":"19800517",)"
      R"("status":"11","landDate":"20240101","docType":"1","passportNo":"TK1234567","portType":"1",)"
      R"("port":"NRT","shopId":"987654321098765432109","shopType":"0","shopName":"ケストレル商店",)"
      R"("shopPlace":"東京都千代田区1-2-3","bizName":"株式会社ケストレル","bizPlace":"東京都",)"
      R"("sellDate":"20240102","sellTime":"0905","receiptNo":"R-001","transOrNot":"0",)"
      R"("generalTotal":"12000","consumTotal":"0","lqExemptOrNot":"0",)";
// The single line that baseDetail(1) must produce.
const char *const kBaseGoods
    = R"({"serial":"1","goodsType":"1","goodsName":"カメラ","janCode":"4901234567894","number":"1",)"
      R"("unit":"個","unitPrice":"12000","price":"12000","reduced":"0","lqIndividual":"0"})";

QString baseText()
{
    return QString::fromUtf8(kBaseHead) + QStringLiteral(R"("details":[)") + QString::fromUtf8(kBaseGoods)
        + QStringLiteral("]}");
}

// The assertion catches a pattern that is not in the base text. Without it the replacement would
// do nothing and the row would silently expect the unchanged record. QString::replace changes
// every occurrence, so a pattern needs enough context to match in one place.
QString replaced(const QString &from, const QString &to)
{
    QString text = baseText();
    Q_ASSERT(text.contains(from));
    return text.replace(from, to);
}

} // namespace

class TestPurchaseRecordRequest : public QObject {
    Q_OBJECT

private slots:
    // header holds columns laid over baseHeader(). details has one entry per line, each laid over
    // baseDetail(); an entry without changes still makes a line.
    void exactText_data()
    {
        QTest::addColumn<Changes>("header");
        QTest::addColumn<RowChanges>("details");
        QTest::addColumn<QString>("expected");

        // One empty set of changes, meaning one unmodified detail line. An empty list, as in "no
        // detail rows", means no line at all.
        const RowChanges oneLine { Changes() };
        QTest::newRow("base record") << Changes() << oneLine << baseText();

        QTest::newRow("departure date set")
            << Changes { { "DEPARTDATE", QDate(2024, 1, 15) } } << oneLine
            << replaced(R"("portType":"1",)", R"("portType":"1","departDate":"20240115",)");
        QTest::newRow("vehicle empty text left out")
            << Changes { { "VEHICLE", "" } } << oneLine << baseText();
        // Whether the field is sent depends on the untrimmed value, and what is sent is the
        // trimmed one. So "" leaves the key out, while "   " sends it with an empty text.
        QTest::newRow("vehicle of blanks sent empty")
            << Changes { { "VEHICLE", "   " } } << oneLine
            << replaced(R"("port":"NRT",)", R"("port":"NRT","vehicle":"",)");
        QTest::newRow("vehicle trimmed")
            << Changes { { "VEHICLE", "JL001  " } } << oneLine
            << replaced(R"("port":"NRT",)", R"("port":"NRT","vehicle":"JL001",)");
        QTest::newRow("note of blanks sent empty")
            << Changes { { "NOTE", "  " } } << oneLine
            << replaced(R"("lqExemptOrNot":"0",)", R"("lqExemptOrNot":"0","note":"",)");
        QTest::newRow("note with trailing line break")
            << Changes { { "NOTE", "海外在住確認済\r\n" } } << oneLine
            << replaced(R"("lqExemptOrNot":"0",)", R"("lqExemptOrNot":"0","note":"海外在住確認済",)");
        // Trimming at the end removes more than blanks: DEL and the C1 controls U+0085 and U+009F
        // go too.
        QTest::newRow("note with trailing delete and C1 controls")
            << Changes { { "NOTE", QStringLiteral("備考\x7f\u0085\u009f ") } } << oneLine
            << replaced(R"("lqExemptOrNot":"0",)", R"("lqExemptOrNot":"0","note":"備考",)");
        // Only the end is trimmed. A line break inside the text stays and is written as the
        // escapes \r\n.
        QTest::newRow("note with inner line break escaped")
            << Changes { { "NOTE", "a\r\nb" } } << oneLine
            << replaced(R"("lqExemptOrNot":"0",)", R"("lqExemptOrNot":"0","note":"a\r\nb",)");
        // A passport number of blanks counts as absent, and the landing permit number takes its
        // place in the key order.
        QTest::newRow("passport of blanks, landing permit set")
            << Changes { { "PASSPORTNO", "   " }, { "LANDINGPERMITNO", "LP12345" } } << oneLine
            << replaced(R"("passportNo":"TK1234567",)", R"("landingPermitNo":"LP12345",)");
        QTest::newRow("port NULL left out")
            << Changes { { "PORT", QVariant() } } << oneLine << replaced(R"("port":"NRT",)", QString());
        // Unlike the vehicle, a port of blanks is left out just like a NULL one.
        QTest::newRow("port of blanks left out")
            << Changes { { "PORT", "   " } } << oneLine << replaced(R"("port":"NRT",)", QString());
        QTest::newRow("total-judgement flag set")
            << Changes { { "SHOPTYPE", "1" }, { "SUMORNOT", "1" } } << oneLine
            << replaced(R"("shopType":"0",)", R"("shopType":"1","sumOrNot":"1",)");
        QTest::newRow("receipt number NULL left out") << Changes { { "RECEIPTNO", QVariant() } } << oneLine
                                                      << replaced(R"("receiptNo":"R-001",)", QString());
        QTest::newRow("carrier name with direct shipping")
            << Changes { { "TRANSORNOT", "1" }, { "TRANSNAME", "ヤマト運輸" } } << oneLine
            << replaced(R"("transOrNot":"0",)", R"("transOrNot":"1","transName":"ヤマト運輸",)");
        // The name goes out only when TRANSORNOT is "1"; the base record has "0", so the text
        // stays unchanged.
        QTest::newRow("carrier name without direct shipping left out")
            << Changes { { "TRANSNAME", "ヤマト運輸" } } << oneLine << baseText();
        QTest::newRow("liquor totals")
            << Changes { { "LQEXEMPTORNOT", "1" }, { "LQTOTAL", 3000 }, { "LQTOTALNUM", 2 } } << oneLine
            << replaced(
                   R"("lqExemptOrNot":"0",)", R"("lqExemptOrNot":"1","lqTotal":"3000","lqTotalNum":"2",)");
        // Once the exemption flag is "1" both keys must be present, so NULL becomes an empty text
        // here instead of dropping the key.
        QTest::newRow("liquor totals NULL sent empty")
            << Changes { { "LQEXEMPTORNOT", "1" }, { "LQTOTAL", QVariant() }, { "LQTOTALNUM", QVariant() } }
            << oneLine
            << replaced(R"("lqExemptOrNot":"0",)", R"("lqExemptOrNot":"1","lqTotal":"","lqTotalNum":"",)");
        // Seconds are cut off, not rounded: 23:59:59 gives "2359".
        QTest::newRow("sell time at end of day") << Changes { { "SELLTIME", QTime(23, 59, 59) } } << oneLine
                                                 << replaced(R"("sellTime":"0905")", R"("sellTime":"2359")");
        QTest::newRow("name with solidus, quotes and control characters")
            << Changes { { "NAME", QStringLiteral("O\"NEIL/A\\B\bC\fD\u0001E\u001f\t\x7fZ\r") } } << oneLine
            << replaced(R"("name":"TARO YAMADA")",
                   R"("name":"O\"NEIL\/A\\B\bC\fD\u0001E\u001f\t)"
                   "\x7fZ\"");

        QTest::newRow("no detail rows")
            << Changes() << RowChanges() << replaced(QString::fromUtf8(kBaseGoods), QString());
        QTest::newRow("JAN code of blanks left out")
            << Changes() << RowChanges { { { "JANCODE", "             " } } }
            << replaced(R"("janCode":"4901234567894",)", QString());
        QTest::newRow("JAN code NULL left out") << Changes() << RowChanges { { { "JANCODE", QVariant() } } }
                                                << replaced(R"("janCode":"4901234567894",)", QString());
        // The unit and its price are sent empty when NULL, whereas a NULL JAN code drops its key.
        QTest::newRow("NULL unit and unit price sent empty")
            << Changes() << RowChanges { { { "UNIT", QVariant() }, { "UNITPRICE", QVariant() } } }
            << replaced(R"("unit":"個","unitPrice":"12000")", R"("unit":"","unitPrice":"")");
        QTest::newRow("blank unit sent empty")
            << Changes() << RowChanges { { { "UNIT", "  " } } } << replaced(R"("unit":"個")", R"("unit":"")");
        QTest::newRow("liquor line") << Changes()
                                     << RowChanges { { { "LQINDIVIDUAL", "1" }, { "LQCODE", "12 " },
                                            { "LQALCOHOL", 15 }, { "LQTAXRATE", 100000 },
                                            { "LQCAPACITY", 720 }, { "LQNUMBER", 2 } } }
                                     << replaced(R"("lqIndividual":"0"})",
                                            R"("lqIndividual":"1","lqCode":"12","lqAlcohol":"15",)"
                                            R"("lqTaxRate":"100000","lqCapacity":"720","lqNumber":"2"})");
        // The flag must be trimmed before it is compared with "1", or a padded value from the
        // database would lose all the liquor fields.
        QTest::newRow("liquor flag blank-padded as read back")
            << Changes()
            << RowChanges { { { "LQINDIVIDUAL", "1   " }, { "LQCODE", "12 " }, { "LQALCOHOL", 15 },
                   { "LQTAXRATE", 100000 }, { "LQCAPACITY", 720 }, { "LQNUMBER", 2 } } }
            << replaced(R"("lqIndividual":"0"})",
                   R"("lqIndividual":"1","lqCode":"12","lqAlcohol":"15",)"
                   R"("lqTaxRate":"100000","lqCapacity":"720","lqNumber":"2"})");
        // Any flag other than "1" suppresses the liquor fields, though the flag itself is sent as
        // stored.
        QTest::newRow("liquor values without the liquor flag left out")
            << Changes()
            << RowChanges { { { "LQINDIVIDUAL", "2" }, { "LQCODE", "12 " }, { "LQALCOHOL", 15 } } }
            << replaced(R"("lqIndividual":"0"})", R"("lqIndividual":"2"})");
        // The solidus and quotes are escaped, and the control character at the end is trimmed off.
        QTest::newRow("goods name with solidus and quotes")
            << Changes() << RowChanges { { { "GOODS_NAME", QStringLiteral("AC/DC \"Best\"\u0007") } } }
            << replaced(R"("goodsName":"カメラ")", "\"goodsName\":\"AC\\/DC \\\"Best\\\"\"");
        // The pattern for "price" does not touch "unitPrice", because the opening quote is part of
        // it. The unit price therefore stays positive while the totals turn negative.
        QTest::newRow("negative cancellation amounts")
            << Changes { { "GENERALTOTAL", -12000 } }
            << RowChanges { { { "NUMBER", -1 }, { "PRICE", -12000 } } }
            << replaced(R"("generalTotal":"12000")", R"("generalTotal":"-12000")")
                   .replace(R"("number":"1")", R"("number":"-1")")
                   .replace(R"("price":"12000")", R"("price":"-12000")");
    }

    void exactText()
    {
        QFETCH(Changes, header);
        QFETCH(RowChanges, details);
        QFETCH(QString, expected);

        QVariantMap h = baseHeader();
        // insert() overwrites the sample value, so a changed column replaces it and the others
        // stay.
        for (auto it = header.cbegin(); it != header.cend(); ++it)
            h.insert(it.key(), it.value());
        QList<QVariantMap> rows;
        for (const Changes &change : details) {
            // Serials follow the position in the list: the first row gets 1, the next 2.
            QVariantMap row = baseDetail(int(rows.size()) + 1);
            for (auto it = change.cbegin(); it != change.cend(); ++it)
                row.insert(it.key(), it.value());
            rows.append(row);
        }
        const QByteArray text = PurchaseRecordRequest::build(h, rows, kSender);
        QCOMPARE(QString::fromUtf8(text), expected);

        // Parsing the text as well guards against an expected string that matches but is not valid
        // JSON.
        QJsonParseError error;
        const QJsonDocument parsed = QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(parsed.isObject());
    }

    void controlCharactersRoundTrip()
    {
        QString all;
        // Starts at 1 to leave out NUL and ends with DEL, 0x7F.
        for (char16_t c = 1; c < 0x80; ++c)
            all += QChar(c);
        // The emoji takes two UTF-16 units and must come out as one UTF-8 character. Ending in
        // visible characters also keeps the trimming at the end from removing anything.
        all += QStringLiteral("漢字😀");
        QVariantMap h = baseHeader();
        h.insert(QStringLiteral("NOTE"), all + QStringLiteral("X"));
        const QByteArray text = PurchaseRecordRequest::build(h, {}, kSender);
        const QJsonDocument parsed = QJsonDocument::fromJson(text);
        QVERIFY(parsed.isObject());
        // The note begins with U+0001 and must come back whole, so leading controls are not
        // trimmed.
        QCOMPARE(parsed.object().value(QStringLiteral("note")).toString(), all + QStringLiteral("X"));
        // Finding no raw 0x1F byte shows that the control was escaped, and not merely tolerated by
        // the parser.
        QVERIFY(!text.contains('\x1f'));
    }

    void detailsInSerialOrder()
    {
        QVariantMap second = baseDetail(2);
        second.insert(QStringLiteral("GOODS_NAME"), QStringLiteral("時計"));
        QVariantMap tenth = baseDetail(10);
        tenth.insert(QStringLiteral("GOODS_NAME"), QStringLiteral("靴"));
        // The lines are passed as 10, 1, 2 and must come out as 1, 2, 10. Sorting the serials as
        // text would put 10 before 2.
        const QByteArray text
            = PurchaseRecordRequest::build(baseHeader(), { tenth, baseDetail(1), second }, kSender);
        const QJsonArray details
            = QJsonDocument::fromJson(text).object().value(QStringLiteral("details")).toArray();
        QCOMPARE(details.size(), 3);
        QCOMPARE(details.at(0).toObject().value(QStringLiteral("serial")).toString(), QStringLiteral("1"));
        QCOMPARE(
            details.at(1).toObject().value(QStringLiteral("goodsName")).toString(), QStringLiteral("時計"));
        QCOMPARE(details.at(2).toObject().value(QStringLiteral("serial")).toString(), QStringLiteral("10"));
    }

    void senderIdMismatch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("configured");
        QTest::newRow("other id") << kSender << QStringLiteral("999999999999999999999");
        // The configured id is compared as it stands, so one trailing blank is enough for a
        // mismatch. Only the stored id is trimmed, as the next test shows.
        QTest::newRow("configured with a trailing blank") << kSender << kSender + QLatin1Char(' ');
        QTest::newRow("nothing configured") << kSender << QString();
        QTest::newRow("stored id empty") << QString() << kSender;
    }

    void senderIdMismatch()
    {
        QFETCH(QString, stored);
        QFETCH(QString, configured);
        QVariantMap h = baseHeader();
        h.insert(QStringLiteral("SENDERID"), stored);
        try {
            PurchaseRecordRequest::build(h, { baseDetail(1) }, configured);
            // Reached only if build() returned without throwing.
            QFAIL("no ESenderIDError");
        } catch (const ESenderIDError &error) {
            QCOMPARE(error.message(), QStringLiteral("エラー（送信者識別符号:登録時と相違）"));
        }
    }

    void storedSenderIdTrimmedBeforeComparing()
    {
        QVariantMap h = baseHeader();
        h.insert(QStringLiteral("SENDERID"), kSender + QStringLiteral("  "));
        QVERIFY(PurchaseRecordRequest::build(h, {}, kSender)
                    .startsWith(R"({"senderId":"123456789012345678901",)"));
    }

    void missingColumnRefused()
    {
        QVariantMap h = baseHeader();
        // A column that is absent from the row is an error, unlike one that is present but NULL.
        h.remove(QStringLiteral("SHOPNAME"));
        QVERIFY_THROWS_EXCEPTION(AppError, PurchaseRecordRequest::build(h, {}, kSender));
    }

    void columnNamesInAnyCase()
    {
        // Lowers just the keys, so the same values must be found under names such as "shopname"
        // and give the same text.
        const auto lowered = [](const QVariantMap &map) {
            QVariantMap row;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                row.insert(it.key().toLower(), it.value());
            return row;
        };
        QCOMPARE(QString::fromUtf8(PurchaseRecordRequest::build(
                     lowered(baseHeader()), { lowered(baseDetail(1)) }, kSender)),
            baseText());
    }

    // Read back as the sender reads it: CHAR columns padded, detail rows stored out of order.
    void fromTheDatabase()
    {
        TestDatabase db(QStringLiteral("kstl.gdb"));
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVariantMap header = baseHeader();
        header.insert(QStringLiteral("VERSION_"), QStringLiteral("1"));
        header.insert(QStringLiteral("RECEIPTNO"), QStringLiteral("R-001"));
        QVERIFY2(db.insert(QStringLiteral("HEADER_TABLE"), header), qPrintable(db.error()));
        QVariantMap second = baseDetail(2);
        second.insert(QStringLiteral("GOODS_NAME"), QStringLiteral("日本酒"));
        second.insert(QStringLiteral("LQINDIVIDUAL"), QStringLiteral("1"));
        second.insert(QStringLiteral("LQCODE"), QStringLiteral("12"));
        second.insert(QStringLiteral("JANCODE"), QVariant());
        // The second line is inserted first, so the right order in the result cannot come from the
        // order of insertion.
        for (const QVariantMap &row : { second, baseDetail(1) }) {
            QVariantMap values = row;
            values.remove(QStringLiteral("DETAILS_SER"));
            QVERIFY2(db.insert(QStringLiteral("DETAILS_TABLE"), values), qPrintable(db.error()));
        }
        // This line belongs to another MASTER_SER and must not appear in the request.
        QVariantMap otherRecord = baseDetail(1);
        otherRecord.remove(QStringLiteral("DETAILS_SER"));
        otherRecord.insert(QStringLiteral("MASTER_SER"), qlonglong(1));
        QVERIFY2(db.insert(QStringLiteral("DETAILS_TABLE"), otherRecord), qPrintable(db.error()));

        QSqlQuery query(db.connection());
        QVERIFY(query.exec(QStringLiteral("SELECT * FROM HEADER_TABLE")) && query.next());
        // Makes sure the column really comes back padded; otherwise the test would say nothing
        // about trimming. The request must still carry "version":"1".
        QVERIFY(query.record().value(QStringLiteral("VERSION_")).toString().startsWith(QLatin1String("1  ")));
        // Ends the open SELECT before the store runs its own queries on the same connection.
        query.finish();
        const std::optional<PurchaseRecord> next
            = PurchaseRecordStore(db.connection().connectionName(), DbMode::MainPc)
                  .nextToSend(QDateTime::currentDateTime().addDays(1));
        QVERIFY(next);
        const QByteArray text = PurchaseRecordRequest::build(*next, kSender);
        // The NULL JAN code drops its key. The liquor flag brings in all the liquor fields, where
        // the amounts are "0" because only the code was set above.
        const QString secondGoods = QStringLiteral(
            R"({"serial":"2","goodsType":"1","goodsName":"日本酒","number":"1","unit":"個","unitPrice":"12000",)"
            R"("price":"12000","reduced":"0","lqIndividual":"1","lqCode":"12","lqAlcohol":"0","lqTaxRate":"0",)"
            R"("lqCapacity":"0","lqNumber":"0"})");
        QCOMPARE(QString::fromUtf8(text),
            replaced(QString::fromUtf8(kBaseGoods),
                QString::fromUtf8(kBaseGoods) + QLatin1Char(',') + secondGoods));

        // The overload taking a whole record must check the sender id as well.
        QVERIFY_THROWS_EXCEPTION(ESenderIDError, PurchaseRecordRequest::build(*next, QStringLiteral("x")));
    }
};

KESTREL_TEST(TestPurchaseRecordRequest)
#include "TestPurchaseRecordRequest.moc"
