#pragma once

#include "sales_desk/CodePickerForm.h"

// The country picker "Kestrel 国コード検索". One of the windows created at start-up; it lives until
// the program ends. Esc closes it from the grid and from the search field.
class TkstlCountryListForm : public CodePickerForm {
    Q_OBJECT

public:
    explicit TkstlCountryListForm(QWidget *parent = nullptr);

    // The choice: the three-letter code and "name[alphabet name]"; empty without one.
    QString Country_Code;
    QString Country_Name;

    // "name[code]" of the country with exactly this code, or the empty text (CodeLookups).
    QString CountryNameLookup(const QString &code) const;

protected:
    void takeChoice(const QStringList &row) override;
    void clearResults() override;
};
