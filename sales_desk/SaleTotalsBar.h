#pragma once

#include "sales_desk/TaxFreeVerdict.h"

#include <QObject>

class QFrame;
class QLabel;
class QPushButton;
class TNumberEdit;

// The sale's totals and one-line verdict on the main window's bottom bar (Panel7): the four totals
// in Panel8, the two liquor totals in lqSumPanel, StatusLabel2 between the buttons and the totals,
// and the hidden "SUM" button Button3. The main window owns it.
class SaleTotalsBar : public QObject {
    Q_OBJECT

public:
    SaleTotalsBar(QFrame *panel7, QFrame *panel8, QFrame *lqSumPanel);

    // Shows the totals and, when the verdict has them, the status texts.
    void show(const TaxFreeVerdict::Result &result);

    QLabel *StatusLabel2() const { return m_statusLabel2; }
    QPushButton *Button3() const { return m_sumButton; }

private:
    TNumberEdit *m_sumTotal = nullptr;
    TNumberEdit *m_totalCount = nullptr;
    TNumberEdit *m_generalTotal = nullptr;
    TNumberEdit *m_consumTotal = nullptr;
    TNumberEdit *m_lqTotal = nullptr;
    TNumberEdit *m_lqTotalNum = nullptr;
    QLabel *m_statusLabel2 = nullptr;
    QPushButton *m_sumButton = nullptr;
};

// Red text, or the theme's plain text colour again; the rest of the label follows the theme.
void SetStatusTextRed(QLabel &label, bool red);
