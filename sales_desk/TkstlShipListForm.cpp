/*
 * Sets up the shared CodePickerForm for the ship table and keeps the chosen ship in Ship_Code and
 * Ship_Name, which takeChoice fills and clearResults empties.
 */
#include "sales_desk/TkstlShipListForm.h"

#include "core/CodeLookups.h"
#include "shared/SqlHelpers.h"

TkstlShipListForm::TkstlShipListForm(QWidget *parent)
    : CodePickerForm(
        Setup {
            .table = PickerTable::Ship,
            .className = QStringLiteral("TkstlShipListForm"),
            .caption = QStringLiteral("Kestrel 船"),
            .placementName = QStringLiteral("ShipListForm"),
            .size = QSize(520, 560),
            .columnWidths = { 110, 320 },
        },
        parent)
{
}

QString TkstlShipListForm::ShipNameLookup(const QString &code) const
{
    return CodeLookups(connection()).ShipNameLookup(code);
}

// Expects at least two columns, the code first and the name second; at() does not allow an index
// past the end. Both values lose their padding before they are kept.
void TkstlShipListForm::takeChoice(const QStringList &row)
{
    Ship_Code = TrimCharPadding(row.at(0));
    Ship_Name = TrimCharPadding(row.at(1));
}

void TkstlShipListForm::clearResults()
{
    Ship_Code.clear();
    Ship_Name.clear();
}
