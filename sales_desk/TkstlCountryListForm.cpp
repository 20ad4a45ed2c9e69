/*
 * Configures the shared picker base class for the country table, adds a note below its grid, and
 * turns a chosen row into a code and a display text.
 */
#include "sales_desk/TkstlCountryListForm.h"

#include "core/CodeLookups.h"
#include "shared/SqlHelpers.h"

#include <QLabel>
#include <QVBoxLayout>

TkstlCountryListForm::TkstlCountryListForm(QWidget *parent)
    : CodePickerForm(
        Setup {
            .table = PickerTable::Country,
            .className = QStringLiteral("TkstlCountryListForm"),
            .caption = QStringLiteral("Kestrel 国コード検索"),
            .placementName = QStringLiteral("CountryListForm"),
            .size = QSize(640, 560),
            .columnWidths = { 190, 210, 70, 110 },
            .escInSearchField = true,
        },
        parent)
{
    auto *note = new QLabel(
        QStringLiteral("ドイツ・・・パスポート上の国コード「D」の場合、「DEU」を選択してください"), this);
    note->setObjectName(QStringLiteral("Label2"));
    note->setWordWrap(true);
    belowGrid()->addWidget(note);
}

QString TkstlCountryListForm::CountryNameLookup(const QString &code) const
{
    return CodeLookups(connection()).CountryNameLookup(code);
}

void TkstlCountryListForm::takeChoice(const QStringList &row)
{
    // The row needs at least three columns, because at() does not tolerate a missing index.
    // left(3) drops whatever follows the third character, so "DEU  " becomes "DEU".
    Country_Code = row.at(2).left(3);
    Country_Name
        = TrimCharPadding(row.at(0)) + QLatin1Char('[') + TrimCharPadding(row.at(1)) + QLatin1Char(']');
}

void TkstlCountryListForm::clearResults()
{
    Country_Code.clear();
    Country_Name.clear();
}
