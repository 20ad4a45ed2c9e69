#pragma once

#include "shared/TplDBGrid.h"

// The grid of the goods-row window: HideScrollBars takes both scroll bars away, and a thumb drag
// takes effect when the thumb is released.
class Tpl2DBGrid : public TplDBGrid {
    Q_OBJECT

public:
    explicit Tpl2DBGrid(QWidget *parent = nullptr);
};
