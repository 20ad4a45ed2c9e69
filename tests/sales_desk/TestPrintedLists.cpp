/*
 * Checks the printed goods list and consumables list on two levels. The value functions, which
 * turn a variable name and a row into text, are compared directly; the finished reports are
 * written to PDF in a temporary folder and read back for page count, page size and the order of
 * their texts. sale() supplies the sample input, and tests that need other lines change their own
 * copy of it. Smaller tables cover the choice of paper layout and the numbering of consumable
 * lines.
 */
#include "testsupport/PdfReader.h"
#include "testsupport/TestRegistry.h"

#include "sales_desk/PrintedLists.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a confirmed line. The line price is derived from the other two numbers, so a negative
// quantity gives a negative amount: -2 at 1500 becomes -3000.
GoodsLine line(const QString &jan, const QString &name, GoodsLine::GoodsType type, int quantity,
    const QString &unit, qint64 unitPrice, bool reduced)
{
    GoodsLine goods;
    goods.janCode = jan;
    goods.goodsName = name;
    goods.goodsType = type;
    goods.quantity = quantity;
    goods.unit = unit;
    goods.unitPrice = unitPrice;
    goods.linePrice = unitPrice * quantity;
    goods.reducedRate = reduced;
    goods.state = GoodsLine::State::Set;
    return goods;
}

// Three lines, the second a consumable; the third a cancelled line.
PrintedListInput sale()
{
    PrintedListInput input;
    input.lines = {
        line(QStringLiteral("4901234567894"), QStringLiteral("Tシャツ"), GoodsLine::GoodsType::General, 1,
            QStringLiteral("枚"), 12000, false),
        line(QStringLiteral("4912345678904"), QStringLiteral("緑茶ティーバッグ"),
            GoodsLine::GoodsType::Consumables, 1200, QStringLiteral("個"), 150, true),
        line(QStringLiteral("4500000000001"), QStringLiteral("菓子"), GoodsLine::GoodsType::General, -2,
            QStringLiteral("箱"), 1500, false),
    };
    input.shopName = QStringLiteral("テスト販売場");
    input.sellDate = QDate(2024, 1, 2);
    // The 33 seconds must not show up: the goods list prints the time as 09:05.
    input.sellTime = QTime(9, 5, 33);
    input.sendNo = QStringLiteral("20240102090503007");
    // The count agrees with the lines, 1 + 1200 - 2 = 1199, but the price does not: they add up to
    // 12000 + 180000 - 3000 = 189000. Finding ¥12,345,678 in the output therefore shows that the
    // given total is printed, not a sum made by the report.
    input.totals = PrintedListTotals { 1199, 12345678 };
    return input;
}

// The texts appear in this order in the text read back (in the form ReadPdfText gives; the text
// reader shows a run of spaces as one).
void verifyInOrder(const QString &pdfText, const QStringList &expected)
{
    // Turns line breaks and runs of spaces into single spaces, so a text that is wrapped in the
    // PDF can still match.
    const QString text = pdfText.simplified();
    qsizetype at = 0;
    for (const QString &original : expected) {
        // The expected text gets the compatibility form too. Without it a full-width colon, as in
        // 販売場：, would not match the plain colon read back, nor would a double space match a single
        // one.
        const QString piece = original.normalized(QString::NormalizationForm_KC).simplified();
        // The search goes on from the end of the last match, so a text listed twice must occur
        // twice. Other texts may stand between the listed ones.
        const qsizetype found = text.indexOf(piece, at);
        // On failure this returns from the helper alone; the rest of the calling test still runs.
        QVERIFY2(found >= 0,
            qPrintable(QStringLiteral("「%1」 missing or out of order in:\n%2").arg(piece, text)));
        at = found + piece.size();
    }
}

// The opening words of the notice in Japanese, English, simplified Chinese, traditional Chinese
// and Korean, in the order they are printed. The tests append them to the texts expected on a
// consumables list.
const QStringList kNoticeStarts { QStringLiteral("日本を出国するまで"),
    QStringLiteral("Do not open the packaging"), QStringLiteral("在离开日本之前"),
    QStringLiteral("在離開日本之前"), QStringLiteral("일본을 출국할") };

// Gives an empty string when writing fails. The file lies in the caller's temporary folder and is
// removed with it, so the folder has to live until the PDF has been read.
QString writePdf(const QTemporaryDir &dir, const Report &report, const QString &name)
{
    const QString path = dir.filePath(name + QStringLiteral(".pdf"));
    if (!report.writePdf(path, name, QStringLiteral("Kestrel")))
        return QString();
    return path;
}

} // namespace

class TestPrintedLists : public QObject {
    Q_OBJECT

private slots:
    void values_data()
    {
        QTest::addColumn<bool>("goodsList");
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        // One space, not an empty string, is what the value functions return for an unknown
        // variable, a row out of range or a line without the reduced rate mark.
        const QString blank = QStringLiteral(" ");
        // The two helpers differ in the first column, which later picks the value function to
        // call.
        const auto consum = [](const char *name, const char *variable, int row, const QString &expected) {
            QTest::newRow(name) << false << QString::fromLatin1(variable) << row << expected;
        };
        const auto goods = [](const char *name, const char *variable, int row, const QString &expected) {
            QTest::newRow(name) << true << QString::fromLatin1(variable) << row << expected;
        };
        // Row -1 is outside the lines, yet the shop name comes back: values that belong to the
        // whole list do not depend on the row.
        consum("consum shop", "val_shopname", -1, QStringLiteral("テスト販売場"));
        consum("consum date", "val_date", 0, QStringLiteral("2024/01/02"));
        // Rows of this list count consumables alone, so row 0 is the second line of the sale, and
        // row 1 is already past the end.
        consum("consum JAN of the one consumable", "val_master_jancode", 0, QStringLiteral("4912345678904"));
        consum("consum name", "val_master_goodsname", 0, QStringLiteral("緑茶ティーバッグ"));
        consum("consum quantity grouped", "val_master_number", 0, QStringLiteral("1,200"));
        consum("consum unit", "val_master_unit", 0, QStringLiteral("個"));
        consum("consum row past the consumables", "val_master_jancode", 1, blank);
        consum("consum row before the first", "val_master_jancode", -1, blank);
        // The goods list knows this variable, the consumables list does not. The last case of the
        // table is the reverse, with val_date.
        consum("consum unknown variable", "val_master_price", 0, blank);
        consum("consum no such variable", "val_nothing", 0, blank);
        goods("goods date and time", "val_datetime", -1, QStringLiteral("2024/01/02 09:05"));
        goods("goods shop", "val_shopname", -1, QStringLiteral("テスト販売場"));
        goods("goods send number", "val_sendno", -1, QStringLiteral("20240102090503007"));
        goods("goods total count", "val_totalcount", -1, QStringLiteral("1,199点"));
        goods("goods total price", "val_totalprice", -1, QStringLiteral("¥12,345,678"));
        goods("goods JAN of row 0", "val_master_jancode", 0, QStringLiteral("4901234567894"));
        goods("goods name of row 1", "val_master_goodsname", 1, QStringLiteral("緑茶ティーバッグ"));
        goods("goods quantity grouped", "val_master_number", 1, QStringLiteral("1,200"));
        goods("goods unit", "val_master_unit", 2, QStringLiteral("箱"));
        goods("goods unit price", "val_master_unitprice", 0, QStringLiteral("12,000"));
        goods("goods amount with yen", "val_master_price", 0, QStringLiteral("¥12,000"));
        goods("goods amount of row 1", "val_master_price", 1, QStringLiteral("¥180,000"));
        goods("goods cancelled quantity", "val_master_number", 2, QStringLiteral("-2"));
        // The minus sign comes after the yen sign.
        goods("goods cancelled amount", "val_master_price", 2, QStringLiteral("¥-3,000"));
        goods("goods reduced mark", "val_master_reduce", 1, QStringLiteral("※"));
        goods("goods standard rate blank", "val_master_reduce", 0, blank);
        goods("goods missing row", "val_master_jancode", 3, blank);
        goods("goods missing row amount", "val_master_price", 3, blank);
        goods("goods row before the first", "val_master_reduce", -1, blank);
        goods("goods unknown variable", "val_date", 0, blank);
    }
    void values()
    {
        QFETCH(bool, goodsList);
        QFETCH(QString, variable);
        QFETCH(int, row);
        QFETCH(QString, expected);
        const PrintedListInput input = sale();
        const QString value = goodsList ? frxReport_goods_R58mmGetValue(input, variable, row)
                                        : frxReport_consum_R58mmGetValue(input, variable, row);
        QCOMPARE(value, expected);
    }

    // The r-th consumable counts only consumable lines, whatever their state.
    void consumableLineIndex_data()
    {
        QTest::addColumn<QString>("types"); // G general, C consumable; lower case: not confirmed
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("index");
        QTest::newRow("second of three") << QStringLiteral("GCG") << 0 << 1;
        QTest::newRow("first of several") << QStringLiteral("CGCC") << 0 << 0;
        QTest::newRow("third") << QStringLiteral("CGCC") << 2 << 3;
        QTest::newRow("past the last") << QStringLiteral("CGCC") << 3 << -1;
        QTest::newRow("line being changed counts") << QStringLiteral("gcGC") << 1 << 3;
        QTest::newRow("none") << QStringLiteral("GGG") << 0 << -1;
        QTest::newRow("no lines") << QString() << 0 << -1;
        QTest::newRow("negative row") << QStringLiteral("C") << -1 << -1;
    }
    void consumableLineIndex()
    {
        QFETCH(QString, types);
        QFETCH(int, row);
        QFETCH(int, index);
        GoodsLines lines;
        for (const QChar type : types) {
            GoodsLine goods;
            // The letter gives the goods type whatever its case; the case alone decides between
            // Set and Change.
            goods.goodsType
                = type.toUpper() == u'C' ? GoodsLine::GoodsType::Consumables : GoodsLine::GoodsType::General;
            goods.state = type.isUpper() ? GoodsLine::State::Set : GoodsLine::State::Change;
            lines << goods;
        }
        QCOMPARE(int(ConsumableLineIndex(lines, row)), index);
        // Both cases are counted, so gcGC gives 1 + 1 = 2 consumables.
        QCOMPARE(ConsumablesCount(lines), int(types.count(u'C') + types.count(u'c')));
    }

    void paperLayout_data()
    {
        QTest::addColumn<int>("paperSize");
        QTest::addColumn<int>("layout");
        // The layout is held as an int, so the enum needs no metatype for the test table.
        QTest::newRow("0 A4") << 0 << int(PaperLayout::A4);
        QTest::newRow("1 58 mm") << 1 << int(PaperLayout::Receipt58mm);
        QTest::newRow("2 80 mm") << 2 << int(PaperLayout::Receipt80mm);
        // A number outside 0 to 2 is not an error; both cases here, above and below the range,
        // fall back to the 80 mm layout.
        QTest::newRow("7 unexpected") << 7 << int(PaperLayout::Receipt80mm);
        QTest::newRow("-1 unexpected") << -1 << int(PaperLayout::Receipt80mm);
    }
    void paperLayout()
    {
        QFETCH(int, paperSize);
        QFETCH(int, layout);
        QCOMPARE(int(PaperLayoutFor(paperSize)), layout);
    }

    void nothingToPrint()
    {
        PrintedListInput input = sale();
        // Takes out the one consumable. The consumables list then has nothing to print at any of
        // the three sizes, while the goods list still has two lines and is made.
        input.lines.removeAt(1);
        for (int paper : { 0, 1, 2 })
            QVERIFY(!ConsumablesListReport(input, paper));
        QVERIFY(GoodsListReport(input, 0));
        // Without lines there is no goods list either; the totals still set in the input do not
        // bring one about.
        input.lines.clear();
        QVERIFY(!GoodsListReport(input, 1));
    }

    // Each list at each size, written to PDF and read back.
    void listPdf_data()
    {
        QTest::addColumn<bool>("goodsList");
        QTest::addColumn<int>("paperSize");
        // Widths are in points, at 72 to the inch: 210 mm is 595.3, 58 mm is 164.4 and 80 mm is
        // 226.8, each rounded to the nearest whole number.
        QTest::addColumn<int>("widthPt");
        QTest::addColumn<QStringList>("texts");
        const QStringList consum { QStringLiteral("消耗品"), QStringLiteral("品目および数量リスト"),
            QStringLiteral("販売場：テスト販売場"), QStringLiteral("販売日：2024/01/02"),
            QStringLiteral("4912345678904"), QStringLiteral("緑茶ティーバッグ"), QStringLiteral("1,200個") };
        // On A4 the two parts of the title share one line, and a page number and column headings
        // are added, which the receipt sizes are not checked for.
        const QStringList consumA4 { QStringLiteral("消耗品  品目および数量リスト"),
            QStringLiteral("Page.1 / 1"), QStringLiteral("販売場：テスト販売場"),
            QStringLiteral("販売日：2024/01/02"), QStringLiteral("JAN CODE"), QStringLiteral("品目"),
            QStringLiteral("数量"), QStringLiteral("4912345678904"), QStringLiteral("緑茶ティーバッグ"),
            QStringLiteral("1,200個") };
        const QStringList receiptGoodsHead { QStringLiteral("販売商品リスト"),
            QStringLiteral("販売場：テスト販売場"), QStringLiteral("販売日時：2024/01/02 09:05"),
            QStringLiteral("送信番号：20240102090503007") };
        // On the receipts the explanation of the ※ mark comes after the totals; on A4 it comes
        // before them.
        const QStringList goods58 = receiptGoodsHead
            + QStringList { QStringLiteral("JAN 4901234567894"), QStringLiteral("Tシャツ"),
                  QStringLiteral("1枚"), QStringLiteral("@12,000"), QStringLiteral("¥12,000"),
                  QStringLiteral("JAN 4912345678904"), QStringLiteral("緑茶ティーバッグ"),
                  QStringLiteral("※"), QStringLiteral("1,200個"), QStringLiteral("@150"),
                  QStringLiteral("¥180,000"), QStringLiteral("JAN 4500000000001"), QStringLiteral("菓子"),
                  QStringLiteral("-2箱"), QStringLiteral("@1,500"), QStringLiteral("¥-3,000"),
                  QStringLiteral("合計"), QStringLiteral("1,199点"), QStringLiteral("¥12,345,678"),
                  QStringLiteral("※印：軽減税率対象商品") };
        // At 80 mm the mark also follows the unit price of the reduced line. The texts of the
        // third line are not listed; verifyInOrder() passes over them on the way to the total.
        const QStringList goods80 = receiptGoodsHead
            + QStringList { QStringLiteral("JAN 4901234567894"), QStringLiteral("Tシャツ"),
                  QStringLiteral("1枚"), QStringLiteral("@12,000"), QStringLiteral("¥12,000"),
                  QStringLiteral("JAN 4912345678904"), QStringLiteral("緑茶ティーバッグ"),
                  QStringLiteral("※"), QStringLiteral("1,200個"), QStringLiteral("@150 ※"),
                  QStringLiteral("¥180,000"), QStringLiteral("合計"), QStringLiteral("1,199点"),
                  QStringLiteral("¥12,345,678"), QStringLiteral("※印：軽減税率対象商品") };
        const QStringList goodsA4 { QStringLiteral("販売商品リスト"), QStringLiteral("販売場：テスト販売場"),
            QStringLiteral("販売日時：2024/01/02 09:05"), QStringLiteral("送信番号：20240102090503007"),
            QStringLiteral("JAN 4901234567894"), QStringLiteral("Tシャツ"), QStringLiteral("1枚"),
            QStringLiteral("@12,000"), QStringLiteral("¥12,000"), QStringLiteral("JAN 4912345678904"),
            QStringLiteral("緑茶ティーバッグ"), QStringLiteral("※"), QStringLiteral("1,200個"),
            QStringLiteral("@150"), QStringLiteral("¥180,000"), QStringLiteral("※印：軽減税率対象商品"),
            QStringLiteral("合計"), QStringLiteral("1,199点"), QStringLiteral("¥12,345,678") };
        // The notice is expected on the consumables lists alone; listPdf() also checks that its
        // Japanese opening is absent from the goods lists.
        QTest::newRow("consumables A4") << false << 0 << 595 << consumA4 + kNoticeStarts;
        QTest::newRow("consumables 58 mm") << false << 1 << 164 << consum + kNoticeStarts;
        QTest::newRow("consumables 80 mm") << false << 2 << 227 << consum + kNoticeStarts;
        QTest::newRow("goods A4") << true << 0 << 595 << goodsA4;
        QTest::newRow("goods 58 mm") << true << 1 << 164 << goods58;
        QTest::newRow("goods 80 mm") << true << 2 << 227 << goods80;
    }
    void listPdf()
    {
        QFETCH(bool, goodsList);
        QFETCH(int, paperSize);
        QFETCH(int, widthPt);
        QFETCH(QStringList, texts);
        const PrintedListInput input = sale();
        const std::optional<Report> report
            = goodsList ? GoodsListReport(input, paperSize) : ConsumablesListReport(input, paperSize);
        // The report is optional and empty when there is nothing to print, so it is checked before
        // it is dereferenced below.
        QVERIFY(report);
        QTemporaryDir dir;
        const QString path = writePdf(dir, *report, QStringLiteral("list"));
        QVERIFY(!path.isEmpty());
        const PdfFacts facts = ReadPdfFacts(path);
        QCOMPARE(facts.pages, 1);
        QCOMPARE(qRound(facts.pageSizePt.width()), widthPt);
        // Receipt pages are as tall as A4, 297 mm or 841.9 points, whatever their width.
        QCOMPARE(qRound(facts.pageSizePt.height()), 842);
        const QString text = ReadPdfText(path);
        verifyInOrder(text, texts);
        // verifyInOrder() cannot notice texts that should not be there, so the two general goods
        // and the notice are looked for separately.
        if (!goodsList) {
            QVERIFY(!text.contains(QStringLiteral("Tシャツ")));
            QVERIFY(!text.contains(QStringLiteral("菓子")));
        } else {
            QVERIFY(!text.contains(QStringLiteral("日本を出国するまで")));
        }
    }

    // A long A4 consumables list runs over two pages; each repeats the page header, the column
    // header and the notice.
    void longConsumablesListOnA4()
    {
        PrintedListInput input = sale();
        input.lines.clear();
        for (int i = 0; i < 40; ++i) {
            input.lines << line(QStringLiteral("49000000%1").arg(i, 5, 10, QLatin1Char('0')),
                QStringLiteral("消耗品%1").arg(i), GoodsLine::GoodsType::Consumables, 1, QStringLiteral("個"),
                100, false);
        }
        QTemporaryDir dir;
        const QString path = writePdf(dir, *ConsumablesListReport(input, 0), QStringLiteral("long"));
        QCOMPARE(ReadPdfFacts(path).pages, 2);
        int rows = 0;
        for (int page = 1; page <= 2; ++page) {
            const QString text = ReadPdfText(path, page);
            // The page number is part of the expected texts, so the total of 2 must already be
            // known on the first page.
            verifyInOrder(text,
                QStringList { QStringLiteral("消耗品  品目および数量リスト"),
                    QStringLiteral("Page.%1 / 2").arg(page), QStringLiteral("販売場：テスト販売場"),
                    QStringLiteral("JAN CODE") }
                    + kNoticeStarts);
            rows += int(text.count(QStringLiteral("49000000")));
        }
        // Together with the count of two pages, this shows that no row is lost or printed again at
        // the page break.
        QCOMPARE(rows, 40);
    }

    // A receipt runs on over further pages of 297 mm, every line printed once.
    void longGoodsListOnReceipt()
    {
        PrintedListInput input = sale();
        input.lines.clear();
        for (int i = 0; i < 51; ++i) {
            // 45 and eleven padded digits make a 13-digit code. Lines with an even number have the
            // reduced rate, so marked and unmarked lines alternate.
            input.lines << line(QStringLiteral("45%1").arg(i, 11, 10, QLatin1Char('0')),
                QStringLiteral("商品%1").arg(i), GoodsLine::GoodsType::General, 1, QStringLiteral("個"), 1000,
                i % 2 == 0);
        }
        QTemporaryDir dir;
        const QString path = writePdf(dir, *GoodsListReport(input, 1), QStringLiteral("receipt"));
        const int pages = ReadPdfFacts(path).pages;
        // Only a lower bound is checked, so the test allows for small shifts in row height.
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        const QString text = ReadPdfText(path);
        // Counted with the label in front, so digits elsewhere in the text cannot be taken for a
        // line.
        QCOMPARE(int(text.count(QStringLiteral("JAN 45"))), 51);
        // First line, last line and total in this order; the last of the 51 lines has number 50.
        verifyInOrder(text,
            { QStringLiteral("販売商品リスト"), QStringLiteral("JAN 4500000000000"),
                QStringLiteral("JAN 4500000000050"), QStringLiteral("合計") });
        // Unlike the header of the A4 consumables list, the receipt's title is printed once, at
        // the top of the first page, and is not repeated on the next.
        QCOMPARE(int(ReadPdfText(path, 1).count(QStringLiteral("販売商品リスト"))), 1);
        QVERIFY(!ReadPdfText(path, 2).contains(QStringLiteral("販売商品リスト")));
    }
};

KESTREL_TEST(TestPrintedLists)
#include "TestPrintedLists.moc"
