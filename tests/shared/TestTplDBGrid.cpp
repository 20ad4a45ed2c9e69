/*
 * Checks the scroll bar behaviour of two grids, of which Tpl2DBGrid derives from TplDBGrid. They
 * differ in two ways: hiding the bars takes away only the horizontal one in the base grid but both
 * in the derived one, and dragging the thumb moves the current row at once in the base grid but
 * only scrolls, on release, in the derived one. Slots that need real bar ranges show the grid and
 * wait for its layout first.
 */
#include "testsupport/TestRegistry.h"

#include "shared/Tpl2DBGrid.h"
#include "shared/TplDBGrid.h"

#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

namespace {

// setModel() does not take ownership of the model, so the caller keeps the pointer and declares it
// before the grid; the grid is then destroyed first. The items belong to the model.
std::unique_ptr<QStandardItemModel> makeModel(int rows, int columns)
{
    auto model = std::make_unique<QStandardItemModel>(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("行%1 列%2").arg(r).arg(c)));
    return model;
}

} // namespace

class TestTplDBGrid : public QObject {
    Q_OBJECT

private slots:
    void scrollBars_data()
    {
        QTest::addColumn<bool>("second");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        QTest::newRow("grid, shown") << false << false << true << true;
        QTest::newRow("grid, hidden keeps vertical") << false << true << false << true;
        QTest::newRow("goods-row grid, shown") << true << false << true << true;
        QTest::newRow("goods-row grid, hidden has none") << true << true << false << false;
    }
    void scrollBars()
    {
        QFETCH(bool, second);
        QFETCH(bool, hide);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        // Few rows (they all fit) and columns much wider than the grid.
        auto model = makeModel(2, 8);
        std::unique_ptr<TplDBGrid> grid(second ? new Tpl2DBGrid : new TplDBGrid);
        grid->setModel(model.get());
        for (int c = 0; c < 8; ++c)
            grid->setColumnWidth(c, 200);
        grid->resize(300, 300);
        grid->SetHideScrollBars(hide);
        QCOMPARE(grid->HideScrollBars(), hide);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
        // Visibility settles with the layout after show(), hence the retrying compare. Eight
        // columns of 200 need 1600 pixels in a grid 300 wide, while two rows fit easily: a visible
        // vertical bar therefore shows that it is on even when not needed.
        QTRY_COMPARE(grid->horizontalScrollBar()->isVisible(), horizontal);
        QTRY_COMPARE(grid->verticalScrollBar()->isVisible(), vertical);
    }

    void hidingCanBeUndone()
    {
        TplDBGrid grid;
        grid.SetHideScrollBars(true);
        QCOMPARE(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        grid.SetHideScrollBars(false);
        QCOMPARE(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(grid.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }

    void draggingTheThumbMovesTheCurrentRow()
    {
        auto model = makeModel(500, 3);
        TplDBGrid grid;
        grid.setModel(model.get());
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        grid.setSelectionMode(QAbstractItemView::SingleSelection);
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(0, 1));
        QScrollBar *bar = grid.verticalScrollBar();
        // The range stays 0 until the rows are laid out, and every position below would then be 0.
        QTRY_VERIFY(bar->maximum() > 0);

        bar->setSliderDown(true);
        int lastRow = 0;
        for (int step = 1; step <= 4; ++step) {
            // Multiplying before dividing makes the fourth step land exactly on the maximum, which
            // must select the last row, 499.
            bar->setSliderPosition(bar->maximum() * step / 4);
            // While the thumb is still held, the view and the current row have followed it.
            QCOMPARE(bar->value(), bar->maximum() * step / 4);
            const int row = grid.currentIndex().row();
            QVERIFY2(row > lastRow, qPrintable(QStringLiteral("row %1 after %2").arg(row).arg(lastRow)));
            // The drag changes the row only; the column chosen before it stays current.
            QCOMPARE(grid.currentIndex().column(), 1);
            QVERIFY(grid.selectionModel()->isRowSelected(row, QModelIndex()));
            lastRow = row;
        }
        QCOMPARE(lastRow, 499);
        bar->setSliderDown(false);
        QCOMPARE(grid.currentIndex().row(), 499);
    }

    void withoutTrackingADragActsOnRelease()
    {
        auto model = makeModel(500, 3);
        Tpl2DBGrid grid;
        grid.setModel(model.get());
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model->index(0, 0));
        QScrollBar *bar = grid.verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2);
        // With tracking off, the position moves but the value waits for the release. The current
        // row stays at 0 even after that.
        QCOMPARE(bar->value(), 0);
        QCOMPARE(grid.currentIndex().row(), 0);
        bar->setSliderDown(false);
        QCOMPARE(bar->value(), bar->maximum() / 2);
        QCOMPARE(grid.currentIndex().row(), 0);
    }

    void emptyGridIgnoresTheThumb()
    {
        auto model = makeModel(0, 3);
        TplDBGrid grid;
        grid.setModel(model.get());
        // With no rows there is nothing to make current, so the drag must leave the index invalid.
        grid.verticalScrollBar()->setSliderDown(true);
        grid.verticalScrollBar()->setSliderPosition(10);
        QVERIFY(!grid.currentIndex().isValid());
    }
};

KESTREL_TEST(TestTplDBGrid)
#include "TestTplDBGrid.moc"
