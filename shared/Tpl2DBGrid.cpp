/*
 * Only fixes the base grid's settings: both bars hideable, thumb tracking off.
 */
#include "shared/Tpl2DBGrid.h"

Tpl2DBGrid::Tpl2DBGrid(QWidget *parent)
    : TplDBGrid(HiddenBars::Both, false, parent)
{
}
