#pragma once

#include "sales_desk/VisitorFieldKit.h"
#include "sales_desk/VisitorPagesHooks.h"

#include <QDateTime>
#include <QObject>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QToolButton;
class QWidget;
class TNumberEdit;

// The sale fields at the top of "梱包・登録" (TabSheet4): receipt number and total, sale date and
// time, transport, carrier and note, with the transport rule and the carrier and note lists.
class SalePage : public QObject {
    Q_OBJECT

public:
    SalePage(
        QWidget *page, VisitorFieldKit &kit, const VisitorPagesHooks &hooks, const VisitorPageCalls &calls);

    // Item 1 asks for the carrier; item 0 empties it.
    void transOrNotComboBoxChange();
    void Button8Click();
    // The note template appended to the note.
    void Button12Click();
    // The sale date and time of a new sale's entry.
    void takeSaleTime(const QDateTime &now);
    // Places a widget under the page's fields and verdict.
    void addToSalePage(QWidget *widget);

    QLineEdit *receiptNoLEdit = nullptr;
    TNumberEdit *ReceiptSumNEdit = nullptr;
    QDateEdit *sellDateDTP = nullptr;
    QTimeEdit *sellTimeDTP = nullptr;
    QComboBox *transOrNotComboBox = nullptr;
    QLineEdit *transNameLEdit = nullptr;
    QToolButton *Button8 = nullptr;
    QLineEdit *noteLEdit = nullptr;
    QToolButton *Button12 = nullptr;
    QLabel *KakuninZikouStrCountLabel2 = nullptr;

private:
    VisitorFieldKit &m_kit;
    const VisitorPagesHooks &m_hooks;
    const VisitorPageCalls &m_calls;
    QWidget *m_page;
};
