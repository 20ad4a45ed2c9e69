/*
 * Configures the shared code picker for ports and turns the chosen grid row into Port_Code and
 * Port_Name, which the caller reads afterwards.
 */
#include "sales_desk/TkstlPortListForm.h"

#include "core/CodeLookups.h"
#include "shared/SqlHelpers.h"

TkstlPortListForm::TkstlPortListForm(QWidget *parent)
    : CodePickerForm(
        Setup {
            .table = PickerTable::Port,
            .className = QStringLiteral("TkstlPortListForm"),
            .caption = QStringLiteral("Kestrel 出国地"),
            .placementName = QStringLiteral("PortListForm"),
            .size = QSize(560, 560),
            .columnWidths = { 100, 200, 0, 110, 60 },
        },
        parent)
{
}

QString TkstlPortListForm::PortNameLookup(const QString &code) const
{
    return CodeLookups(connection()).PortNameLookup(code);
}

// The row needs at least two columns: the first three characters of column 0 become the code,
// column 1 the name.
void TkstlPortListForm::takeChoice(const QStringList &row)
{
    Port_Code = row.at(0).left(3);
    Port_Name = TrimCharPadding(row.at(1));
}

void TkstlPortListForm::clearResults()
{
    Port_Code.clear();
    Port_Name.clear();
}
