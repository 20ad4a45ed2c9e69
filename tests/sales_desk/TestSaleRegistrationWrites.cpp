#include "testsupport/TestRegistry.h"

#include "SaleRegistrationFixture.h"

#include "shared/ScriptedMessageAnswers.h"
#include "shared/SqlHelpers.h"

#include <QDir>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <thread>

Q_DECLARE_METATYPE(FillableDisk::Way)

namespace {

// Set in the child process that runs a full-disk case under a file-size limit.
const char kFileSizeLimitChild[] = "KESTREL_TEST_FILE_SIZE_LIMIT_CHILD";

} // namespace

// What a registration leaves in the file when the database refuses, drops or cannot keep a write,
// and when two stations write at once.
class TestSaleRegistrationWrites : public SaleRegistrationFixture {
    Q_OBJECT

private slots:
    // A refusal by the database on the very last row stores nothing; the second attempt stores once.
    void databaseFailureOnLastRowStoresNothing()
    {
        QVERIFY2(m_db->file().exec(
                     QStringLiteral("CREATE EXCEPTION TEST_REFUSAL 'refused by test';"
                                    "SET TERM ^ ;"
                                    "CREATE TRIGGER TEST_REFUSE FOR DETAILS_TABLE BEFORE INSERT AS BEGIN "
                                    "IF (NEW.GOODS_NAME = '商品120') THEN EXCEPTION TEST_REFUSAL; END^"
                                    "SET TERM ; ^")),
            qPrintable(m_db->file().error()));
        Sale sale = sampleSale(120, 1000);
        ScriptedMessageAnswers answers;
        auto outcome = registration().registerSale(sale);
        QCOMPARE(outcome.result, RegistrationResult::Failed);
        QVERIFY2(outcome.message.contains(QStringLiteral("refused by test")), qPrintable(outcome.message));
        QVERIFY(outcome.sale.masterSer.isEmpty());
        QCOMPARE(headers(), 0);
        QCOMPARE(details(), 0);

        sale.lines.last().goodsName = QStringLiteral("最後の商品");
        outcome = registration().registerSale(sale);
        QVERIFY2(outcome.stored(), qPrintable(outcome.message));
        QCOMPARE(headers(), 3);
        QCOMPARE(details(), 120);
    }

    // A write the engine takes but does not keep whole (here a trigger of the test's that drops a
    // goods row or alters the header as it is written): the read-back inside the registration finds
    // it, the transaction is rolled back and the sale is not reported stored.
    void incompleteWriteIsNotStored_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("rewrite");
        QTest::addColumn<QString>("found");
        const QString dropLine = QStringLiteral(
            "CREATE TRIGGER TEST_DROP_LINE FOR DETAILS_TABLE AFTER INSERT AS BEGIN "
            "IF (NEW.GOODS_NAME = '%1') THEN DELETE FROM DETAILS_TABLE WHERE DETAILS_SER = NEW.DETAILS_SER; "
            "END^");
        QTest::newRow("a line of a new sale") << dropLine.arg(QStringLiteral("商品2")) << 3 << false
                                              << QStringLiteral("明細が 2 件（3 件のはず）でした。");
        QTest::newRow("a line of its second part") << dropLine.arg(QStringLiteral("商品55")) << 60 << false
                                                   << QStringLiteral("明細が 9 件（10 件のはず）でした。");
        QTest::newRow("a line of a rewrite") << dropLine.arg(QStringLiteral("商品3")) << 3 << true
                                             << QStringLiteral("明細が 2 件（3 件のはず）でした。");
        QTest::newRow("the header's totals")
            << QStringLiteral("CREATE TRIGGER TEST_ALTER_HEADER FOR HEADER_TABLE BEFORE INSERT AS BEGIN "
                              "NEW.GENERALTOTAL = NEW.GENERALTOTAL + 1; END^")
            << 3 << false << QStringLiteral("見出しの内容が書き込んだものと違いました。");
    }
    void incompleteWriteIsNotStored()
    {
        QFETCH(QString, trigger);
        QFETCH(int, lines);
        QFETCH(bool, rewrite);
        QFETCH(QString, found);
        // The trigger before the first registration of the rewrite: a statement the writer keeps from
        // one sale to the next was compiled with the table's triggers of its time, and one made by
        // another attachment later is seen once the writer's connection is opened again
        // (shared/KeptStatements.h). The first sale's two lines are not the ones dropped.
        QVERIFY2(m_db->file().exec(QStringLiteral("SET TERM ^ ;") + trigger + QStringLiteral("SET TERM ; ^")),
            qPrintable(m_db->file().error()));
        ScriptedMessageAnswers answers;
        Sale sale = sampleSale(lines, 2000);
        qint64 key = 0;
        if (rewrite) {
            const auto first = registration().registerSale(sampleSale(2));
            QVERIFY2(first.stored(), qPrintable(first.message));
            key = first.masterSers.first();
            sale.formMode = QStringLiteral("修正");
            sale.masterSer = QString::number(key);
            sale.sendNo = first.sendNos.first();
        }

        const auto outcome = registration().registerSale(sale);
        QCOMPARE(outcome.result, RegistrationResult::Failed);
        QVERIFY2(outcome.message.contains(found), qPrintable(outcome.message));
        QVERIFY2(outcome.message.contains(QStringLiteral("この登録は保存されていません。")),
            qPrintable(outcome.message));
        QVERIFY(outcome.masterSers.isEmpty());
        if (rewrite) {
            // The record stays as it was before the attempt.
            QCOMPARE(headers(), 1);
            const auto record = m_store->read(key);
            QCOMPARE(record->details.size(), 2);
            QCOMPARE(record->header.value(QStringLiteral("HTTP_STATUS")).toString(), QStringLiteral("---"));
            QCOMPARE(outcome.sale.masterSer, QString::number(key));
        } else {
            QVERIFY(outcome.sale.masterSer.isEmpty());
            QCOMPARE(headers(), 0);
            QCOMPARE(details(), 0);
        }
    }

    // Two stations register at once, each on its own attachment: every sale is stored once, whole,
    // under keys and send numbers of its own.
    void twoWritersAtOnce()
    {
        constexpr int kSales = 15;
        const TestDatabase &file = m_db->file();
        const auto station
            = [&](int number, QStringList *problems, QList<qint64> *keys, QStringList *sendNos) {
                  const QString name = QStringLiteral("station-%1").arg(number);
                  {
                      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
                      db.setDatabaseName(file.databaseName());
                      db.setUserName(file.user());
                      db.setPassword(file.password());
                      db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
                      if (!db.open()) {
                          *problems << db.lastError().text();
                      } else {
                          PurchaseRecordStore store(name, DbMode::MainPc, [] { return kSaleNow; });
                          const CodeLookups lookups(db);
                          SaleRegistration registration(
                              store, lookups, m_settings, DbMode::MainPc, [] { return kSaleNow; });
                          for (int i = 0; i < kSales; ++i) {
                              Sale sale = sampleSale(3 + i % 3, 3000);
                              sale.entry.passportNo
                                  = QStringLiteral("ST%1%2").arg(number).arg(i, 5, 10, QLatin1Char('0'));
                              const auto outcome = registration.registerSale(sale);
                              if (!outcome.stored())
                                  *problems << outcome.message;
                              *keys << outcome.masterSers;
                              *sendNos << outcome.sendNos;
                          }
                      }
                      db.close();
                  }
                  QSqlDatabase::removeDatabase(name);
              };
        ScriptedMessageAnswers answers;
        QStringList problems[2];
        QList<qint64> keys[2];
        QStringList sendNos[2];
        std::thread first(station, 1, &problems[0], &keys[0], &sendNos[0]);
        std::thread second(station, 2, &problems[1], &keys[1], &sendNos[1]);
        first.join();
        second.join();
        QVERIFY2(problems[0].isEmpty() && problems[1].isEmpty(),
            qPrintable((problems[0] + problems[1]).join(u'\n')));
        QVERIFY(answers.texts().isEmpty());

        const QList<qint64> allKeys = keys[0] + keys[1];
        const QStringList allSendNos = sendNos[0] + sendNos[1];
        QCOMPARE(allKeys.size(), 2 * kSales);
        QCOMPARE(QSet<qint64>(allKeys.begin(), allKeys.end()).size(), 2 * kSales);
        QCOMPARE(QSet<QString>(allSendNos.begin(), allSendNos.end()).size(), 2 * kSales);
        QCOMPARE(headers(), 2 * kSales);
        // 3, 4 and 5 lines in turn, each sale under its own key.
        QCOMPARE(details(), 2 * (kSales / 3) * (3 + 4 + 5));
        QCOMPARE(count(QStringLiteral("select count(*) from (select MASTER_SER from DETAILS_TABLE group by "
                                      "MASTER_SER having count(*) <> count(distinct SERIAL))")),
            0);
        QCOMPARE(
            count(QStringLiteral("select count(*) from HEADER_TABLE h where (select count(*) from "
                                 "DETAILS_TABLE d where d.MASTER_SER = h.MASTER_SER) not between 3 and 5")),
            0);
    }

    // The disk the database lives on fills up, a sale is refused, space is freed, and the next sale
    // on the same connection keeps every one of its goods lines. After each sale the file is read on
    // a connection of its own, as the send-result list does: that takes the pages from the writer's
    // attachment, whose cache may still count pages the full disk never got; without a fresh
    // attachment the next sale was reported stored with 32 of its 50 lines. Every sale reported
    // stored has all its lines, the refused one none.
    void fullDiskThenFreedKeepsEveryLine_data()
    {
        QTest::addColumn<FillableDisk::Way>("way");
        QTest::addColumn<qint64>("room"); // left for the file to grow by once the disk is full
        const std::pair<const char *, FillableDisk::Way> ways[] = {
            { "small filesystem", FillableDisk::Way::SmallFilesystem },
            { "file-size limit", FillableDisk::Way::FileSizeLimit },
        };
        for (const auto &[name, way] : ways) {
            // No room: a statement finds no page. Some room: the commit's writes fail part way.
            QTest::addRow("%s, no room", name) << way << qint64(0);
            QTest::addRow("%s, room for 32 pages", name) << way << qint64(32 * 8192);
            QTest::addRow("%s, room for 64 pages", name) << way << qint64(64 * 8192);
        }
    }
    void fullDiskThenFreedKeepsEveryLine()
    {
        QFETCH(FillableDisk::Way, way);
        QFETCH(qint64, room);
        // A file-size limit needs SIGXFSZ ignored, so it runs in a child process of its own.
        if (way == FillableDisk::Way::FileSizeLimit && !qEnvironmentVariableIsSet(kFileSizeLimitChild)) {
            QString output;
            bool skipped = false;
            const bool passed = RunWithSizeSignalIgnored(QStringLiteral("TestSaleRegistrationWrites"),
                QStringLiteral("fullDiskThenFreedKeepsEveryLine:")
                    + QString::fromLatin1(QTest::currentDataTag()),
                kFileSizeLimitChild, &output, &skipped);
            QVERIFY2(passed, qPrintable(output));
            if (skipped)
                QSKIP(qPrintable(output.section(QStringLiteral("SKIP   : "), 1).section(u'\n', 0, 0)));
            return;
        }
        closeSample();
        m_disk = std::make_unique<FillableDisk>(way);
        FillableDisk &disk = *m_disk;
        if (!disk.unavailableReason().isEmpty())
            QSKIP(qPrintable(disk.unavailableReason()));
        TestDatabase::Options options = CodeTableSampleOptions();
        options.folder = disk.path();
        m_db = std::make_unique<LocalSampleDatabase>(options);
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
        m_store = std::make_unique<PurchaseRecordStore>(
            QStringLiteral("kstlIBDb1"), DbMode::MainPc, [] { return kSaleNow; });
        m_lookups = std::make_unique<CodeLookups>(QSqlDatabase::database(QStringLiteral("kstlIBDb1")));
        ScriptedMessageAnswers answers;
        QCOMPARE(details(), 0); // the list's connection is open from the start
        QVERIFY(disk.fill(room, m_db->file().path()));

        // Sales of 50 goods lines with long names, until one needs a page the file does not get.
        const auto bigSale = [](int number) {
            Sale sale = sampleSale(50, 1000);
            for (GoodsLine &line : sale.lines)
                line.goodsName
                    = QStringLiteral("販売%1の商品%2").arg(number).arg(line.number).leftJustified(40, u'あ');
            return sale;
        };
        QList<qint64> storedKeys;
        SaleRegistration::Outcome refused;
        int number = 0;
        while (number < 200) {
            refused = registration().registerSale(bigSale(++number));
            QCOMPARE(details(), 50 * storedKeys.size() + (refused.stored() ? 50 : 0));
            if (refused.result != RegistrationResult::Stored)
                break;
            storedKeys << refused.masterSers;
        }
        QCOMPARE(refused.result, RegistrationResult::Failed);
        QVERIFY2(refused.message.startsWith(QStringLiteral("ディスクの空きがありません。")),
            qPrintable(refused.message));
        QVERIFY2(
            refused.message.contains(QDir::toNativeSeparators(disk.path())), qPrintable(refused.message));
        const int refusedNumber = number;

        QVERIFY(disk.free());
        const auto stored = registration().registerSale(bigSale(++number));
        QVERIFY2(stored.stored(), qPrintable(stored.message));
        QCOMPARE(stored.masterSers.size(), 1);
        storedKeys << stored.masterSers;

        // Read on a new connection of the test's own: every goods row of each stored sale.
        m_lookups.reset();
        m_store.reset();
        CloseLocalConnection();
        CloseConnection(m_db->file().connection());
        QSqlDatabase fresh = m_db->file().connection();
        QVERIFY(fresh.open());
        QCOMPARE(headers(), storedKeys.size());
        for (qint64 key : std::as_const(storedKeys)) {
            QSqlQuery rows(fresh);
            QVERIFY(rows.prepare(QStringLiteral(
                "select SERIAL, GOODS_NAME, PRICE from DETAILS_TABLE where MASTER_SER = ? order by SERIAL")));
            rows.addBindValue(key);
            QVERIFY(rows.exec());
            QList<int> serials;
            QStringList names;
            while (rows.next()) {
                serials << rows.value(0).toInt();
                names << rows.value(1).toString();
                QCOMPARE(rows.value(2).toLongLong(), 1000);
            }
            QCOMPARE(serials.size(), 50);
            const QString sale = names.first().section(u'の', 0, 0);
            for (int i = 0; i < serials.size(); ++i) {
                QCOMPARE(serials.at(i), i + 1);
                QCOMPARE(
                    names.at(i), QStringLiteral("%1の商品%2").arg(sale).arg(i + 1).leftJustified(40, u'あ'));
            }
        }
        QCOMPARE(count(QStringLiteral(
                     "select count(*) from DETAILS_TABLE where GOODS_NAME starting with '販売%1の'")
                           .arg(refusedNumber)),
            0);
        QCOMPARE(count(QStringLiteral(
                     "select count(*) from DETAILS_TABLE where GOODS_NAME starting with '販売%1の'")
                           .arg(number)),
            50);
    }
};

KESTREL_TEST(TestSaleRegistrationWrites)
#include "TestSaleRegistrationWrites.moc"
