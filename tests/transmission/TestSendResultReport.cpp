/*
 * Takes stored purchase records through search, load and layout to a PDF, then reads the file back
 * and checks its pages, texts, document information and cell widths. Two smaller tests check the
 * column arithmetic and the printed form of coded values without the database. The two PDF tests
 * share one database and one temporary folder, so each clears the tables before storing its own
 * records. The second of them compares two views of one page: the texts the painter lists as
 * drawn, and the word boxes found in the finished file.
 */
#include "testsupport/TestRegistry.h"

#include "SendResultSamples.h"
#include "testsupport/PdfReader.h"
#include "transmission/SendResultQuery.h"
#include "transmission/SendResultReport.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSqlField>
#include <QTemporaryDir>
#include <QTest>

using namespace SendResultSamples;

class TestSendResultReport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // The folder goes with the test object; list.pdf and longest.pdf have names of their own, so
    // neither test writes over the other's file.
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        // QTest runs this once before the tests, and a failure here keeps all of them from
        // running.
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    }
    void cleanupTestCase() { m_db.reset(); }

    // Twelve records have to spill onto a second page. The first page is checked for the values of
    // record 1, the one given its own total, note and answer here.
    void pdfReadsBack()
    {
        // Both PDF tests use record key 1 and answer key 10, so rows left by the other test would
        // mix with these.
        QVERIFY2(m_db->exec(kClear), qPrintable(m_db->error()));
        QVERIFY(store(*m_db, 1, "20240510090000001",
            { { "GENERALTOTAL", 1234567 }, { "HTTP_STATUS", "470" }, { "PORTTYPE", "2" },
                { "NOTE", "[PAGE#] note" } },
            { { "カメラ" }, { "扇子" } }));
        // SEND_MASTER_SER ties this answer to record 1. Its CHECKDATE is looked for below just as
        // stored, 20240510101010, without date separators.
        QVERIFY(m_db->exec(
            QStringLiteral("INSERT INTO REC_HEADER_TABLE (REC_MASTER_SER, SEND_MASTER_SER, CHECKDATE, "
                           "RESULT, RECEIVENO) VALUES (10, 1, '20240510101010', 'NG', 'null')")));
        // The key is padded to two digits, so key 2 gives 20240510100000002 and every send number
        // keeps its 17 digits.
        for (qlonglong key = 2; key <= 12; ++key)
            QVERIFY(store(*m_db, key, QStringLiteral("202405101000000%1").arg(key, 2, 10, QChar(u'0')), {},
                { { "茶" } }));
        const QList<QSqlRecord> rows
            = SendResultQuery::search(m_db->connection(), { kDay, kDay, {}, false, {}, 5 }, kNow).rows;
        QCOMPARE(rows.size(), 12);
        const Report report = SendResultReport::layout(SendResultReport::load(m_db->connection(), rows));
        const QString path = m_dir.filePath(QStringLiteral("list.pdf"));
        QVERIFY(SendResultReport::writePdf(report, path, QStringLiteral("株式会社ケストレル")));

        const PdfFacts facts = ReadPdfFacts(path);
        // On a single page the first and the last page would be the same, and the two page number
        // checks could not tell a running number from a fixed one.
        QVERIFY(facts.pages >= 2);
        QVERIFY(qAbs(facts.pageSizePt.width() - 842) < 2); // A4 landscape
        const QString first = ReadPdfText(path, 1);
        // Extracted text may have blanks or a line break between the two parts of the heading, so
        // any run of them is accepted.
        QVERIFY2(first.contains(QRegularExpression(QStringLiteral("Kestrel 購入記録表\\s+データ一覧"))),
            qPrintable(first));
        QVERIFY(first.contains(QStringLiteral("P.1 / %1").arg(facts.pages)));
        QVERIFY(first.contains(QStringLiteral("1,234,567円")));
        QVERIFY(first.contains(QStringLiteral("1:一般物品")));
        QVERIFY(first.contains(QStringLiteral("港")));
        QVERIFY(first.contains(QStringLiteral("20240510101010")));
        QVERIFY(first.contains(QStringLiteral("[PAGE#] note"))); // stored text is never a placeholder
        QVERIFY(first.contains(QStringLiteral("受付チェック日時")));
        // arg() fills both %1 markers in one call: with 3 pages this looks for "P.3 / 3".
        QVERIFY(ReadPdfText(path, facts.pages).contains(QStringLiteral("P.%1 / %1").arg(facts.pages)));

        const QString text = ReadPdfInfo(path);
        QVERIFY2(text.contains(QStringLiteral("Kestrel 購入記録表")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("株式会社ケストレル")));
        const QString xmp = ReadPdfInfo(path, true);
        QVERIFY2(xmp.contains(QStringLiteral("Clockmere")), qPrintable(xmp));
        QVERIFY(xmp.contains(QStringLiteral("PDF export")));
        // Set KESTREL_KEEP_PDF to a file path to look at the PDF after the temporary folder is
        // gone; QFile::copy leaves a file already there as it is.
        if (!qEnvironmentVariableIsEmpty("KESTREL_KEEP_PDF"))
            QFile::copy(path, qEnvironmentVariable("KESTREL_KEEP_PDF"));
    }

    // Records whose identifiers are as long as their columns allow: every text drawn fits its
    // cell, measured in the font it was drawn in, and on the rendered page no word runs past the
    // cell it starts in (a clipped text would still be in the PDF, beyond its cell).
    void longestValuesShowWhole()
    {
        QVERIFY2(m_db->exec(kClear), qPrintable(m_db->error()));
        const QString sendNo = QStringLiteral("20240510235959999");
        // W is among the widest Latin letters, so a run of them needs more room than an ordinary
        // identifier of the same length.
        const QString senderId = QStringLiteral("WWWWWWWWWWWWWWWWWWWWW");
        const QString shopId = QStringLiteral("987654321098765432109");
        // The negative amount prints longest: a minus sign before the 13 characters of
        // 1,999,999,999 and the yen sign after them.
        const QVariantMap longest {
            { "SENDERID", senderId },
            { "SHOPID", shopId },
            { "SHOPTYPE", "1" },
            { "SUMORNOT", "1" },
            { "PASSPORTNO", "WW888888888" },
            { "LANDINGPERMITNO", "WWWWWWWWWWWWWWW" },
            { "VEHICLE", "WW88888" },
            { "RECEIPTNO", "WWWWWWWWWW" },
            { "HTTP_STATUS", "470" },
            { "RECENT_RESULT", "TEST!OK" },
            { "HTTP_TIMESTAMP", QDateTime(QDate(2024, 12, 28), QTime(23, 58, 59)) },
            { "DEPARTDATE", QDate(2024, 12, 30) },
            { "GENERALTOTAL", 1999999999 },
            { "CONSUMTOTAL", -1999999999 },
            { "LQEXEMPTORNOT", "1" },
            { "LQTOTAL", 1999999999 },
            { "LQTOTALNUM", 1999999999 },
            { "NAME", "WOLFESCHLEGELSTEINHAUSENBERGERDORFF WWW" },
            { "SHOPNAME", QString(70, QChar(u'髙')) },
            { "SHOPPLACE", QString(70, QChar(u'髙')) },
            { "BIZNAME", QString(50, QChar(u'髙')) },
            { "BIZPLACE", QString(50, QChar(u'髙')) },
            { "TRANSNAME", QString(30, QChar(u'髙')) },
            { "NOTE", QString(80, QChar(u'W')) },
        };
        QVERIFY2(
            store(*m_db, 1, sendNo, longest, { { QString(50, QChar(u'髙')) } }), qPrintable(m_db->error()));
        QVERIFY(m_db->exec(QStringLiteral(
            "INSERT INTO REC_HEADER_TABLE (REC_MASTER_SER, SEND_MASTER_SER, CHECKDATE, "
            "RESULT, RECEIVENO) VALUES (10, 1, '20241228235859', 'NG', 'WWWWWWWWWWWWWWWWWWWW')")));
        const QList<QSqlRecord> rows
            = SendResultQuery::search(m_db->connection(), { kDay, kDay, {}, false, {}, 5 }, kNow).rows;
        QCOMPARE(rows.size(), 1);
        const Report report = SendResultReport::layout(SendResultReport::load(m_db->connection(), rows));

        const QString path = m_dir.filePath(QStringLiteral("longest.pdf"));
        QPdfWriter writer(path);
        // The drawn rectangles count in the writer's units, 600 to the inch here, so the
        // resolution must be set before painting and the same writer kept for measuring
        // afterwards.
        writer.setResolution(600);
        const QList<Report::DrawnText> drawn = report.paintAndList(writer);
        QVERIFY(!drawn.isEmpty());
        // The word check below reads page 1 only; cells from a second page would be compared with
        // the wrong words.
        QCOMPARE(ReadPdfFacts(path).pages, 1);

        QStringList texts;
        for (const Report::DrawnText &text : drawn) {
            // A wrapped text carries its line breaks; without them it can be compared with the
            // stored value.
            texts << QString(text.text).remove(u'\n');
            QVERIFY2(!text.elided, qPrintable(text.text));
            // Metrics made for the writer give widths in its units; screen metrics would not be
            // comparable with text.rect.
            const QFontMetricsF metrics(text.font, &writer);
            // Each line of a wrapped text has to fit by itself. The 0.5 allowed for rounding is
            // 0.06 pt at 600 units to the inch.
            for (const QString &line : text.text.split(u'\n'))
                QVERIFY2(metrics.horizontalAdvance(line) <= text.rect.width() + 0.5,
                    qPrintable(QStringLiteral("%1: %2 > %3")
                                   .arg(line)
                                   .arg(metrics.horizontalAdvance(line))
                                   .arg(text.rect.width())));
        }
        // The identifiers whole, each as one text of its own.
        for (const QString &whole : { sendNo, senderId, shopId, QStringLiteral("WW888888888"),
                 QStringLiteral("WWWWWWWWWWWWWWW"), QStringLiteral("1:委託型"),
                 QStringLiteral("1:合計判定あり"), QStringLiteral("1,999,999,999円"),
                 QStringLiteral("-1,999,999,999円"), QStringLiteral("WWWWWWWWWWWWWWWWWWWW") })
            QVERIFY2(texts.contains(whole), qPrintable(whole));
        QVERIFY(texts.contains(QString(80, QChar(u'W')))); // the note, wrapped
        for (const char *caption :
            { "送信状態", "HTTPコード", "HTTPメッセージ", "HTTPタイムS", "送信者識別符号", "区分*1",
                "送信番号", "手続きID", "バージョン", "販売場識別符号", "手続委託型区分",
                "手続委託型合算区分", "酒税免税対象酒類総本数", "受付チェック日時", "（酒税）容器容量" })
            QVERIFY2(texts.contains(QString::fromUtf8(caption)), caption);

        // The rendered page: each word ends inside the cell it starts in.
        const QList<PdfWord> words = ReadPdfWords(path, 1);
        // With no words read, the loop below would pass without checking anything.
        QVERIFY(words.size() > 50);
        // Word boxes are in points from the page edge, the drawn rectangles in writer units from
        // inside the 10 mm margin. At 600 units to the inch, a left edge of 1000 becomes 1000 *
        // 0.12 + 28.35 = 148.35 pt.
        const qreal toPt = 72.0 / writer.resolution();
        const qreal marginPt = 10 * 72 / 25.4;
        // poppler's boxes stand about 0.4 pt left of where the text was drawn; a clipped digit
        // would run 4 pt past its cell.
        constexpr qreal kSlackPt = 1.0;
        QStringList unplaced;
        for (const PdfWord &word : words) {
            bool placed = false;
            // The search does not stop at the first match: a word must fit every cell it starts
            // in.
            for (const Report::DrawnText &text : drawn) {
                const QRectF cell(text.rect.left() * toPt + marginPt, text.rect.top() * toPt + marginPt,
                    text.rect.width() * toPt, text.rect.height() * toPt);
                // The middle of the word picks the row, so a box slightly taller than its cell
                // still finds it.
                const qreal middle = word.box.center().y();
                if (middle < cell.top() || middle > cell.bottom() || word.box.left() < cell.left() - kSlackPt
                    || word.box.left() >= cell.right())
                    continue;
                placed = true;
                QVERIFY2(word.box.right() <= cell.right() + kSlackPt,
                    qPrintable(QStringLiteral("%1 ends at %2, its cell at %3")
                                   .arg(word.text)
                                   .arg(word.box.right())
                                   .arg(cell.right())));
            }
            // A word in no listed cell fails the test too, so paintAndList must report everything
            // it draws, headings and page number included. They are collected first, so one
            // failure names them all.
            if (!placed)
                unplaced
                    << QStringLiteral("%1 (%2, %3)").arg(word.text).arg(word.box.left()).arg(word.box.top());
        }
        QVERIFY2(unplaced.isEmpty(), qPrintable(unplaced.join(u' ')));
        if (!qEnvironmentVariableIsEmpty("KESTREL_KEEP_PDF"))
            QFile::copy(path, qEnvironmentVariable("KESTREL_KEEP_PDF"));
    }

    // The cells of a row: values that must show whole get what they need, free texts give way.
    void columnsFromWidths_data()
    {
        QTest::addColumn<QList<qreal>>("needs");
        QTest::addColumn<QList<bool>>("wraps");
        QTest::addColumn<QList<qreal>>("widths");
        // The two columns share 100 - 1.5 = 98.5 for a need of 40, so both grow by 98.5 / 40 =
        // 2.4625, whether they wrap or not.
        QTest::newRow("room to spare is shared")
            << QList<qreal> { 10, 30 } << QList<bool> { false, true } << QList<qreal> { 24.625, 73.875 };
        // The fixed column keeps its 40 and the free text gets the rest, 98.5 - 40 = 58.5.
        QTest::newRow("free text gives way")
            << QList<qreal> { 40, 200 } << QList<bool> { false, true } << QList<qreal> { 40, 58.5 };
        // Two gaps leave 97, and the fixed column leaves 77. After 10 each, 57 remains for the
        // further needs of 90 and 50: 10 + 57 * 90 / 140 = 46.643 and 10 + 57 * 50 / 140 = 30.357.
        QTest::newRow("two free texts by need")
            << QList<qreal> { 20, 100, 60 } << QList<bool> { false, true, true }
            << QList<qreal> { 20, 46.643, 30.357 }; // 10 each, and the 57 left by what more they need
        // With no free text to give way, 98.5 is divided in proportion to the needs.
        QTest::newRow("too much: all shrink")
            << QList<qreal> { 100, 100 } << QList<bool> { false, false } << QList<qreal> { 49.25, 49.25 };
    }
    void columnsFromWidths()
    {
        QFETCH(QList<qreal>, needs);
        QFETCH(QList<bool>, wraps);
        QFETCH(QList<qreal>, widths);
        QList<SendResultReport::ColumnNeed> columns;
        // The 10 is the least width a free text keeps when room is short.
        for (qsizetype i = 0; i < needs.size(); ++i)
            columns << SendResultReport::ColumnNeed { needs.at(i), wraps.at(i), 10 };
        const QList<SendResultReport::Cell> cells = SendResultReport::placeColumns(columns, 100, 1.5);
        QCOMPARE(cells.size(), widths.size());
        qreal x = 0;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            QVERIFY2(qAbs(cells.at(i).width - widths.at(i)) < 0.001 * widths.at(i) + 0.001,
                qPrintable(QString::number(cells.at(i).width)));
            // Each cell starts where the one before it ends plus the gap of 1.5, so the positions
            // are checked from the widths returned.
            QVERIFY(qAbs(cells.at(i).x - x) < 0.01);
            x += cells.at(i).width + 1.5;
        }
    }

    void codedValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The port type prints its name alone, while the shop type, transport and reduced rate
        // print code, colon and name.
        QTest::newRow("port type") << "PORTTYPE"
                                   << "空港";
        QTest::newRow("shop type") << "SHOPTYPE"
                                   << "0:一般型";
        QTest::newRow("transport") << "TRANSORNOT"
                                   << "0:通常";
        QTest::newRow("total") << "GENERALTOTAL"
                               << "12,000円";
        QTest::newRow("line price") << "L0.PRICE"
                                    << "12,000円";
        QTest::newRow("line reduced") << "L0.REDUCED"
                                      << "0:軽減対象外";
        // The prefix picks a row by index from 0: the entry has one line, so L1 finds none and
        // must give an empty text.
        QTest::newRow("no second line") << "L1.PRICE"
                                        << "";
        // The entry is given no answers at all, which must also give an empty text.
        QTest::newRow("no answer") << "A0.RESULT"
                                   << "";
    }
    void codedValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        SendResultReport::Entry entry;
        QSqlRecord record;
        for (const auto &[key, value] : PurchaseRecordSamples::baseHeader().asKeyValueRange()) {
            // The entry is built by hand from the sample maps; each field takes the type of its
            // sample value.
            QSqlField field(key, value.metaType());
            field.setValue(value);
            record.append(field);
        }
        entry.record = record;
        QSqlRecord line;
        for (const auto &[key, value] : PurchaseRecordSamples::baseDetail(1).asKeyValueRange()) {
            QSqlField field(key, value.metaType());
            field.setValue(value);
            line.append(field);
        }
        entry.lines << line;
        QCOMPARE(SendResultReport::value(entry, name), expected);
    }
};

// Q_OBJECT stands in a .cpp file, so the moc output must be included after the class.
KESTREL_TEST(TestSendResultReport)
#include "TestSendResultReport.moc"
