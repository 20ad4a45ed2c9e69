#pragma once

#include "sales_desk/VisitorFieldKit.h"
#include "sales_desk/VisitorPagesHooks.h"

#include <QObject>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// The fields of "パスポート情報" (TabSheet1) but the scanner strip: the visitor's name, birth date,
// nationality, document type and numbers, with the document-type rule and the country lookup.
class PassportPage : public QObject {
    Q_OBJECT

public:
    PassportPage(
        QWidget *page, VisitorFieldKit &kit, const VisitorPagesHooks &hooks, const VisitorPageCalls &calls);

    // The document type relabels the two number fields and shows or hides the caution.
    void docTypeComboBoxChange();
    // Enter in the nation field: the code converted and looked up; unknown, both fields emptied
    // with a beep; known, on to the document type with its list open.
    void nationEnter();
    void Button5Click();
    void dropDocTypeList();

    QLineEdit *nameLEdit = nullptr;
    QDateEdit *birthDTP = nullptr;
    QLabel *birthDTPRPanel = nullptr;
    QLabel *birthDTPCautionLabel = nullptr;
    QLineEdit *nationLEdit = nullptr;
    QLineEdit *nationNameEdit = nullptr;
    QToolButton *Button5 = nullptr;
    QComboBox *docTypeComboBox = nullptr;
    QLineEdit *passportNoLEdit = nullptr;
    QLineEdit *landingPermitNoLEdit = nullptr;
    QLabel *docTypeCautionLabel = nullptr;

private:
    VisitorFieldKit &m_kit;
    const VisitorPagesHooks &m_hooks;
    const VisitorPageCalls &m_calls;
};
