#pragma once

#include "goods_editor/GoodsPickerForm.h"

// The liquor item code picker of the entry window over Kestrel's local database, searched by name or code.
class TptrxlqCodeListForm : public GoodsPickerForm {
    Q_OBJECT

public:
    explicit TptrxlqCodeListForm(QWidget *parent = nullptr);

    // The choice of the last showing; both empty when it was closed without one.
    QString lqCode_Code;
    QString lqCode_Name;

    // The name of the code read afresh from the table, empty when no row has it; a database error
    // raises AppError.
    QString lqCodeNameLookup(const QString &code);

protected:
    void setResults(const CodeAndName &chosen) override;
};
