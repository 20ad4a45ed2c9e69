#include "sales_desk/SaleTotalsBar.h"

#include "shared/TNumberEdit.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

const QColor kRed(0xe0, 0x00, 0x00);

QFont smaller(const QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    return font;
}

TNumberEdit *addTotal(QFrame *panel, QGridLayout *grid, int row, int column, const char *name,
    const QString &caption, int width)
{
    auto *label = new QLabel(caption, panel);
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    label->setFont(smaller(panel, 13));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *edit = new TNumberEdit(panel);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setComma(true);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setFont(smaller(panel, 14));
    edit->setFixedSize(width, 24);
    edit->setAsInt64(0);
    label->setBuddy(edit);
    grid->addWidget(label, row, column);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

QGridLayout *totalsGrid(QFrame *panel)
{
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(2, 0, 2, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    return grid;
}

} // namespace

void SetStatusTextRed(QLabel &label, bool red)
{
    QPalette palette;
    palette.setResolveMask(0);
    if (red)
        palette.setColor(QPalette::WindowText, kRed);
    label.setPalette(palette);
}

SaleTotalsBar::SaleTotalsBar(QFrame *panel7, QFrame *panel8, QFrame *lqSumPanel)
    : QObject(panel7)
{
    setObjectName(QStringLiteral("SaleTotalsBar"));
    QGridLayout *totals = totalsGrid(panel8);
    m_sumTotal = addTotal(panel8, totals, 0, 0, "sumTotalNEdit", QStringLiteral("総合計"), 130);
    m_totalCount = addTotal(panel8, totals, 0, 2, "TotalCountNEdit", QStringLiteral("総点数"), 70);
    m_generalTotal = addTotal(panel8, totals, 1, 0, "generalTotalNEdit", QStringLiteral("(一般物品計)"), 130);
    m_consumTotal = addTotal(panel8, totals, 1, 2, "consumTotalNEdit", QStringLiteral("(消耗品計)"), 110);
    QFont bold = m_sumTotal->font();
    bold.setBold(true);
    m_sumTotal->setFont(bold);

    // The liquor totals in one row, left on the verdict's line: in a column of their own beside the
    // other totals they would make the window wider than a small screen.
    QGridLayout *liquor = totalsGrid(lqSumPanel);
    m_lqTotal = addTotal(lqSumPanel, liquor, 0, 0, "lqTotalNEdit", QStringLiteral("酒税免税販売合計額"), 120);
    m_lqTotalNum = addTotal(lqSumPanel, liquor, 0, 2, "lqTotalNumNEdit", QStringLiteral("酒類総本数"), 100);

    // The verdict has a line of its own along the bottom of the bar, right-aligned, so that its
    // longest text shows whole on one line at the window's smallest width.
    m_statusLabel2 = new QLabel(panel7);
    m_statusLabel2->setObjectName(QStringLiteral("StatusLabel2"));
    m_statusLabel2->setTextFormat(Qt::PlainText);
    m_statusLabel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont statusFont = smaller(panel7, 15);
    statusFont.setBold(true);
    m_statusLabel2->setFont(statusFont);
    // As high as the liquor totals beside it, so the bar keeps its height when they show.
    m_statusLabel2->setMinimumHeight(qMax(QFontMetrics(statusFont).height() + 2, 24));
    m_statusLabel2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Room for the longest verdict (35 characters) whatever the window's width.
    m_statusLabel2->setMinimumWidth(QFontMetrics(statusFont).horizontalAdvance(QString(35, QChar(0x514D))));
    if (auto *rows = qobject_cast<QBoxLayout *>(panel7->layout())) {
        auto *line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(lqSumPanel);
        line->addWidget(m_statusLabel2, 1);
        rows->addLayout(line);
    }
    panel7->setFixedHeight(panel7->sizeHint().height());

    // "SUM": hidden, it recomputes the totals and the verdict.
    m_sumButton = new QPushButton(QStringLiteral("SUM"), panel7);
    m_sumButton->setObjectName(QStringLiteral("Button3"));
    m_sumButton->hide();
}

void SaleTotalsBar::show(const TaxFreeVerdict::Result &result)
{
    const TaxFreeVerdict::Totals &t = result.totals;
    m_sumTotal->setAsInt64(t.sumTotal);
    m_totalCount->setAsInt64(t.totalCount);
    m_generalTotal->setAsInt64(t.generalTotal);
    m_consumTotal->setAsInt64(t.consumTotal);
    m_lqTotal->setAsInt64(t.lqTotal);
    m_lqTotalNum->setAsInt64(t.lqTotalNum);
    if (result.texts) {
        m_statusLabel2->setText(result.texts->statusLabel2);
        SetStatusTextRed(*m_statusLabel2, result.texts->red);
    }
}
