#pragma once

#include "core/GoodsButtonPages.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QPushButton;

// "ボタン登録": the caption and the two types of a department or additive goods button. One of the
// windows created at start-up; it lives until the program ends. The caller puts the button into
// SetButtonCompo, shows the window modally and takes the button back.
class TkstlSetButtonForm : public QDialog {
    Q_OBJECT

public:
    explicit TkstlSetButtonForm(QWidget *parent = nullptr);

    // The button being edited: its caption lines and types fill the fields.
    void setButton(const GoodsButtonFace &button);
    // The button as "ボタンへ登録" left it (unchanged when the window was closed otherwise).
    GoodsButtonFace SetButtonCompo;

    void AddButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_name1 = nullptr;
    QLineEdit *m_name2 = nullptr;
    QButtonGroup *m_goodsType = nullptr;
    QButtonGroup *m_reducedType = nullptr;
};
