/*
 * Feeds sequences of column numbers to TColumnSort and checks the column, direction and title mark
 * that result. The object carries its state from click to click, so each row starts a new one and
 * replays its whole list. Clicking 3, 3, 5 goes ascending, descending, then ascending again on the
 * new column, while an empty list shows the starting state with Index -1.
 */
#include "testsupport/TestRegistry.h"

#include "shared/TColumnSort.h"

#include <QTest>

class TestTColumnSort : public QObject {
    Q_OBJECT

private slots:
    void titleClicks_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("desc");
        QTest::addColumn<QString>("mark");
        QTest::newRow("none yet") << QList<int> {} << -1 << false << QStringLiteral("▽");
        QTest::newRow("first click ascending") << QList<int> { 3 } << 3 << false << QStringLiteral("▽");
        QTest::newRow("same column flips") << QList<int> { 3, 3 } << 3 << true << QStringLiteral("△");
        QTest::newRow("flips back") << QList<int> { 3, 3, 3 } << 3 << false << QStringLiteral("▽");
        QTest::newRow("other column starts ascending")
            << QList<int> { 3, 3, 5 } << 5 << false << QStringLiteral("▽");
    }
    void titleClicks()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, index);
        QFETCH(bool, desc);
        QFETCH(QString, mark);
        TColumnSort sort;
        for (int c : clicks)
            sort.titleClick(c);
        QCOMPARE(sort.Index, index);
        QCOMPARE(sort.SortDesc, desc);
        QCOMPARE(sort.mark(), mark);
        QCOMPARE(sort.direction(), desc ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    }
};

KESTREL_TEST(TestTColumnSort)
#include "TestTColumnSort.moc"
