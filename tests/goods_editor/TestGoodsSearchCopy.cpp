#include "GoodsListSamples.h"
#include "testsupport/CodeTableSamples.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestRegistry.h"

#include "goods_editor/ClonedConnection.h"
#include "goods_editor/GoodsListFetcher.h"
#include "goods_editor/GoodsListModel.h"
#include "goods_editor/GoodsListQuery.h"
#include "goods_editor/GoodsSearchCopy.h"
#include "goods_editor/GoodsSearchCopyKeeper.h"
#include "shared/FirebirdEnv.h"
#include "shared/SqlHelpers.h"

#include <QSet>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <memory>
#include <thread>

using SerList = QList<int>;

namespace {

const QString kSource = QStringLiteral("search-copy-source");

// Besides the list's seven samples (SER 1 to 7): an 8-digit JAN code, which the CHAR column pads,
// names of one case and of the other, a literal "%" and "_", a character beyond UTF-16's first
// plane, and Japanese names with a kanji word in common.
QString extraRows()
{
    return GoodsListRows({ "'49123456', 'ab-7', '100%果汁ジュース', 120, 150",
        "'4511111111114', 'AB-8', 'Tea_Set 茶器', 3000, 4800",
        "'4522222222227', 'x_1', '𠮷野家の丼', 800, 800",
        "'4533333333330', 'Ｘ－１', '日本茶セット', 500, 900",
        "'4544444444443', NULL, '抹茶 ab', 450, 700" });
}

QList<TColumnSort> everySort()
{
    QList<TColumnSort> sorts;
    for (const int index : { 1, 2, 3, 7, 8 })
        for (const bool desc : { false, true })
            sorts << GoodsListSort(index, desc);
    return sorts;
}

SerList shownSers(const GoodsListModel &model)
{
    SerList sers;
    for (int row = 0; row < model.rowCount(); ++row)
        sers << model.serAt(row).value_or(-1);
    return sers;
}

// A goods file of a test's own with the samples and the list's source connection on it, for a test
// that writes; the list made on it must end first.
struct OwnGoodsFile {
    TestDatabase goods { QStringLiteral("qn_goods.gdb"), GoodsListSampleRows() + extraRows() };
    QString source;

    explicit OwnGoodsFile(const QString &name)
        : source(name)
    {
        OpenLocalConnection(goods, source);
    }
    ~OwnGoodsFile() { CloseLocalConnection(source); }
};

} // namespace

class TestGoodsSearchCopy : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_goods;

    SerList run(const GoodsListStatement &statement, TestDatabase *goods = nullptr)
    {
        return GoodsListSers((goods ? goods : m_goods.get())->connection(), statement);
    }

    std::shared_ptr<const GoodsSearchCopy> readCopy(GoodsListModel &model)
    {
        QSignalSpy renewed(model.searchCopy(), &GoodsSearchCopyKeeper::renewed);
        model.renewSearchCopy();
        if (!renewed.wait(10000))
            return {};
        return model.searchCopy()->copy();
    }

    // The rows shown while the search itself still runs, and those once it has ended.
    std::pair<SerList, SerList> searchThroughModel(
        GoodsListModel &model, const QString &text, const TColumnSort &sort)
    {
        const std::optional<GoodsListStatement> statement = GoodsListQuery::search(text, sort);
        QSignalSpy opened(&model, &GoodsListModel::opened);
        model.openSearch(*statement, GoodsListQuery::searchTitles(sort), 200);
        if (!opened.wait(5000))
            return {};
        const SerList first = model.showingKeyRows() ? shownSers(model) : SerList { -1 };
        // Every row of the search, read to its end.
        const auto ended = [&] { return QTest::qWaitFor([&] { return !model.loading(); }, 10000); };
        if (!ended())
            return {};
        while (model.canFetchMore()) {
            model.fetchMore();
            if (!ended())
                return {};
        }
        return { first, shownSers(model) };
    }

private slots:
    void initTestCase()
    {
        PrepareEmbeddedFirebirdEnv();
        m_goods = std::make_unique<TestDatabase>(
            QStringLiteral("qn_goods.gdb"), GoodsListSampleRows() + extraRows());
        QVERIFY2(m_goods->isValid(), qPrintable(m_goods->error()));
        OpenLocalConnection(*m_goods, kSource);
    }
    void cleanupTestCase()
    {
        CloseLocalConnection(kSource);
        m_goods.reset();
    }

    // The copy's keys, read again with the search's tests, give the search's rows in its order.
    void keyRowsAreTheSearchRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows"); // how many the search finds
        QTest::newRow("plain text") << "49" << 4;
        QTest::newRow("full-width digits through the half-width form") << "４９" << 4;
        QTest::newRow("full-width goods code") << "Ｘ－１" << 2;
        QTest::newRow("apostrophe") << "'" << 1;
        QTest::newRow("empty box") << "" << 11;
        QTest::newRow("a typed % is a wildcard") << "1%ジ" << 1;
        QTest::newRow("a literal % found by %") << "%果汁" << 1;
        QTest::newRow("a typed _ is one character") << "4_4" << 2;
        QTest::newRow("_ stands for a kanji") << "日_茶" << 1;
        QTest::newRow("_ stands for a character beyond UTF-16's first plane") << "_野家" << 1;
        QTest::newRow("which is one character, not two") << "__野家" << 0;
        QTest::newRow("upper case") << "AB" << 2;
        QTest::newRow("lower case") << "ab" << 2;
        QTest::newRow("Japanese name") << "茶" << 4;
        QTest::newRow("a JAN code's padding") << "56 " << 1;
        QTest::newRow("no row") << "ないもの" << 0;
    }
    void keyRowsAreTheSearchRows()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        GoodsSearchCopy copy = *GoodsSearchCopy::read(m_goods->connection(), {});
        QCOMPARE(copy.rowCount(), 12);
        const std::optional<SerList> keys
            = copy.candidates(GoodsListQuery::searchTests(text), GoodsListQuery::kMaxKeys);
        QVERIFY(keys);
        for (const TColumnSort &sort : everySort()) {
            const GoodsListStatement search = *GoodsListQuery::search(text, sort);
            const SerList searched = run(search);
            QCOMPARE(searched.size(), rows);
            const SerList byKeys = keys->isEmpty() ? SerList {} : run(GoodsListQuery::byKeys(search, *keys));
            QCOMPARE(byKeys, searched);
        }
        // No more keys than the search's rows: every key found is a row the search lists.
        QCOMPARE(keys->size(), rows);
    }

    // Few keys are read by key and sorted, never by walking the sort index over the whole table.
    void keysAreReadByKey()
    {
        for (const TColumnSort &sort : everySort()) {
            const QString plan = SqlPlanOf(m_goods->connection(),
                GoodsListQuery::byKeys(*GoodsListQuery::search(QStringLiteral("茶"), sort), { 2, 9 }).sql);
            QVERIFY2(plan.contains(QLatin1String("SORT")) && !plan.contains(QLatin1String("ORDER")),
                qPrintable(plan));
        }
    }

    // More keys than a statement takes: no keys, and the search alone reads the rows.
    void tooManyKeys()
    {
        GoodsSearchCopy copy;
        for (int ser = 1; ser <= GoodsListQuery::kMaxKeys + 1; ++ser)
            copy.append(ser, QStringLiteral("4900000000000"), QString(), QStringLiteral("品"));
        QVERIFY(
            !copy.candidates(GoodsListQuery::searchTests(QStringLiteral("品")), GoodsListQuery::kMaxKeys));
        QCOMPARE(
            copy.candidates(GoodsListQuery::searchTests(QStringLiteral("49")), GoodsListQuery::kMaxKeys + 1)
                ->size(),
            GoodsListQuery::kMaxKeys + 1);
        QCOMPARE(copy.candidates(GoodsListQuery::searchTests(QStringLiteral("x")), 0)->size(), 0);
    }

    // Through the list: the keys' rows stand at once, and the search's own rows are the same.
    void listShowsTheKeyRowsFirst_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Japanese name") << "茶";
        QTest::newRow("typed _") << "4_4";
        QTest::newRow("full-width") << "４９";
        QTest::newRow("no row") << "ないもの";
    }
    void listShowsTheKeyRowsFirst()
    {
        QFETCH(QString, text);
        GoodsListModel model(kSource);
        QVERIFY(readCopy(model));
        // The search itself is slow, as on a large table.
        model.fetcher()->setBeforeStatement([] { QThread::msleep(300); });
        for (const TColumnSort &sort :
            { GoodsListSort(1, false), GoodsListSort(3, true), GoodsListSort(8, false) }) {
            const auto [first, ended] = searchThroughModel(model, text, sort);
            QCOMPARE(first, run(*GoodsListQuery::search(text, sort)));
            QCOMPARE(ended, first);
        }
        // The empty box never goes through the copy: the index's order finds its rows at once.
        QCOMPARE(searchThroughModel(model, QString(), GoodsListSort(1, false)).first, SerList { -1 });
    }

    // Rows written after the copy was read. Another PC's: the rows shown first may lack them, but
    // once the search has ended the list is the search's. This program's own, read into the copy on
    // their own: the rows by key hold them at once, with no read of the whole table.
    void writesAfterTheCopyWasRead_data()
    {
        QTest::addColumn<QString>("writes");
        QTest::addColumn<QStringList>("noted"); // JAN codes of the rows this program wrote
        QTest::addColumn<SerList>("first"); // by selling price, the missing one first
        QTest::addColumn<SerList>("ended");
        QTest::addColumn<QString>("secondPrice");
        // The copy still names rows 2 and 11: read again, the one no longer holds the text and the
        // other is gone. Row 12 comes with its new price; the new row 13 is not in the copy.
        QTest::newRow("another PC adds, changes and deletes")
            << "INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME) VALUES ('4599999999999', '新茶');"
               "UPDATE GOODS_TABLE SET GOODS_NAME = 'コーヒー' WHERE SER = 2;"
               "UPDATE GOODS_TABLE SET PRICE2 = 1 WHERE SER = 12;"
               "DELETE FROM GOODS_TABLE WHERE SER = 11;"
            << QStringList {} << SerList { 12, 9 } << SerList { 13, 12, 9 } << "1";
        QTest::newRow("this program adds and changes")
            << "INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME) VALUES ('4599999999999', '新茶');"
               "UPDATE GOODS_TABLE SET GOODS_NAME = '麦茶' WHERE SER = 3;"
            << QStringList { "4599999999999", "4500000000021" } << SerList { 13, 3, 2, 12, 11, 9 }
            << SerList { 13, 3, 2, 12, 11, 9 } << "200";
    }
    void writesAfterTheCopyWasRead()
    {
        QFETCH(QString, writes);
        QFETCH(QStringList, noted);
        QFETCH(SerList, first);
        QFETCH(SerList, ended);
        QFETCH(QString, secondPrice);
        OwnGoodsFile file(QStringLiteral("search-copy-writes"));
        QVERIFY2(file.goods.isValid(), qPrintable(file.goods.error()));
        GoodsListModel model(file.source);
        QVERIFY(readCopy(model));
        model.fetcher()->setBeforeStatement([] { QThread::msleep(300); });
        QVERIFY(file.goods.exec(writes));
        for (const QString &jan : noted)
            model.noteWrittenGoods(jan);
        QVERIFY(!model.searchCopy()->reading());
        const TColumnSort byPrice = GoodsListSort(8, false);
        const auto [shown, searched] = searchThroughModel(model, QStringLiteral("茶"), byPrice);
        QCOMPARE(shown, first);
        QCOMPARE(searched, ended);
        QCOMPARE(model.data(model.index(1, 8)).toString(), secondPrice);
        // Read afresh, the copy holds them itself.
        QVERIFY(readCopy(model));
        QCOMPARE(searchThroughModel(model, QStringLiteral("茶"), byPrice).first, ended);
    }

    // Two PCs write at once while the list reads its copy and searches: once the search has ended,
    // every row either wrote is listed once, and nothing else.
    void twoWritersAtOnce()
    {
        OwnGoodsFile file(QStringLiteral("search-copy-writers"));
        QVERIFY2(file.goods.isValid(), qPrintable(file.goods.error()));
        TestDatabase &goods = file.goods;
        const QString &source = file.source;
        constexpr int kEach = 150;
        const auto writer = [&](int pc, bool &done) {
            const ClonedConnection clone(source, QStringLiteral("writer-%1").arg(pc));
            QSqlQuery insert(QSqlDatabase::database(clone.name(), false));
            insert.prepare(QStringLiteral("INSERT INTO GOODS_TABLE (JAN_CODE, GOODS_NAME) VALUES (?, ?)"));
            bool all = true;
            for (int i = 0; i < kEach; ++i) {
                insert.bindValue(0, QStringLiteral("46%1%2").arg(pc).arg(i, 10, 10, QLatin1Char('0')));
                insert.bindValue(1, QStringLiteral("抹茶ラテ %1-%2").arg(pc).arg(i));
                ClearStaleErrno();
                all = insert.exec() && all;
            }
            insert = QSqlQuery(); // before the connection closes
            done = all;
        };
        {
            GoodsListModel model(source);
            bool firstDone = false;
            bool secondDone = false;
            std::thread first(writer, 1, std::ref(firstDone));
            std::thread second(writer, 2, std::ref(secondDone));
            const std::shared_ptr<const GoodsSearchCopy> copy = readCopy(model);
            QVERIFY(copy);
            const QString text = QStringLiteral("抹茶");
            const TColumnSort byName = GoodsListSort(3, false);
            const SerList meanwhile = searchThroughModel(model, text, byName).second;
            QCOMPARE(QSet<int>(meanwhile.cbegin(), meanwhile.cend()).size(), meanwhile.size());
            first.join();
            second.join();
            QVERIFY(firstDone && secondDone);
            // The copy may have been read before any or all of the writes: the search makes it good.
            const auto [shown, ended] = searchThroughModel(model, text, byName);
            QVERIFY(shown.size() <= ended.size());
            QCOMPARE(ended.size(), 2 * kEach + 1);
            QCOMPARE(QSet<int>(ended.cbegin(), ended.cend()).size(), ended.size());
            QCOMPARE(ended, run(*GoodsListQuery::search(text, byName), &goods));
        }
    }

    // While the copy is still being read the search runs as without one; a list let go of its
    // connection (settings, backup, restore) drops its copy, which may be of another file.
    void searchWhileTheCopyIsRead()
    {
        GoodsListModel model(kSource);
        model.renewSearchCopy();
        QVERIFY(!model.searchCopy()->copy());
        const auto [first, ended] = searchThroughModel(model, QStringLiteral("茶"), GoodsListSort(1, false));
        QCOMPARE(first, SerList { -1 });
        QCOMPARE(ended, run(*GoodsListQuery::search(QStringLiteral("茶"), GoodsListSort(1, false))));
        QTRY_VERIFY(model.searchCopy()->copy());
        model.clear();
        QVERIFY(!model.searchCopy()->copy());
    }

    void likeMatches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");
        QTest::newRow("inside") << "りんごジュース"
                                << "%ごジ%" << true;
        QTest::newRow("_ is one kanji") << "日本茶"
                                        << "%日_茶%" << true;
        QTest::newRow("_ is not two") << "日本の茶"
                                      << "%日_茶%" << false;
        QTest::newRow("_ needs a character") << "日茶"
                                             << "%日_茶%" << false;
        QTest::newRow("% between") << "日本の緑茶"
                                   << "%日%茶%" << true;
        QTest::newRow("case exact") << "Tea"
                                    << "%tea%" << false;
        QTest::newRow("a return to the last %") << "aab"
                                                << "%ab%" << true;
        QTest::newRow("empty text, %%") << ""
                                        << "%%" << true;
        QTest::newRow("empty text, a character") << ""
                                                 << "%_%" << false;
    }
    void likeMatches()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(GoodsSearchCopy::matchesLike(text.toStdString(), pattern.toStdString()), matches);
    }
};

KESTREL_TEST(TestGoodsSearchCopy)
#include "TestGoodsSearchCopy.moc"
