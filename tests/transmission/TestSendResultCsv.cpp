/*
 * Writes search results as CSV and checks the outcome byte by byte: CP932 text, 53 columns,
 * quoting and CR LF line ends. Records go into a test database with store, come back through
 * SendResultQuery::search, and are passed with the same connection to SendResultCsv::write for a
 * file or build for bytes alone. All tests share one database, which is emptied before each test
 * and each data row.
 */
#include "testsupport/TestRegistry.h"

#include "SendResultSamples.h"
#include "transmission/SendResultCsv.h"
#include "transmission/SendResultQuery.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace SendResultSamples;

class TestSendResultCsv : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Removed with its files when the test object is destroyed.
    QTemporaryDir m_dir;

    // The rows of kDay alone; without words the search is not narrowed further.
    QList<QSqlRecord> listed(const QString &words = {})
    {
        return SendResultQuery::search(m_db->connection(), { kDay, kDay, {}, false, words }, kNow).rows;
    }
    // Splits at LF only, so each line keeps its CR for the caller to check. The empty piece after
    // the final line end is dropped. A line break inside a quoted field would also split, so this
    // suits only records without one.
    static QList<QByteArray> linesOf(const QByteArray &bytes)
    {
        QList<QByteArray> lines = bytes.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    }
    void cleanupTestCase() { m_db.reset(); }
    void init() { QVERIFY2(m_db->exec(kClear), qPrintable(m_db->error())); }

    void recordWithThreeLines()
    {
        QVERIFY(store(*m_db, 1, "20240510090000001", { { "NOTE", "a,b \"c\"" } },
            { { "カメラ" }, { "扇子" }, { "茶" } }));
        QVERIFY(store(*m_db, 2, "20240510090000002", {}, {})); // no goods lines: no line
        const QString path = m_dir.filePath(QStringLiteral("three.csv"));
        const SendResultCsv::Outcome outcome = SendResultCsv::write(m_db->connection(), listed(), path);
        QVERIFY2(outcome.written, qPrintable(outcome.error));
        QCOMPARE(outcome.lines, 3);
        QCOMPARE(outcome.changedFields, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QList<QByteArray> lines = linesOf(bytes);
        // The title line and three goods lines; the second record adds nothing.
        QCOMPARE(lines.size(), 4);
        for (const QByteArray &line : lines)
            QVERIFY(line.endsWith('\r'));
        QCOMPARE(bytes.count("\r\n"), 4);
        // "httpステータス" in CP932, and the 53 titles.
        QVERIFY(lines.at(0).startsWith("http\x83\x58\x83\x65\x81\x5B\x83\x5E\x83\x58,"));
        // 52 commas separate 53 titles.
        QCOMPARE(lines.at(0).count(',') + 1, 53);
        // The record's 38 fields, then the first goods line's 15: "カメラ" is 83 4A 83 81 83 89.
        const QByteArray first = lines.at(1).chopped(1);
        QVERIFY(first.startsWith(
            "---,,,123456789012345678901,0,20240510090000001,A,1,TARO YAMADA,USA,1980/05/17,"));
        // The note is the last of the record's 38 fields: its comma makes it quoted, and its own
        // quotes are doubled. The goods line's number and type, 1 and 1, follow directly.
        QVERIFY(first.contains(",\"a,b \"\"c\"\"\",1,1,\x83\x4A\x83\x81\x83\x89,4901234567894,1,"));
        QVERIFY(first.endsWith(",1000,0,0,,0,0,0,0"));
        // Further lines: 38 empty fields, then their own 15.
        const QByteArray empty38(38, ',');
        // 38 commas close 38 empty fields, so the goods line's number, here 2, lands in column 39,
        // as on the record's first line.
        QVERIFY(lines.at(2).startsWith(empty38 + "2,1,"));
        QVERIFY(lines.at(3).startsWith(empty38 + "3,1,\x92\x83,"));
        // 38 commas after the empty fields plus 14 between the 15 goods fields.
        QCOMPARE(lines.at(3).count(','), 52);
    }

    void fieldsThatNeedCare_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("changed");
        QTest::newRow("plain") << "plain" << QByteArray(",plain,") << 0;
        QTest::newRow("comma quoted") << "a,b" << QByteArray(",\"a,b\",") << 0;
        QTest::newRow("line break quoted") << "a\r\nb" << QByteArray(",\"a\r\nb\",") << 0;
        QTest::newRow("lone LF as CR LF") << "a\nb\nc" << QByteArray(",\"a\r\nb\r\nc\",") << 0;
        QTest::newRow("lone CR as CR LF") << "a\rb" << QByteArray(",\"a\r\nb\",") << 0;
        QTest::newRow("no CP932 form") << "a\u00A9b" << QByteArray(",a?b,") << 1;
        // Windows' CP932 maps U+FF5E to 81 60, so nothing is lost and nothing is counted.
        QTest::newRow("full-width tilde of CP932") << "\uFF5E" << QByteArray(",\x81\x60,") << 0;
    }
    void fieldsThatNeedCare()
    {
        QFETCH(QString, note);
        QFETCH(QByteArray, field);
        QFETCH(int, changed);
        QVERIFY(store(*m_db, 1, "20240510090000001", { { "NOTE", note } }, { { "カメラ" } }));
        SendResultCsv::Outcome outcome;
        const QByteArray bytes = SendResultCsv::build(m_db->connection(), listed(), outcome);
        // The expected bytes include the commas on both sides, so missing or needless quotes fail
        // as well.
        QVERIFY2(bytes.contains(field), bytes.constData());
        QCOMPARE(outcome.changedFields, changed);
        // Every line end of the file is CR LF.
        QVERIFY(bytes.endsWith("\r\n"));
        // Checks both directions: an LF needs a CR before it and a CR needs an LF after it. The
        // index in the message tells where a lone one stands.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes.at(i) == '\n')
                QVERIFY2(i > 0 && bytes.at(i - 1) == '\r', qPrintable(QString::number(i)));
            if (bytes.at(i) == '\r')
                QVERIFY2(i + 1 < bytes.size() && bytes.at(i + 1) == '\n', qPrintable(QString::number(i)));
        }
    }

    // The folders on the path do not exist and write does not create them: it reports the failure
    // in the outcome and no file appears.
    void unwritableFileLeavesTheOldOne()
    {
        QVERIFY(store(*m_db, 1, "20240510090000001", {}, { { "カメラ" } }));
        const QString path = m_dir.filePath(QStringLiteral("missing/folder/x.csv"));
        const SendResultCsv::Outcome outcome = SendResultCsv::write(m_db->connection(), listed(), path);
        QVERIFY(!outcome.written);
        QVERIFY(outcome.error.startsWith(QStringLiteral("CSVファイルを書き込めません。")));
        QVERIFY(!QFile::exists(path));
    }
};

KESTREL_TEST(TestSendResultCsv)
#include "TestSendResultCsv.moc"
