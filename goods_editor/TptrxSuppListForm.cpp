/*
 * Sets up the shared picker dialog for suppliers and hands its result on in two public fields.
 */
#include "goods_editor/TptrxSuppListForm.h"

TptrxSuppListForm::TptrxSuppListForm(QWidget *parent)
    : GoodsPickerForm(
        Setup {
            .picker = GoodsPicker::Supplier,
            .className = QStringLiteral("TptrxSuppListForm"),
            .caption = QStringLiteral("Pantrix 取引先コード"),
            .placementName = QStringLiteral("SuppCodeListForm"),
            .size = QSize(400, 480),
        },
        parent)
{
}

QString TptrxSuppListForm::SuppNameLookup(const QString &code)
{
    return rules().SuppNameLookup(code);
}

// Both fields are written together, so an empty choice also clears what the previous showing left.
void TptrxSuppListForm::setResults(const CodeAndName &chosen)
{
    Supp_Code = chosen.code;
    Supp_Name = chosen.name;
}
