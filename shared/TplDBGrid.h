#pragma once

#include <QTableView>

// The list grid of the program's windows. Its vertical scroll bar is always shown; HideScrollBars
// takes the horizontal one away. With thumb tracking (the default) the grid scrolls while the
// vertical thumb is dragged and the current row follows the thumb; without it, a drag takes effect
// when the thumb is released.
class TplDBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(bool HideScrollBars READ HideScrollBars WRITE SetHideScrollBars)

public:
    explicit TplDBGrid(QWidget *parent = nullptr);

    bool HideScrollBars() const { return m_hideScrollBars; }
    void SetHideScrollBars(bool value);

    bool thumbTracking() const { return m_thumbTracking; }
    void setThumbTracking(bool on);

protected:
    enum class HiddenBars { HorizontalOnly, Both };
    TplDBGrid(HiddenBars hiddenBars, bool thumbTracking, QWidget *parent);

private:
    void applyScrollBarPolicy();
    void followThumb(int value);

    HiddenBars m_hiddenBars = HiddenBars::HorizontalOnly;
    bool m_hideScrollBars = false;
    bool m_thumbTracking = true;
};
