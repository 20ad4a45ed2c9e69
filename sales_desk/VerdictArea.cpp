/*
 * Builds the panel for a sale's verdict and applies each result to it. The constructor places a
 * label and three disabled buttons in the page's layout, right after a given widget; showVerdict
 * later sets the texts and enables the buttons the result allows.
 */
#include "sales_desk/VerdictArea.h"

#include "sales_desk/VisitorFieldKit.h"
#include "shared/TNumberEdit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

VerdictArea::VerdictArea(QWidget *page, QWidget *after, TNumberEdit *receiptSum, QObject *parent)
    : QObject(parent)
    , m_receiptSum(receiptSum)
{
    // Below the sale fields: the verdict with its packing instruction, and the buttons it gates.
    auto *area = new QWidget(page);
    area->setObjectName(QStringLiteral("verdictArea"));
    auto *line = new QHBoxLayout(area);
    line->setContentsMargins(0, 8, 0, 0);

    StatusLabel = VisitorLayout::redLabel(area, "StatusLabel", QString());
    // Markup characters in a verdict are shown as they are instead of being read as rich text.
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setFrameShape(QFrame::StyledPanel);
    StatusLabel->setMinimumHeight(150);
    QFont statusFont = StatusLabel->font();
    statusFont.setPixelSize(18);
    statusFont.setBold(true);
    StatusLabel->setFont(statusFont);
    line->addWidget(StatusLabel, 1);

    auto *buttons = new QVBoxLayout;
    const auto button = [area, buttons](const char *name, const QString &caption, int height) {
        auto *pushButton = new QPushButton(caption, area);
        pushButton->setObjectName(QString::fromLatin1(name));
        pushButton->setMinimumSize(300, height);
        pushButton->setEnabled(false);
        buttons->addWidget(pushButton);
        return pushButton;
    };
    sendButton = button("sendButton", QStringLiteral("登録"), 64);
    QFont sendFont = sendButton->font();
    sendFont.setPixelSize(20);
    sendFont.setBold(true);
    sendButton->setFont(sendFont);
    ConsumPrtButton = button("ConsumPrtButton", QStringLiteral("消耗品　品目数量リスト　印刷"), 40);
    GoodsPrtButton = button("GoodsPrtButton", QStringLiteral("販売商品リスト　印刷"), 40);
    buttons->addStretch(1);
    line->addLayout(buttons);

    // The page must already have a box layout, as the cast is not checked. With the given widget
    // at index 2 the area goes in at 3; a widget not in the layout gives -1 + 1 = 0, the top.
    auto *outer = static_cast<QBoxLayout *>(page->layout());
    outer->insertWidget(outer->indexOf(after) + 1, area);
}

void VerdictArea::showVerdict(const TaxFreeVerdict::Result &result)
{
    // A result without a sum or texts leaves the old ones in place, while the three buttons are
    // set on each call.
    if (result.receiptSum)
        m_receiptSum->setAsInt64(*result.receiptSum);
    if (result.texts)
        StatusLabel->setText(result.texts->statusLabel);
    sendButton->setEnabled(result.sendEnabled);
    ConsumPrtButton->setEnabled(result.consumPrintEnabled);
    GoodsPrtButton->setEnabled(result.goodsPrintEnabled);
}
