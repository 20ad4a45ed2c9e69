#pragma once

#include "sales_desk/CodePickerForm.h"

// The ship picker "Kestrel 船". One of the windows created at start-up; it lives until the program
// ends. Esc closes it from the grid.
class TkstlShipListForm : public CodePickerForm {
    Q_OBJECT

public:
    explicit TkstlShipListForm(QWidget *parent = nullptr);

    QString Ship_Code;
    QString Ship_Name;

    QString ShipNameLookup(const QString &code) const;

protected:
    void takeChoice(const QStringList &row) override;
    void clearResults() override;
};
