/*
 * Checks how GoodsImportReader turns the bytes of an import file into two heading rows and
 * numbered data rows of 20 cells. Three options switch on, in this order, in-store codes for empty
 * JAN cells, the check digit question and the calculation of liquor values. The reader gets stored
 * codes, tax bands and the user's answers through hooks, which Recorder replaces, so no database
 * or dialog is needed. When a read stops early, complete is false and the rows read so far remain.
 */
#include "testsupport/TestRegistry.h"

#include "goods_editor/GoodsImportReader.h"
#include "shared/AppError.h"

#include <QTest>

namespace {

// The reader takes the first two lines as headings, so these come before the data in most of the
// tests. Neither JAN nor JAN_CODE would pass a check digit test.
const QByteArray kHeadings = "JAN,品番,品名\r\nJAN_CODE,GOODS_CODE,GOODS_NAME\r\n";

// A liquor row: JAN, selling price (field 10), item code, degree, rate, capacity, price.
QByteArray liquorRow(
    const char *jan, const char *price, const char *degree, const char *rate, const char *lqPrice)
{
    // Cell 0 of a row holds its number, so field n of the file ends up in cell n: the degree in
    // 16, the rate in 17, the capacity of 720 in 18 and the liquor price in 19. The arguments are
    // not quoted and must not contain a comma.
    return QByteArray(jan) + ",S-1,清酒,蔵元,,,,,800," + price + ",本,0,1,1,LQ1," + degree + "," + rate
        + ",720," + lqPrice + "\r\n";
}

// Stands in for the database and the user: it supplies prepared answers and records what the
// reader asked for, and how often.
struct Recorder {
    int highestReads = 0;
    QStringList bandCodes;
    QStringList questions;
    QList<bool> answers; // OK (true) or Abort, in order; OK when used up
    std::optional<qint64> highest;

    // The functions capture this, so the Recorder has to outlive the read that uses them.
    GoodsImportReadHooks hooks()
    {
        GoodsImportReadHooks h;
        h.highestInStoreCode = [this] {
            ++highestReads;
            return highest;
        };
        h.lqTaxBands = [this](const QString &code) {
            bandCodes << code;
            // Sake-like: 100,000 yen/kl up to 22 degrees from 1 degree on, nothing for other codes.
            if (code == QLatin1String("LQ1"))
                return QList<LiquorTaxBand> { { code, 1, 22, 1, 0, 100000, {} } };
            return QList<LiquorTaxBand>();
        };
        h.askCheckDigit = [this](const QString &message) {
            questions << message;
            // Each question uses up one answer. A test that expects no question can leave the list
            // empty and check questions instead.
            return answers.isEmpty() ? true : answers.takeFirst();
        };
        return h;
    }
};

} // namespace

class TestGoodsImportReader : public QObject {
    Q_OBJECT

private slots:
    // A row is its number plus 19 fields. The line here has 21 fields, so the last two are
    // dropped, and the quoted comma does not shift the cells after it.
    void rowsGetNumbersAndTwentyColumns()
    {
        Recorder recorder;
        const auto result = GoodsImportReader::read(
            kHeadings + "4901234567894,A,\"x,y\",4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21\r\n\r\n",
            { false, false, false }, recorder.hooks());
        QVERIFY(result.complete);
        QCOMPARE(result.headings[0].value(1), QStringLiteral("JAN"));
        QCOMPARE(result.headings[0].value(0), QString()); // headings carry no number
        QCOMPARE(result.rows.size(), 2);
        QCOMPARE(result.rows.row(0).size(), 20);
        QCOMPARE(result.rows.cell(0, 0), QStringLiteral("1"));
        QCOMPARE(result.rows.cell(0, 3), QStringLiteral("x,y"));
        QCOMPARE(result.rows.cell(0, 19), QStringLiteral("19")); // fields after the 19th are ignored
        QCOMPARE(result.rows.row(1),
            QStringList({ "2", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                "" })); // an empty line is an empty row
    }

    // The codes continue from the highest stored one by running number and not by adding 1 to the
    // whole code: after 2900000000018 comes 2900000000025, because the last digit is a check
    // digit.
    void inStoreCodesContinueFromTheHighest_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<std::optional<qint64>>("highest");
        QTest::addColumn<QStringList>("codes"); // heading 0, heading 1, data rows
        QTest::newRow("none stored") << kHeadings + ",a\r\n,b\r\n,c\r\n"
                                     << std::optional<qint64>()
                                     << QStringList { "JAN", "JAN_CODE", "2900000000018", "2900000000025",
                                            "2900000000032" };
        // An empty JAN cell in a heading line takes a code too, so the data rows start at the
        // second. The row that brings its own code uses up no number, and the next empty one gets
        // 2900000000032.
        QTest::newRow("a heading takes the first")
            << QByteArray(",見出し\r\nJAN_CODE\r\n,a\r\n4901234567894,b\r\n,c\r\n") << std::optional<qint64>()
            << QStringList { "2900000000018", "JAN_CODE", "2900000000025", "4901234567894", "2900000000032" };
        QTest::newRow("above the highest stored")
            << kHeadings + ",a\r\n,b\r\n"
            << std::optional<qint64>(2900000000018)
            << QStringList { "JAN", "JAN_CODE", "2900000000025", "2900000000032" };
    }
    void inStoreCodesContinueFromTheHighest()
    {
        QFETCH(QByteArray, file);
        QFETCH(std::optional<qint64>, highest);
        QFETCH(QStringList, codes);
        Recorder recorder;
        recorder.highest = highest;
        const auto result = GoodsImportReader::read(file, { true, true, false }, recorder.hooks());
        QVERIFY(result.complete);
        QStringList got { result.headings[0].value(1), result.headings[1].value(1) };
        for (qsizetype i = 0; i < result.rows.size(); ++i)
            got << result.rows.cell(i, 1);
        QCOMPARE(got, codes);
        QCOMPARE(recorder.highestReads, 1); // once per file, not once per row
        // The check digit option is on, so this also shows that the empty cells are filled before
        // the check and that the generated codes pass it.
        QCOMPARE(recorder.questions, QStringList());
    }

    // With the option off the cell stays empty, and the highest code is not even looked up.
    void noCodesWithoutTheOption()
    {
        Recorder recorder;
        const auto result
            = GoodsImportReader::read(kHeadings + ",a\r\n", { false, false, false }, recorder.hooks());
        QCOMPARE(result.rows.cell(0, 1), QString());
        QCOMPARE(recorder.highestReads, 0);
    }

    // Abort keeps the row that was asked about: stopping at the first row leaves 1 row, and
    // stopping at the third leaves 3. OK reads on and leaves the wrong code in its cell.
    void checkDigitQuestion_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("complete");
        QTest::newRow("OK goes on, the cell unchanged") << QList<bool> { true, true } << 4 << true;
        QTest::newRow("Abort keeps the rows read") << QList<bool> { false } << 1 << false;
        QTest::newRow("Abort at the second") << QList<bool> { true, false } << 3 << false;
    }
    void checkDigitQuestion()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(int, rows);
        QFETCH(bool, complete);
        Recorder recorder;
        recorder.answers = answers;
        const auto result = GoodsImportReader::read(
            kHeadings + "4901234567890,a\r\n4901234567894,b\r\n12345,c\r\n4901234567894,d\r\n",
            { false, true, false }, recorder.hooks());
        QCOMPARE(result.complete, complete);
        QCOMPARE(result.rows.size(), rows);
        QCOMPARE(result.rows.cell(0, 1), QStringLiteral("4901234567890"));
        // Rows are counted from the first data line, without the headings. The code 12345 has no
        // valid length, so no corrected code can be offered, and it gets the message for a blank
        // code.
        const QStringList all {
            QStringLiteral(
                "1行目 JANコードのチェックデジットが間違っています。正しくは\"4901234567894\"です"),
            QStringLiteral("3行目 JANコードが空白です")
        };
        // There is one question for each answer given, so an Abort at the first must leave the
        // second unasked.
        QCOMPARE(recorder.questions, all.mid(0, answers.size()));
    }

    void headingsAreNotChecked()
    {
        Recorder recorder;
        GoodsImportReader::read(kHeadings + "4901234567894,a\r\n", { false, true, false }, recorder.hooks());
        QCOMPARE(recorder.questions, QStringList());
    }

    // Only cells that hold exactly -1 are calculated, and only with the option on. The rate comes
    // first because the price needs it: degree 15 finds 100,000, and 1,500 - 100,000 * 720 /
    // 1,000,000 = 1,428.
    void liquorValues_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("option");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("price");
        QTest::newRow("band and option: computed")
            << liquorRow("4901234567894", "1500", "15", "-1", "-1") << true << "100000"
            << "1428";
        QTest::newRow("without the option: kept")
            << liquorRow("4901234567894", "1500", "15", "-1", "-1") << false << "-1"
            << "-1";
        // 30 degrees lies above the band that ends at 22, so there is no rate, and without a rate
        // the price stays at -1 too.
        QTest::newRow("no band: -1 in both")
            << liquorRow("4901234567894", "1500", "30", "-1", "-1") << true << "-1"
            << "-1";
        QTest::newRow("degree with a decimal: rate kept")
            << liquorRow("4901234567894", "1500", "15.5", "-1", "-1") << true << "-1"
            << "-1";
        // A rate given in the file is used as it is, without the band: 1,500 - 50,000 * 720 /
        // 1,000,000 = 1,464.
        QTest::newRow("given rate, price computed")
            << liquorRow("4901234567894", "1500", "15", "50000", "-1") << true << "50000"
            << "1464";
        QTest::newRow("price not a number: kept")
            << liquorRow("4901234567894", "", "15", "-1", "-1") << true << "100000"
            << "-1";
        QTest::newRow("only exactly -1")
            << liquorRow("4901234567894", "1500", "15", " -1", "-1") << true << " -1"
            << "-1";
    }
    void liquorValues()
    {
        QFETCH(QByteArray, row);
        QFETCH(bool, option);
        QFETCH(QString, rate);
        QFETCH(QString, price);
        Recorder recorder;
        const auto result
            = GoodsImportReader::read(kHeadings + row, { false, true, option }, recorder.hooks());
        QVERIFY(result.complete);
        QCOMPARE(result.rows.cell(0, 17), rate);
        QCOMPARE(result.rows.cell(0, 19), price);
    }

    // Five rows with one liquor code may cause only one band lookup, so the reader has to remember
    // the bands for the length of a read.
    void bandsReadOncePerCode()
    {
        Recorder recorder;
        QByteArray file = kHeadings;
        for (int i = 0; i < 5; ++i)
            file += liquorRow("4901234567894", "1500", "15", "-1", "-1");
        GoodsImportReader::read(file, { false, false, true }, recorder.hooks());
        QCOMPARE(recorder.bandCodes, QStringList { "LQ1" });
    }

    void failedCodeLookupStops()
    {
        GoodsImportReadHooks hooks;
        // The return type is written out because a lambda that only throws would deduce void and
        // would not fit the hook. The band and question hooks stay unset, since this row needs
        // neither.
        hooks.highestInStoreCode = []() -> std::optional<qint64> {
            throw AppError(QStringLiteral("データベースが停止しています。システム管理者へ連絡してください"));
        };
        const auto result = GoodsImportReader::read(kHeadings + ",a\r\n", { true, true, false }, hooks);
        // The exception must not leave read(): its message becomes the error of an incomplete
        // result.
        QVERIFY(!result.complete);
        QCOMPARE(
            result.error, QStringLiteral("データベースが停止しています。システム管理者へ連絡してください"));
    }

    void missingFileIsReported()
    {
        const auto result = GoodsImportReader::readFile(QStringLiteral("/nonexistent/goods.csv"), {}, {});
        QVERIFY(!result.complete);
        // Only the beginning is compared, so text after the path does not matter here.
        QVERIFY(result.error.startsWith(QStringLiteral("ファイルを開けません。\r\n/nonexistent/goods.csv")));
    }
};

KESTREL_TEST(TestGoodsImportReader)
#include "TestGoodsImportReader.moc"
