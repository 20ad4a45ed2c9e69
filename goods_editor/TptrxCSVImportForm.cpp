#include "goods_editor/TptrxCSVImportForm.h"

#include <QCheckBox>
#include <QVBoxLayout>

TptrxCSVImportForm::TptrxCSVImportForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TptrxCSVImportForm"));
    setWindowTitle(QStringLiteral("Pantrix CSVインポート"));
    auto *layout = new QVBoxLayout(this);
    auto box = [this, layout](const char *name, const QString &text) {
        auto *check = new QCheckBox(text, this);
        check->setObjectName(QString::fromLatin1(name));
        layout->addWidget(check);
        return check;
    };
    m_janAdd
        = box("JanAddCheckBox", QStringLiteral("読み込み時、空白のJANコードにインストアコードを自動付与"));
    m_janDigit = box("JanDigitCheckBox", QStringLiteral("JANコードのチェックデジットを検証する"));
    m_lqAutoCalc = box("lqAutoCalcCheckBox",
        QStringLiteral(
            "酒税オプション　CSVファイル 読み込み時　税率=-1および酒税抜き価格=-1の際に酒税自動計算"));
    m_janAdd->setChecked(true);
    m_janDigit->setChecked(true);
    layout->addStretch();
}

bool TptrxCSVImportForm::lqAutoCalc() const
{
    return m_lqAutoCalc->isChecked();
}

bool TptrxCSVImportForm::janAdd() const
{
    return m_janAdd->isChecked();
}

bool TptrxCSVImportForm::janDigit() const
{
    return m_janDigit->isChecked();
}

void TptrxCSVImportForm::setOptions(bool lqAutoCalc, bool janAdd, bool janDigit)
{
    m_lqAutoCalc->setChecked(lqAutoCalc);
    m_janAdd->setChecked(janAdd);
    m_janDigit->setChecked(janDigit);
}
