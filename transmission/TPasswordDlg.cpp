/*
 * Leaves its answer in two public members for the caller to read. OK stores the typed text in
 * Password_txt and accepts; Cancel and a plain Escape raise Cancel_Flag and reject. Showing the
 * dialog lowers only the flag, so Password_txt keeps its value until the next OK.
 */
#include "transmission/TPasswordDlg.h"
#include "shared/WindowFrame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPasswordDlg::TPasswordDlg(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TPasswordDlg"));
    setWindowTitle(QStringLiteral("パスワードダイアログ"));
    UseDialogFrame(*this);

    auto *label1 = new QLabel(QStringLiteral("クライアント証明書　パスワード（識別符号）の入力:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("Password"));
    // A cap, not a check: a shorter or empty entry still passes through OKBtnClick unchanged.
    m_password->setMaxLength(21);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("123456789012345678901"));
    auto *label2
        = new QLabel(QStringLiteral("「パスワード」＝所轄税務署長から通知を受けた識別符号(21 桁)"), this);
    label2->setObjectName(QStringLiteral("Label2"));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(m_ok, &QPushButton::clicked, this, &TPasswordDlg::OKBtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &TPasswordDlg::CancelBtnClick);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(m_password);
    layout->addWidget(label2);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPasswordDlg::showEvent(QShowEvent *event)
{
    // Reset on each showing, so that an earlier cancel is not taken for the answer to this one.
    Cancel_Flag = false;
    QDialog::showEvent(event);
}

void TPasswordDlg::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own Escape handling rejects without going through CancelBtnClick, which would
    // leave Cancel_Flag false.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPasswordDlg::OKBtnClick()
{
    // Taken before accept(), so the text is in place when the accepted signal arrives.
    Password_txt = m_password->text();
    accept();
}

void TPasswordDlg::CancelBtnClick()
{
    Cancel_Flag = true;
    reject();
}
