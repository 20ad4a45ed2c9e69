#pragma once

#include "goods_editor/GoodsPickerForm.h"

// The supplier picker of the entry window, searched by reading, name or code; "77777" is never listed.
class TptrxSuppListForm : public GoodsPickerForm {
    Q_OBJECT

public:
    explicit TptrxSuppListForm(QWidget *parent = nullptr);

    // The choice of the last showing; both empty when it was closed without one.
    QString Supp_Code;
    QString Supp_Name;

    // The name of the code read afresh from the table, empty when no row has it; a database error
    // raises AppError.
    QString SuppNameLookup(const QString &code);

protected:
    void setResults(const CodeAndName &chosen) override;
};
