/*
 * Checks two things the search page relies on: how searches asked for during a running one are
 * queued, and how the scroll position and current record are found again in a new result list. The
 * first test runs real searches on two stored records and follows the signals; the second needs
 * only rows with a key, made by keyed().
 */
#include "testsupport/TestRegistry.h"

#include "SendResultSamples.h"
#include "transmission/SendResultSearch.h"

#include <QSignalSpy>
#include <QSqlField>
#include <QTest>

using namespace SendResultSamples;

namespace {

// Builds rows holding nothing but a numeric MASTER_SER; the view keeps its keys as text, so "2"
// has to match the number 2.
QList<QSqlRecord> keyed(const QList<int> &keys)
{
    QList<QSqlRecord> rows;
    for (const int key : keys) {
        QSqlRecord row;
        QSqlField field(QStringLiteral("MASTER_SER"), QMetaType(QMetaType::LongLong));
        field.setValue(qlonglong(key));
        row.append(field);
        rows << row;
    }
    return rows;
}

} // namespace

class TestSendResultSearch : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"));
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
        QVERIFY2(m_db->exec(kClear), qPrintable(m_db->error()));
        // Only this record has カメラ among its items, so each search below has a row count of its
        // own: 2 for all, 1 for the camera, 0 for no match.
        QVERIFY(store(*m_db, 1, "20240510090000001", { { "NAME", "HANAKO SATO" } }, { { "カメラ" } }));
        QVERIFY(store(*m_db, 2, "20240510100000001", {}, { { "扇子" } }));
    }
    void cleanupTestCase() { m_db.reset(); }

    // Searches asked for while one runs: only the newest of them runs after it, and the page
    // hears once that all are done.
    void newestWaitingSearchRuns()
    {
        SendResultSearch search;
        QList<int> sizes;
        connect(&search, &SendResultSearch::listReady, this,
            [&sizes](const SendResultList &list) { sizes << int(list.rows.size()); });
        QSignalSpy idle(&search, &SendResultSearch::idle);
        const ConnectionTarget target { m_db->databaseName(), m_db->user(), m_db->password() };
        SendResultConditions all { kDay, kDay, {}, false, {} };
        SendResultConditions camera = all;
        camera.words = QStringLiteral("カメラ");
        SendResultConditions none = all;
        none.words = QStringLiteral("該当なし");
        // The three requests follow each other without a return to the event loop, so the first is
        // still running when the others arrive.
        search.request({ target, all, kNow });
        QVERIFY(search.searching());
        search.request({ target, none, kNow });
        search.request({ target, camera, kNow }); // takes the place of the one before
        QVERIFY(idle.wait(20000));
        // A 0 between the two would mean that the replaced search ran as well.
        QCOMPARE(sizes, (QList<int> { 2, 1 }));
        QCOMPARE(idle.size(), 1);
        QVERIFY(!search.searching());
    }

    void viewFoundAgain_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("topRow");
        QTest::addColumn<int>("currentRow");
        // The offset is the current row less the top row: 3 - 1 = 2.
        QTest::newRow("same records") << QList<int> { 1, 2, 3, 4 } << "2"
                                      << "4" << 2 << 1 << 3;
        QTest::newRow("a record came first") << QList<int> { 9, 1, 2, 3, 4 } << "2"
                                             << "4" << 2 << 2 << 4;
        // Record 4 is gone, so the current row is the top row plus the offset, 1 + 2 = 3.
        QTest::newRow("current gone: same offset") << QList<int> { 1, 2, 3, 5 } << "2"
                                                   << "4" << 2 << 1 << 3;
        // 1 + 2 = 3 lies past the end, so the last row, 1, is taken.
        QTest::newRow("offset past the end") << QList<int> { 1, 2 } << "2"
                                             << "4" << 2 << 1 << 1;
        // A top of -1 means that its record was not found; the current row then falls back to 0,
        // or to -1 in an empty list.
        QTest::newRow("both gone: first row") << QList<int> { 7, 8 } << "2"
                                              << "4" << 2 << -1 << 0;
        QTest::newRow("empty list") << QList<int> {} << "2"
                                    << "4" << 2 << -1 << -1;
    }
    void viewFoundAgain()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, top);
        QFETCH(QString, current);
        QFETCH(int, offset);
        QFETCH(int, topRow);
        QFETCH(int, currentRow);
        const SendResultView view { top, current, offset };
        const SendResultView::Rows rows = view.restoreIn(keyed(keys));
        QCOMPARE(rows.top, topRow);
        QCOMPARE(rows.current, currentRow);
    }
};

KESTREL_TEST(TestSendResultSearch)
#include "TestSendResultSearch.moc"
