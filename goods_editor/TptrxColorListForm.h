#pragma once

#include "goods_editor/GoodsPickerForm.h"

// The pattern and colour picker of the entry window (SEC_COLOR_TABLE).
class TptrxColorListForm : public GoodsPickerForm {
    Q_OBJECT

public:
    explicit TptrxColorListForm(QWidget *parent = nullptr);

    // The choice of the last showing; both empty when it was closed without one.
    QString SecColorCode;
    QString SecColorName;

    // The name of the code read afresh from the table, empty when no row has it; a database error
    // raises AppError.
    QString ColorNameLookup(const QString &code);

protected:
    void setResults(const CodeAndName &chosen) override;
};
