/*
 * Applies lists of edits both to GoodsImportRows and to plain string lists, then compares the two
 * cell by cell, so an edit that disturbs a neighbouring cell shows up. The data rows describe
 * edits as Change values, and two apply overloads carry them out, one on each side. The expected
 * side starts from rows padded to full width, because GoodsImportRows hands back short rows that
 * way. Separate tests cover overlong rows, indexes outside the rows, and copies that must not
 * follow later edits.
 */
#include "testsupport/TestRegistry.h"

#include "goods_editor/GoodsImportRows.h"

#include <QTest>

namespace {

// One change to the rows: a cell set to a text, a cell set to another cell's text, or a row removed.
struct Change {
    // The kind decides which fields count: text is read for Set, fromRow and fromColumn for
    // CopyCell. Row numbers refer to the rows as they stand when the change is applied, after
    // earlier removals.
    enum Kind { Set, CopyCell, Remove } kind = Set;
    int row = 0;
    int column = 0;
    QString text;
    int fromRow = 0;
    int fromColumn = 0;
};

Change set(int row, int column, const QString &text)
{
    return { Change::Set, row, column, text };
}
Change copyCell(int row, int column, int fromRow, int fromColumn)
{
    return { Change::CopyCell, row, column, {}, fromRow, fromColumn };
}
Change removeRow(int row)
{
    return { Change::Remove, row };
}

// Four rows: two full ones, one of three fields only and a full one at the end of the buffer.
QList<QStringList> sampleRows()
{
    QList<QStringList> rows;
    for (int r = 0; r < 4; ++r) {
        QStringList cells;
        // Row 2 gets only fields 0 to 2, so its columns from 3 on exist only as padding.
        const int fields = r == 2 ? 3 : GoodsImportRows::kCells;
        for (int c = 0; c < fields; ++c)
            cells << (c == 0 ? QString::number(r + 1) : QStringLiteral("行%1の①%2").arg(r).arg(c));
        rows << cells;
    }
    return rows;
}

QStringList padded(QStringList cells)
{
    // Only lengthens: a list that already has kCells or more fields comes back unchanged.
    while (cells.size() < GoodsImportRows::kCells)
        cells << QString();
    return cells;
}

// The same changes on plain lists, the expected contents.
void apply(QList<QStringList> &expected, const Change &change)
{
    switch (change.kind) {
    case Change::Set:
        expected[change.row][change.column] = change.text;
        break;
    case Change::CopyCell:
        expected[change.row][change.column] = expected.at(change.fromRow).at(change.fromColumn);
        break;
    case Change::Remove:
        expected.removeAt(change.row);
        break;
    }
}

void apply(GoodsImportRows &rows, const Change &change)
{
    switch (change.kind) {
    case Change::Set:
        rows.setCell(change.row, change.column, change.text);
        break;
    case Change::CopyCell:
        // The view goes straight into setCell without a QString of its own in between, so the
        // source text may lie in the very storage being changed.
        rows.setCell(change.row, change.column, rows.cellView(change.fromRow, change.fromColumn));
        break;
    case Change::Remove:
        rows.removeAt(change.row);
        break;
    }
}

} // namespace

// The data column and QFETCH need the list of changes as a metatype, and the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(QList<Change>)

class TestGoodsImportRows : public QObject {
    Q_OBJECT

private slots:
    void changesKeepEveryOtherCell_data()
    {
        QTest::addColumn<QList<Change>>("changes");
        QTest::newRow("nothing changed: the short row padded") << QList<Change> {};
        QTest::newRow("longer text in a middle row")
            << QList<Change> { set(1, 3, QStringLiteral("ずっと長い品名①㈱髙")) };
        QTest::newRow("shorter text") << QList<Change> { set(1, 3, QStringLiteral("x")) };
        QTest::newRow("empty text") << QList<Change> { set(1, 3, QString()) };
        QTest::newRow("first cell longer") << QList<Change> { set(0, 0, QStringLiteral("100000")) };
        QTest::newRow("last cell longer") << QList<Change> { set(1, 19, QStringLiteral("1234567")) };
        QTest::newRow("last cell emptied") << QList<Change> { set(1, 19, QString()) };
        QTest::newRow("longer text in the buffer's last row")
            << QList<Change> { set(3, 5, QStringLiteral("末尾の行で伸びる")) };
        // Emptying and refilling column 5 and then emptying column 6 checks that the neighbour's
        // text is still found after the move.
        QTest::newRow("emptied, then longer again") << QList<Change> { set(3, 5, QString()),
            set(3, 5, QStringLiteral("また長く")), set(3, 6, QString()) };
        QTest::newRow("the same cell longer twice")
            << QList<Change> { set(0, 1, QStringLiteral("ab")), set(0, 1, QStringLiteral("abcdefgh")) };
        QTest::newRow("an empty cell given a text")
            << QList<Change> { set(0, 1, QString()), set(0, 1, QStringLiteral("戻る")) };
        // Column 19 is written before column 3, so the cells between them must stay empty although
        // the row came with three fields.
        QTest::newRow("a cell after the short row's fields")
            << QList<Change> { set(2, 19, QStringLiteral("z")), set(2, 3, QStringLiteral("y")) };
        QTest::newRow("a pair of surrogates")
            << QList<Change> { set(1, 13, QString::fromUtf8("\xF0\x9F\x8D\xB6")) };
        QTest::newRow("another cell's text, longer") << QList<Change> { copyCell(0, 12, 1, 3) };
        // The second copy reads what the first one wrote: cells 2, 3 and 4 of row 1 all end up
        // with the text of cell 3.
        QTest::newRow("its own row's text") << QList<Change> { copyCell(1, 2, 1, 3), copyCell(1, 4, 1, 2) };
        QTest::newRow("first row removed") << QList<Change> { removeRow(0) };
        QTest::newRow("last row removed") << QList<Change> { removeRow(3) };
        // After the removal the short row moves from index 2 to 1, so both edits land in it, the
        // first in its last given field.
        QTest::newRow("a middle row removed, the next one edited") << QList<Change> { removeRow(1),
            set(1, 2, QStringLiteral("上に来た短い行")), set(1, 0, QStringLiteral("2")) };
        QTest::newRow("renumbered after a removal") << QList<Change> { removeRow(0),
            set(0, 0, QStringLiteral("1")), set(1, 0, QStringLiteral("2")), set(2, 0, QStringLiteral("3")) };
        // The indexes shift as rows go: after 3 and 0 are removed, the original rows 1 and 2 sit
        // at 0 and 1.
        QTest::newRow("all rows removed")
            << QList<Change> { removeRow(3), removeRow(0), removeRow(1), removeRow(0) };
        QList<Change> many; // far more moved than kept: the buffer is compacted on the way
        // Rows 0 to 2 and columns 1 to 19 give 57 cells, each rewritten about seven times with 1
        // to 50 characters. Row 0, column 1 gets one character at i = 0 and eight at i = 57. Row 3
        // and the first column are never written and must survive.
        for (int i = 0; i < 400; ++i)
            many << set(i % 3, 1 + i % 19, QString(i % 50 + 1, QLatin1Char('a' + i % 26)));
        many << removeRow(0);
        QTest::newRow("many longer texts and a removal") << many;
    }
    void changesKeepEveryOtherCell()
    {
        QFETCH(QList<Change>, changes);
        QList<QStringList> expected;
        for (const QStringList &row : sampleRows())
            expected << padded(row);
        GoodsImportRows rows(sampleRows());
        for (const Change &change : changes) {
            apply(expected, change);
            apply(rows, change);
        }
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype r = 0; r < expected.size(); ++r) {
            QCOMPARE(rows.row(r), expected.at(r));
            for (int c = 0; c < GoodsImportRows::kCells; ++c) {
                QCOMPARE(rows.cellView(r, c), QStringView(expected.at(r).at(c)));
                // QString compares null and empty as equal, so the comparisons above cannot tell
                // them apart and isNull has to be asked separately.
                QVERIFY(!rows.cell(r, c).isNull()); // an empty cell stores '', never NULL
            }
        }
    }

    void moreThanTwentyCellsAreIgnored()
    {
        QStringList cells;
        for (int c = 0; c < 25; ++c)
            cells << QString::number(c);
        // Fields 20 to 24 must be dropped and not run over into the next row, which therefore has
        // to begin with its own text.
        const GoodsImportRows rows { cells, { QStringLiteral("next") } };
        QCOMPARE(rows.row(0), cells.mid(0, GoodsImportRows::kCells));
        QCOMPARE(rows.cell(1, 0), QStringLiteral("next"));
        QCOMPARE(rows.cell(1, 1), QString());
    }

    void outsideTheRowsIsNull()
    {
        GoodsImportRows rows { { QStringLiteral("1") } };
        QVERIFY(rows.cell(1, 0).isNull());
        QVERIFY(rows.cell(0, GoodsImportRows::kCells).isNull());
        QVERIFY(rows.cell(-1, 0).isNull());
        // A row out of range is an empty list, not a list of kCells empty texts.
        QCOMPARE(rows.row(1), QStringList());
        rows.setCell(1, 0, QStringLiteral("x")); // ignored
        rows.removeAt(5);
        QCOMPARE(rows.size(), 1);
    }

    void aCopyKeepsItsRowsWhileTheOriginalChanges()
    {
        // The registration works on a copy of the grid's rows.
        GoodsImportRows rows(sampleRows());
        const GoodsImportRows copy = rows;
        rows.setCell(0, 3, QStringLiteral("変更後の長い品名"));
        rows.setCell(3, 3, QStringLiteral("y"));
        rows.removeAt(1);
        QCOMPARE(copy.size(), 4);
        for (qsizetype r = 0; r < 4; ++r)
            QCOMPARE(copy.row(r), padded(sampleRows().at(r)));
        // With row 1 removed, the former row 3 is found at index 2, still with its edited text.
        QCOMPARE(rows.cell(0, 3), QStringLiteral("変更後の長い品名"));
        QCOMPARE(rows.cell(2, 3), QStringLiteral("y"));
    }
};

KESTREL_TEST(TestGoodsImportRows)
#include "TestGoodsImportRows.moc"
