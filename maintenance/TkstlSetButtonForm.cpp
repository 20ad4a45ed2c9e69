/*
 * Edits the caption, goods type and reduced-rate type of one goods button in a dialog whose
 * widgets are built once, in the constructor. setButton copies the button into SetButtonCompo and
 * fills the widgets from that button; AddButtonClick writes the widgets back into SetButtonCompo
 * and accepts. Call setButton before showing the window, since showEvent only moves the focus.
 */
#include "maintenance/TkstlSetButtonForm.h"

#include "maintenance/GoodsButtonFields.h"
#include "shared/WindowFrame.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TkstlSetButtonForm::TkstlSetButtonForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TkstlSetButtonForm"));
    setWindowTitle(QStringLiteral("ボタン登録"));
    UseDialogFrame(*this);
    auto *layout = new QVBoxLayout(this);
    const std::pair<const char *, QString> labels[] = {
        { "Label1",
            QStringLiteral(
                "物品区分または軽減税率のどちらかを未設定にするとすでに入力されている品名の後ろに、") },
        { "Label2", QStringLiteral("設定した項目名を加え、未設定の物品区分または軽減税率を上書きします。") },
        { "Label3", QStringLiteral("項目名は計20文字まで") },
    };
    for (const auto &[name, text] : labels) {
        auto *label = new QLabel(text, this);
        label->setObjectName(QString::fromLatin1(name));
        layout->addWidget(label);
    }
    auto *fields = new QFormLayout;
    m_name1 = new QLineEdit(this);
    m_name1->setObjectName(QStringLiteral("Name1LEdit"));
    m_name2 = new QLineEdit(this);
    m_name2->setObjectName(QStringLiteral("Name2LEdit"));
    fields->addRow(QStringLiteral("項目名1行目"), m_name1);
    fields->addRow(QStringLiteral("項目名2行目"), m_name2);
    layout->addLayout(fields);
    BindCaptionLineFields(m_name1, m_name2);
    auto *groups = new QHBoxLayout;
    // The order of the radio captions has to agree with the ids used below: AddButtonClick reads 1
    // as 消耗品 and 2 as 未設定.
    m_goodsType = AddRadioGroup(this, "RadioGroup1", QStringLiteral("物品区分"),
        { QStringLiteral("一般物品"), QStringLiteral("消耗品"), QStringLiteral("未設定") }, groups);
    m_reducedType = AddRadioGroup(this, "RadioGroup2", QStringLiteral("軽減税率"),
        { QStringLiteral("対象外"), QStringLiteral("対象"), QStringLiteral("未設定") }, groups);
    layout->addLayout(groups);
    auto *add = new QPushButton(QStringLiteral("ボタンへ登録"), this);
    add->setObjectName(QStringLiteral("AddButton"));
    // Push buttons in a dialog are auto-default, so without this Enter in a caption field would
    // register the button and close the window.
    add->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, &TkstlSetButtonForm::AddButtonClick);
    layout->addWidget(add, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize); // single border: not resizable
}

void TkstlSetButtonForm::setButton(const GoodsButtonFace &button)
{
    // The whole button is kept, so members that have no field here come through AddButtonClick
    // unchanged.
    SetButtonCompo = button;
    const auto [line1, line2] = GoodsButtonPages::splitCaption(button.caption);
    SetCaptionLineFields(m_name1, m_name2, line1, line2);
    // The enum's number serves as the radio id, so a new enum value needs a radio with that id:
    // button() returns null for an unknown one.
    m_goodsType->button(int(button.goodsType))->setChecked(true);
    m_reducedType->button(int(button.reducedType))->setChecked(true);
}

void TkstlSetButtonForm::AddButtonClick()
{
    // A button registered here carries no goods code, even if it came in with one.
    SetButtonCompo.code.clear();
    SetButtonCompo.caption = GoodsButtonPages::joinCaption(m_name1->text(), m_name2->text());
    // checkedId() is -1 when no radio is checked; that falls through to gtGeneral, just as id 0
    // does.
    const int goods = m_goodsType->checkedId();
    SetButtonCompo.goodsType = goods == 1 ? TkstlGoodsType::gtConsum
        : goods == 2                      ? TkstlGoodsType::gtNone
                                          : TkstlGoodsType::gtGeneral;
    const int reduced = m_reducedType->checkedId();
    SetButtonCompo.reducedType = reduced == 1 ? TkstlReducedType::rtReduced
        : reduced == 2                        ? TkstlReducedType::rtNone
                                              : TkstlReducedType::rtNotReduced;
    accept();
}

void TkstlSetButtonForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_name1->setFocus();
}
