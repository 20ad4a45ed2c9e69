#pragma once

#include "sales_desk/TaxFreeVerdict.h"

#include <QObject>

class QLabel;
class QPushButton;
class QWidget;
class TNumberEdit;

// Below the sale fields of "梱包・登録": the verdict with its packing instruction (StatusLabel) and
// the register and print buttons it gates.
class VerdictArea : public QObject {
    Q_OBJECT

public:
    // Placed on `page` after `after`; the verdict's auto-filled receipt total goes to `receiptSum`.
    VerdictArea(QWidget *page, QWidget *after, TNumberEdit *receiptSum, QObject *parent = nullptr);

    // StatusLabel, the auto-filled receipt total and the enabling of the three buttons.
    void showVerdict(const TaxFreeVerdict::Result &result);

    QLabel *StatusLabel = nullptr;
    QPushButton *sendButton = nullptr;
    QPushButton *ConsumPrtButton = nullptr;
    QPushButton *GoodsPrtButton = nullptr;

private:
    TNumberEdit *m_receiptSum;
};
