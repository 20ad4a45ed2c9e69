#pragma once

#include "goods_editor/GoodsPickerForm.h"

// The category picker of the entry window: SEC_CAT_TABLE with each category's first tax class.
class TptrxCatListForm : public GoodsPickerForm {
    Q_OBJECT

public:
    explicit TptrxCatListForm(QWidget *parent = nullptr);

    // The choice of the last showing; both empty when it was closed without one.
    QString SecCatCode;
    QString SecCatName;

    // The name of the code read afresh from the table, empty when no row has it; a database error
    // raises AppError.
    QString CatNameLookup(const QString &code);

protected:
    void setResults(const CodeAndName &chosen) override;
};
