/*
 * Sets up the shared picker window for colours, answers name lookups through the picker's rules,
 * and copies the pair given to setResults into the two public fields that callers read.
 */
#include "goods_editor/TptrxColorListForm.h"

TptrxColorListForm::TptrxColorListForm(QWidget *parent)
    : GoodsPickerForm(
        Setup {
            .picker = GoodsPicker::Color,
            .className = QStringLiteral("TptrxColorListForm"),
            .caption = QStringLiteral("Pantrix カラーコード"),
            .placementName = QStringLiteral("SecColorCodeListForm"),
            .size = QSize(400, 440),
        },
        parent)
{
}

QString TptrxColorListForm::ColorNameLookup(const QString &code)
{
    return rules().ColorNameLookup(code);
}

void TptrxColorListForm::setResults(const CodeAndName &chosen)
{
    SecColorCode = chosen.code;
    SecColorName = chosen.name;
}
