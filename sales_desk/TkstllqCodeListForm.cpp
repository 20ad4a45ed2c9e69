/*
 * Sets up the shared code picker for the liquor-tax item table and keeps the chosen row as a code
 * and a name.
 */
#include "sales_desk/TkstllqCodeListForm.h"

#include "core/CodeLookups.h"
#include "shared/SqlHelpers.h"

TkstllqCodeListForm::TkstllqCodeListForm(QWidget *parent)
    : CodePickerForm(
        Setup {
            .table = PickerTable::lqCode,
            .className = QStringLiteral("TkstllqCodeListForm"),
            .caption = QStringLiteral("Kestrel （酒税）品目分類"),
            .placementName = QStringLiteral("lqCodeListForm"),
            .size = QSize(440, 480),
            .columnWidths = { 80, 300 },
            .titleClicks = false,
            .fixedSize = true,
        },
        parent)
{
}

QString TkstllqCodeListForm::lqCodeNameLookup(const QString &code) const
{
    return CodeLookups(connection()).lqCodeNameLookup(code);
}

void TkstllqCodeListForm::takeChoice(const QStringList &row)
{
    // The row must have at least two cells, because at() needs a valid index. A longer code is cut
    // to three characters: "1234" is kept as "123".
    lqCode_Code = row.at(0).left(3);
    lqCode_Name = TrimCharPadding(row.at(1));
}

void TkstllqCodeListForm::clearResults()
{
    lqCode_Code.clear();
    lqCode_Name.clear();
}
