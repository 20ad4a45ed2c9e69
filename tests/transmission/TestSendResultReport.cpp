#include "testsupport/TestRegistry.h"

#include "SendResultSamples.h"
#include "testsupport/PdfReader.h"
#include "transmission/SendResultQuery.h"
#include "transmission/SendResultReport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlField>
#include <QTemporaryDir>
#include <QTest>

using namespace SendResultSamples;

class TestSendResultReport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
    }
    void cleanupTestCase() { m_db.reset(); }

    void pdfReadsBack()
    {
        QVERIFY2(m_db->exec(kClear), qPrintable(m_db->error()));
        QVERIFY(store(*m_db, 1, "20240510090000001",
            { { "GENERALTOTAL", 1234567 }, { "HTTP_STATUS", "470" }, { "PORTTYPE", "2" },
                { "NOTE", "[PAGE#] note" } },
            { { "カメラ" }, { "扇子" } }));
        QVERIFY(m_db->exec(
            QStringLiteral("INSERT INTO REC_HEADER_TABLE (REC_MASTER_SER, SEND_MASTER_SER, CHECKDATE, "
                           "RESULT, RECEIVENO) VALUES (10, 1, '20240510101010', 'NG', 'null')")));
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
        QVERIFY(facts.pages >= 2);
        QVERIFY(qAbs(facts.pageSizePt.width() - 595) < 2);
        const QString first = ReadPdfText(path, 1);
        QVERIFY2(first.contains(QRegularExpression(QStringLiteral("Kestrel 購入記録表\\s+データ一覧"))),
            qPrintable(first));
        QVERIFY(first.contains(QStringLiteral("P.1 / %1").arg(facts.pages)));
        QVERIFY(first.contains(QStringLiteral("1,234,567円")));
        QVERIFY(first.contains(QStringLiteral("1:一般物品")));
        QVERIFY(first.contains(QStringLiteral("港")));
        QVERIFY(first.contains(QStringLiteral("20240510101010")));
        QVERIFY(first.contains(QStringLiteral("[PAGE#] note"))); // stored text is never a placeholder
        QVERIFY(first.contains(QStringLiteral("受付チェック日時")));
        QVERIFY(ReadPdfText(path, facts.pages).contains(QStringLiteral("P.%1 / %1").arg(facts.pages)));

        QProcess info;
        info.start(QStringLiteral("pdfinfo"), { path });
        QVERIFY(info.waitForFinished(10000));
        const QString text = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Kestrel 購入記録表")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("株式会社ケストレル")));
        QProcess meta;
        meta.start(QStringLiteral("pdfinfo"), { QStringLiteral("-meta"), path });
        QVERIFY(meta.waitForFinished(10000));
        const QString xmp = QString::fromUtf8(meta.readAllStandardOutput());
        QVERIFY2(xmp.contains(QStringLiteral("Clockmere")), qPrintable(xmp));
        QVERIFY(xmp.contains(QStringLiteral("PDF export")));
        if (!qEnvironmentVariableIsEmpty("KESTREL_KEEP_PDF"))
            QFile::copy(path, qEnvironmentVariable("KESTREL_KEEP_PDF"));
    }

    void codedValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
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
        QTest::newRow("no second line") << "L1.PRICE"
                                        << "";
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

KESTREL_TEST(TestSendResultReport)
#include "TestSendResultReport.moc"
