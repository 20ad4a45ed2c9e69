#pragma once

#include "sales_desk/CodePickerForm.h"

// The departure-port picker "Kestrel 出国地". One of the windows created at start-up; it lives until
// the program ends. Esc closes it from the grid.
class TkstlPortListForm : public CodePickerForm {
    Q_OBJECT

public:
    explicit TkstlPortListForm(QWidget *parent = nullptr);

    // Set by the caller before showing: 1 airports only, 2 seaports only, any other value all ports.
    int PortType = 0;

    QString Port_Code;
    QString Port_Name;

    QString PortNameLookup(const QString &code) const;

protected:
    void takeChoice(const QStringList &row) override;
    void clearResults() override;
    void addFilters(PickerSearch &search) const override { search.portType = PortType; }
};
