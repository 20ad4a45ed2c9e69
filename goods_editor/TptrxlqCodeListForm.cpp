/*
 * Sets up the shared picker dialog for liquor item codes and hands its result on in two public
 * fields.
 */
#include "goods_editor/TptrxlqCodeListForm.h"

TptrxlqCodeListForm::TptrxlqCodeListForm(QWidget *parent)
    : GoodsPickerForm(
        Setup {
            .picker = GoodsPicker::LqCode,
            .className = QStringLiteral("TptrxlqCodeListForm"),
            .caption = QStringLiteral("Pantrix 酒品目コード"),
            .placementName = QStringLiteral("lqCodeListForm"),
            .size = QSize(520, 480),
        },
        parent)
{
}

QString TptrxlqCodeListForm::lqCodeNameLookup(const QString &code)
{
    return rules().lqCodeNameLookup(code);
}

// Code and name are replaced as a pair, so an empty choice leaves neither from an earlier showing.
void TptrxlqCodeListForm::setResults(const CodeAndName &chosen)
{
    lqCode_Code = chosen.code;
    lqCode_Name = chosen.name;
}
