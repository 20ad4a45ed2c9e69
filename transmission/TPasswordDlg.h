#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// The prompt for the client certificate's password (the shop's 21-digit identification code).
// Closing it with the title-bar button is neither OK nor Cancel: Password_txt stays empty.
class TPasswordDlg : public QDialog {
    Q_OBJECT

public:
    explicit TPasswordDlg(QWidget *owner = nullptr);

    bool Cancel_Flag = false;
    QString Password_txt;

    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_password = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
