/*
 * A table view that forces its scroll bars on or off and can move the current row along with the
 * vertical thumb. The constructor settles which bars may be hidden; SetHideScrollBars() then
 * switches them through applyScrollBarPolicy(). setThumbTracking() drives both Qt's own scrolling
 * during a drag and the row change in followThumb().
 */
#include "shared/TplDBGrid.h"

#include <QScrollBar>

TplDBGrid::TplDBGrid(QWidget *parent)
    : TplDBGrid(HiddenBars::HorizontalOnly, true, parent)
{
}

TplDBGrid::TplDBGrid(HiddenBars hiddenBars, bool thumbTracking, QWidget *parent)
    : QTableView(parent)
    , m_hiddenBars(hiddenBars)
{
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, &TplDBGrid::followThumb);
    setThumbTracking(thumbTracking);
    applyScrollBarPolicy();
}

void TplDBGrid::SetHideScrollBars(bool value)
{
    if (value == m_hideScrollBars)
        return;
    m_hideScrollBars = value;
    applyScrollBarPolicy();
}

void TplDBGrid::setThumbTracking(bool on)
{
    m_thumbTracking = on;
    verticalScrollBar()->setTracking(on);
    horizontalScrollBar()->setTracking(on);
}

void TplDBGrid::applyScrollBarPolicy()
{
    const Qt::ScrollBarPolicy shown = Qt::ScrollBarAlwaysOn;
    if (!m_hideScrollBars) {
        setHorizontalScrollBarPolicy(shown);
        setVerticalScrollBarPolicy(shown);
    } else if (m_hiddenBars == HiddenBars::HorizontalOnly) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(shown);
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

// The current row goes where the thumb stands in the whole list, as a record grid moves its
// dataset with the thumb.
void TplDBGrid::followThumb(int value)
{
    // sliderMoved fires during a drag even when the bar's tracking is off, so the flag has to be
    // tested here as well.
    if (!m_thumbTracking || !model() || !selectionModel())
        return;
    const int rows = model()->rowCount(rootIndex());
    const int maximum = verticalScrollBar()->maximum();
    // A list that fits the view has a maximum of 0, which would be the divisor below.
    if (rows <= 0 || maximum <= 0)
        return;
    // Maps the scroll range onto rows 0 to rows - 1: with 101 rows and a maximum of 50, value 25
    // gives 25 * 100 / 50 = row 50. The product is taken as a double so that it cannot overflow an
    // int.
    const int row = qBound(0, int(qRound(double(value) * (rows - 1) / maximum)), rows - 1);
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = model()->index(row, column, rootIndex());
    if (target == currentIndex())
        return;
    // Without auto-scroll the new current row does not drag the view away from the thumb.
    const bool autoScrollWas = hasAutoScroll();
    setAutoScroll(false);
    selectionModel()->setCurrentIndex(target, selectionCommand(target));
    setAutoScroll(autoScrollWas);
}
