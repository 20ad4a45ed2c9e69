#pragma once

#include "sales_desk/CodePickerForm.h"

// The liquor-tax item code picker "Kestrel （酒税）品目分類", of fixed size. One of the windows created at
// start-up; it lives until the program ends. Esc closes it from the grid; its titles do not sort.
class TkstllqCodeListForm : public CodePickerForm {
    Q_OBJECT

public:
    explicit TkstllqCodeListForm(QWidget *parent = nullptr);

    QString lqCode_Code;
    QString lqCode_Name;

    QString lqCodeNameLookup(const QString &code) const;

protected:
    void takeChoice(const QStringList &row) override;
    void clearResults() override;
};
