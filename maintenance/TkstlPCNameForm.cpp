/*
 * Asks for one line of text, a page title. The caller sets the present title, runs the dialog and
 * reads pageTitle() once it was accepted.
 */
#include "maintenance/TkstlPCNameForm.h"

#include "core/GoodsButtonPages.h"
#include "shared/WindowFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TkstlPCNameForm::TkstlPCNameForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TkstlPCNameForm"));
    setWindowTitle(QStringLiteral("Kestrel"));
    UseDialogFrame(*this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("タブ　ラベル名"), this));
    auto *row = new QHBoxLayout;
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("LabeledEdit1"));
    m_edit->setMaxLength(GoodsButtonPages::kPageCaptionLength); // page_caption holds 100
    m_edit->setMinimumWidth(260);
    row->addWidget(m_edit);
    auto *button = new QPushButton(QStringLiteral("登録"), this);
    button->setObjectName(QStringLiteral("Button1"));
    // Enter in the field accepts the dialog.
    button->setDefault(true);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(button);
    layout->addLayout(row);
    // Ties the window to the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Call it before each showing: the window is kept, and so is the text typed last. A title over the
// maximum length is cut.
void TkstlPCNameForm::setPageTitle(const QString &title)
{
    m_edit->setText(title);
    m_edit->setFocus();
}

QString TkstlPCNameForm::pageTitle() const
{
    // As typed, not trimmed and possibly empty. A cancelled dialog still returns the edited text,
    // so check its result first.
    return m_edit->text();
}
