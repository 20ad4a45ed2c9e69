/*
 * Sets up the shared picker window for categories, answers name lookups through the picker's
 * rules, and copies the pair given to setResults into the two public fields that callers read.
 */
#include "goods_editor/TptrxCatListForm.h"

TptrxCatListForm::TptrxCatListForm(QWidget *parent)
    : GoodsPickerForm(
        Setup {
            .picker = GoodsPicker::Category,
            .className = QStringLiteral("TptrxCatListForm"),
            .caption = QStringLiteral("Pantrix カテゴリーコード"),
            .placementName = QStringLiteral("SecCatCodeListForm"),
            .size = QSize(540, 440),
        },
        parent)
{
}

QString TptrxCatListForm::CatNameLookup(const QString &code)
{
    return rules().CatNameLookup(code);
}

void TptrxCatListForm::setResults(const CodeAndName &chosen)
{
    SecCatCode = chosen.code;
    SecCatName = chosen.name;
}
