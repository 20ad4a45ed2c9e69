#pragma once

#include "sales_desk/NameListForm.h"

// The carrier list "Kestrel 運送事業者リスト" on TRANS_TABLE. One of the windows created at start-up; it
// lives until the program ends.
class TkstlTransListForm : public NameListForm {
    Q_OBJECT

public:
    explicit TkstlTransListForm(QWidget *parent = nullptr);

    // The chosen text without trailing blanks; empty when the window closed without a choice.
    QString Trans_Name;

protected:
    void setResult(const QString &text) override { Trans_Name = text; }
};
