#include "sales_desk/TKstlGoodsFrame.h"

#include "core/GoodsLineRules.h"
#include "sales_desk/TabStops.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/TNumberEdit.h"
#include "shared/TextHelpers.h"
#include "shared/WarningSound.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The line's colours (TColor values $BBGGRR turned into RGB).
const QColor kActiveLine(0xE0, 0xF8, 0xD8); // 14219488
const QColor kFocusedField(0xC5, 0xDF, 0xFF); // 16768965
const QColor kForbiddenChars(0xF9, 0xD7, 0xDE); // 14604281
const QColor kStateRed(0xFF, 0x00, 0x00);
const QColor kStateGrey(0x80, 0x80, 0x80);

constexpr int kRowSpacing = 2;
constexpr int kControlSpacing = 4;

void paintBackground(QWidget *widget, const std::optional<QColor> &colour)
{
    if (!colour) {
        // An inactive line: the theme's button highlight (clBtnHighlight) behind its controls,
        // which keep the theme's own text colours.
        QPalette palette;
        palette.setResolveMask(0);
        palette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Light));
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
        return;
    }
    QPalette palette = widget->palette();
    for (auto role : { QPalette::Base, QPalette::Window, QPalette::Button })
        palette.setColor(role, *colour);
    // Fixed light colours keep dark text in the dark theme too.
    for (auto role : { QPalette::Text, QPalette::WindowText, QPalette::ButtonText })
        palette.setColor(role, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

// A field just wide enough for `widest`, its largest value as shown, and its frame.
void fitFieldTo(QLineEdit *edit, const QString &widest)
{
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(widest) + 14);
}

// A button that may give way down to what its caption needs, below the style's wider default.
void fitButtonTo(QPushButton *button)
{
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

TNumberEdit *numberField(const char *name, QWidget *parent, long double min, long double max, int figure,
    long double value, const QString &widest)
{
    auto *edit = new TNumberEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setComma(true);
    edit->setFigure(figure);
    edit->setValidMinus(min < 0);
    edit->setMin(min);
    edit->setMax(max);
    edit->setLimit(true);
    edit->setValue(value);
    fitFieldTo(edit, widest);
    return edit;
}

bool valuesDiffer(const GoodsLine &a, const GoodsLine &b)
{
    return a.janCode != b.janCode || a.goodsName != b.goodsName || a.goodsType != b.goodsType
        || a.reducedRate != b.reducedRate || a.quantity != b.quantity || a.unit != b.unit
        || a.unitPrice != b.unitPrice || a.linePrice != b.linePrice || a.liquor != b.liquor
        || a.lqCode != b.lqCode || a.lqAlcoholTenths != b.lqAlcoholTenths || a.lqTaxRate != b.lqTaxRate
        || a.lqCapacity != b.lqCapacity || a.lqBottles != b.lqBottles;
}

// Runs `end` when it leaves its scope, also by an exception.
template <typename F> struct ScopeExit {
    F end;
    ~ScopeExit() { end(); }
};

} // namespace

TKstlGoodsFrame::TKstlGoodsFrame(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TKstlGoodsFrame"));
    buildControls();
    m_lastValues = line();
    setActiveEdit(false);
}

void TKstlGoodsFrame::buildControls()
{
    QFont small = font();
    small.setPixelSize(13);
    setFont(small);
    resize(938, 149);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    basePanel = new QFrame(this);
    basePanel->setObjectName(QStringLiteral("basePanel"));
    basePanel->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(basePanel);
    auto *base = new QVBoxLayout(basePanel);
    base->setContentsMargins(2, 2, 2, 2);
    base->setSpacing(0);

    goodsPanel = new QFrame(basePanel);
    goodsPanel->setObjectName(QStringLiteral("goodsPanel"));
    base->addWidget(goodsPanel);
    // Three rows laid out from their content, so that no control is pressed onto its neighbour at
    // any width the main window allows: the name has a row of its own for the long names a JAN
    // lookup brings.
    auto *rows = new QVBoxLayout(goodsPanel);
    rows->setContentsMargins(4, 3, 4, 3);
    rows->setSpacing(kRowSpacing);
    auto *rowA = new QHBoxLayout;
    auto *rowB = new QHBoxLayout;
    auto *rowC = new QHBoxLayout;
    for (QHBoxLayout *row : { rowA, rowB, rowC }) {
        row->setSpacing(kControlSpacing);
        rows->addLayout(row);
    }

    CountLabel = new QLabel(QStringLiteral("1"), goodsPanel);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    CountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = small;
    bold.setBold(true);
    CountLabel->setFont(bold);
    CountLabel->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("999")) + 4);
    rowA->addWidget(CountLabel);
    NLabel = new QLabel(goodsPanel);
    NLabel->setObjectName(QStringLiteral("NLabel"));
    NLabel->setMinimumWidth(QFontMetrics(small).horizontalAdvance(QStringLiteral("Change")) + 6);
    rowA->addWidget(NLabel);

    rowA->addWidget(caption(QStringLiteral("JAN◇"), goodsPanel));
    janCodeEdit = new QLineEdit(goodsPanel);
    janCodeEdit->setObjectName(QStringLiteral("janCodeEdit"));
    janCodeEdit->setMaxLength(13);
    janCodeEdit->setPlaceholderText(QStringLiteral("JAN"));
    janCodeEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), janCodeEdit));
    janCodeEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    janCodeEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    fitFieldTo(janCodeEdit, QStringLiteral("9999999999999"));
    rowA->addWidget(janCodeEdit);

    rowA->addWidget(caption(QStringLiteral("品名※"), goodsPanel));
    goodsNameEdit = new QLineEdit(goodsPanel);
    goodsNameEdit->setObjectName(QStringLiteral("goodsNameEdit"));
    goodsNameEdit->setMaxLength(50);
    goodsNameEdit->setPlaceholderText(QStringLiteral("品名"));
    goodsNameEdit->setToolTip(QStringLiteral("半角カナは送信できないため自動的に全角カナへ変換されます。"));
    goodsNameEdit->setMinimumWidth(QFontMetrics(small).horizontalAdvance(QString(20, QChar(0x54C1))));
    rowA->addWidget(goodsNameEdit, 1);

    rowB->addWidget(caption(QStringLiteral("物品区分※"), goodsPanel));
    Panel2 = new QFrame(goodsPanel);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *p2 = new QHBoxLayout(Panel2);
    p2->setContentsMargins(4, 0, 4, 0);
    goodsType1RB = new QRadioButton(QStringLiteral("一般物品"), Panel2);
    goodsType1RB->setObjectName(QStringLiteral("goodsType1RB"));
    goodsType1RB->setChecked(true);
    goodsType2RB = new QRadioButton(QStringLiteral("消耗品"), Panel2);
    goodsType2RB->setObjectName(QStringLiteral("goodsType2RB"));
    QSpeedButton1 = new QToolButton(Panel2);
    QSpeedButton1->setObjectName(QStringLiteral("QSpeedButton1"));
    QSpeedButton1->setText(QStringLiteral("?"));
    QSpeedButton1->setFocusPolicy(Qt::NoFocus);
    QSpeedButton1->setAutoRaise(true);
    p2->addWidget(goodsType1RB);
    p2->addWidget(goodsType2RB);
    p2->addWidget(QSpeedButton1);
    rowB->addWidget(Panel2);

    rowB->addWidget(caption(QStringLiteral("軽減税率※"), goodsPanel));
    Panel3 = new QFrame(goodsPanel);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto *p3 = new QHBoxLayout(Panel3);
    p3->setContentsMargins(4, 0, 4, 0);
    reduced1RB = new QRadioButton(QStringLiteral("標準"), Panel3);
    reduced1RB->setObjectName(QStringLiteral("reduced1RB"));
    reduced1RB->setChecked(true);
    reduced2RB = new QRadioButton(QStringLiteral("軽減"), Panel3);
    reduced2RB->setObjectName(QStringLiteral("reduced2RB"));
    p3->addWidget(reduced1RB);
    p3->addWidget(reduced2RB);
    rowB->addWidget(Panel3);
    rowB->addStretch(1);

    rowB->addWidget(caption(QStringLiteral("数量※"), goodsPanel));
    numberNEdit = numberField("numberNEdit", goodsPanel, -9999, 9999, 0, 1, QStringLiteral("-9,999"));
    numberNEdit->setZeroVisible(false);
    numberNEdit->setToolTip(QStringLiteral("返品・取消はマイナス入力"));
    rowB->addWidget(numberNEdit);
    unitComboBox = new QComboBox(goodsPanel);
    unitComboBox->setObjectName(QStringLiteral("unitComboBox"));
    unitComboBox->setEditable(true);
    unitComboBox->addItems({ QStringLiteral("個"), QStringLiteral("本"), QStringLiteral("通"),
        QStringLiteral("箱"), QStringLiteral("kg"), QStringLiteral("g") });
    unitComboBox->lineEdit()->setMaxLength(5);
    unitComboBox->setInsertPolicy(QComboBox::NoInsert);
    unitComboBox->setCurrentText(QStringLiteral("個"));
    // Room for five characters beside the arrow.
    unitComboBox->setMinimumWidth(QFontMetrics(small).horizontalAdvance(QString(5, QChar(0x7BB1))) + 32);
    rowB->addWidget(unitComboBox);

    rowC->addWidget(caption(QStringLiteral("単価(税抜)"), goodsPanel));
    UnitNEdit
        = numberField("UnitNEdit", goodsPanel, -999999999, 999999999, 0, 0, QStringLiteral("-999,999,999"));
    UnitNEdit->setZeroVisible(false);
    UnitNEdit->setToolTip(QStringLiteral("\"F2\"キー：税込入力"));
    rowC->addWidget(UnitNEdit);
    TaxPriceButton = new QPushButton(QStringLiteral("税込入力"), goodsPanel);
    TaxPriceButton->setObjectName(QStringLiteral("TaxPriceButton"));
    TaxPriceButton->setFocusPolicy(Qt::NoFocus);
    fitButtonTo(TaxPriceButton);
    rowC->addWidget(TaxPriceButton);
    lqUnitLabel = new QLabel(goodsPanel);
    lqUnitLabel->setObjectName(QStringLiteral("lqUnitLabel"));
    lqUnitLabel->setMinimumWidth(QFontMetrics(small).horizontalAdvance(QStringLiteral("酒税抜")) + 2);
    QPalette red = lqUnitLabel->palette();
    red.setColor(QPalette::WindowText, kStateRed);
    lqUnitLabel->setPalette(red);
    rowC->addWidget(lqUnitLabel);

    rowC->addWidget(caption(QStringLiteral("計※（販売価額）"), goodsPanel));
    // Not limited: a product beyond the record's range is shown as it is and refused by "SET".
    priceNEdit = numberField(
        "priceNEdit", goodsPanel, -999999999, 999999999, 0, 0, QStringLiteral("-9,999,999,999"));
    priceNEdit->setLimit(false);
    priceNEdit->setReadOnly(true);
    priceNEdit->setFocusPolicy(Qt::NoFocus);
    rowC->addWidget(priceNEdit);
    rowC->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("SET"), goodsPanel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumWidth(64);
    rowC->addWidget(Button1);
    DelSpeedButton = new QToolButton(goodsPanel);
    DelSpeedButton->setObjectName(QStringLiteral("DelSpeedButton"));
    DelSpeedButton->setText(QStringLiteral("✕"));
    DelSpeedButton->setToolTip(QStringLiteral("この行を削除します"));
    DelSpeedButton->setFocusPolicy(Qt::NoFocus);
    // A red cross drawn as its icon: the button's palette follows the theme, and a disabled
    // button (a looked-at record's line) shows it greyed.
    QPixmap cross(16, 16);
    cross.fill(Qt::transparent);
    {
        QPainter painter(&cross);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(kStateRed, 2));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    DelSpeedButton->setIcon(QIcon(cross));
    rowC->addWidget(DelSpeedButton);

    lqPanel = new QFrame(basePanel);
    lqPanel->setObjectName(QStringLiteral("lqPanel"));
    base->addWidget(lqPanel);
    // Two rows: in one the liquor part would make the window wider than a small screen.
    auto *lqRows = new QVBoxLayout(lqPanel);
    lqRows->setContentsMargins(4, 1, 4, 3);
    lqRows->setSpacing(kRowSpacing);
    auto *lq = new QHBoxLayout;
    auto *lq2 = new QHBoxLayout;
    for (QHBoxLayout *row : { lq, lq2 }) {
        row->setSpacing(kControlSpacing);
        lqRows->addLayout(row);
    }
    auto *checkColumn = new QVBoxLayout;
    checkColumn->setSpacing(0);
    lqCheckBox = new QCheckBox(QStringLiteral("酒税適用物品"), lqPanel);
    lqCheckBox->setObjectName(QStringLiteral("lqCheckBox"));
    checkColumn->addWidget(lqCheckBox);
    lqCheckHighLightPanel = new QFrame(lqPanel);
    lqCheckHighLightPanel->setObjectName(QStringLiteral("lqCheckHighLightPanel"));
    lqCheckHighLightPanel->setFixedHeight(3);
    // Only its fill: a strip has no text or button roles to take from the theme.
    QPalette strip = lqCheckHighLightPanel->palette();
    strip.setColor(QPalette::Window, kFocusedField);
    lqCheckHighLightPanel->setPalette(strip);
    lqCheckHighLightPanel->setAutoFillBackground(true);
    // Keeps its place while hidden, so the check box does not jump when it takes the focus.
    QSizePolicy keepPlace = lqCheckHighLightPanel->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    lqCheckHighLightPanel->setSizePolicy(keepPlace);
    lqCheckHighLightPanel->setVisible(false);
    checkColumn->addWidget(lqCheckHighLightPanel);
    lq->addLayout(checkColumn);

    lq->addWidget(caption(QStringLiteral("品目分類◇"), lqPanel));
    lqCodeEdit = new QLineEdit(lqPanel);
    lqCodeEdit->setObjectName(QStringLiteral("lqCodeEdit"));
    lqCodeEdit->setMaxLength(13);
    lqCodeEdit->setPlaceholderText(QStringLiteral("e.g. 000"));
    lqCodeEdit->setToolTip(QStringLiteral("\"F2\"キー：品目分類　選択"));
    lqCodeEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), lqCodeEdit));
    fitFieldTo(lqCodeEdit, QStringLiteral("e.g. 000"));
    lq->addWidget(lqCodeEdit);
    lqCodeButton = new QToolButton(lqPanel);
    lqCodeButton->setObjectName(QStringLiteral("lqCodeButton"));
    lqCodeButton->setText(QStringLiteral("☰"));
    lqCodeButton->setFocusPolicy(Qt::StrongFocus);
    lq->addWidget(lqCodeButton);
    lqCodeNameEdit = new QLineEdit(lqPanel);
    lqCodeNameEdit->setObjectName(QStringLiteral("lqCodeNameEdit"));
    lqCodeNameEdit->setReadOnly(true);
    lqCodeNameEdit->setFocusPolicy(Qt::NoFocus);
    lqCodeNameEdit->setMinimumWidth(QFontMetrics(small).horizontalAdvance(QString(12, QChar(0x9152))));
    lq->addWidget(lqCodeNameEdit, 1);

    lq->addWidget(caption(QStringLiteral("アルコール分◇"), lqPanel));
    lqAlcoholNEdit = numberField("lqAlcoholNEdit", lqPanel, 1, 99, 1, 1, QStringLiteral("99.9"));
    lqAlcoholNEdit->setToolTip(QStringLiteral("登録時に端数は切捨てされます。"));
    lq->addWidget(lqAlcoholNEdit);
    lq->addWidget(caption(QStringLiteral("度"), lqPanel));
    Button2 = new QPushButton(QStringLiteral("税率算出"), lqPanel);
    Button2->setObjectName(QStringLiteral("Button2"));
    fitButtonTo(Button2);
    lq->addWidget(Button2);

    // The second row starts under the item code, right of the check box.
    lq2->addSpacing(lqCheckBox->sizeHint().width() + kControlSpacing);
    lq2->addWidget(caption(QStringLiteral("税率◇"), lqPanel));
    lqTaxRateNEdit = numberField("lqTaxRateNEdit", lqPanel, 1, 9999999, 0, 1, QStringLiteral("9,999,999"));
    lq2->addWidget(lqTaxRateNEdit);
    lq2->addWidget(caption(QStringLiteral("円/kl"), lqPanel));
    lq2->addSpacing(8);
    lq2->addWidget(caption(QStringLiteral("容器容量◇"), lqPanel));
    lqCapacityNEdit = numberField("lqCapacityNEdit", lqPanel, 1, 9999999, 0, 1, QStringLiteral("9,999,999"));
    lq2->addWidget(lqCapacityNEdit);
    lq2->addWidget(caption(QStringLiteral("ml"), lqPanel));
    lq2->addSpacing(8);
    lq2->addWidget(caption(QStringLiteral("本数◇"), lqPanel));
    lqNumberNEdit = numberField("lqNumberNEdit", lqPanel, -9999, 9999, 0, 1, QStringLiteral("-9,999"));
    lqNumberNEdit->setEnabled(false);
    lq2->addWidget(lqNumberNEdit);
    Button3 = new QPushButton(QStringLiteral("単価算出"), lqPanel);
    Button3->setObjectName(QStringLiteral("Button3"));
    fitButtonTo(Button3);
    lq2->addWidget(Button3);
    lq2->addStretch(1);

    QWidget *order[] = { janCodeEdit, goodsNameEdit, goodsType1RB, goodsType2RB, reduced1RB, reduced2RB,
        numberNEdit, unitComboBox, UnitNEdit, Button1, lqCheckBox, lqCodeEdit, lqCodeButton, lqAlcoholNEdit,
        Button2, lqTaxRateNEdit, lqCapacityNEdit, Button3 };
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Changes of any value refresh the state; entering and leaving only recolour.
    for (QLineEdit *edit : { janCodeEdit, goodsNameEdit, lqCodeEdit })
        connect(edit, &QLineEdit::textChanged, this, &TKstlGoodsFrame::noteChanges);
    // A number field rewrites its text on entering and leaving; only its own changes count. Values
    // set from code are noted by the code that sets them.
    for (TNumberEdit *edit : { numberNEdit, UnitNEdit, priceNEdit, lqAlcoholNEdit, lqTaxRateNEdit,
             lqCapacityNEdit, lqNumberNEdit })
        connect(edit, &TNumberEdit::OnChange, this, &TKstlGoodsFrame::noteChanges);
    connect(goodsNameEdit, &QLineEdit::textChanged, this, &TKstlGoodsFrame::refreshNameColour);
    connect(unitComboBox, &QComboBox::currentTextChanged, this, &TKstlGoodsFrame::noteChanges);
    for (QRadioButton *radio : { goodsType1RB, goodsType2RB, reduced1RB, reduced2RB })
        connect(radio, &QRadioButton::toggled, this, &TKstlGoodsFrame::noteChanges);
    connect(lqCheckBox, &QCheckBox::toggled, this, &TKstlGoodsFrame::noteChanges);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
    connect(TaxPriceButton, &QPushButton::clicked, this, &TKstlGoodsFrame::TaxPriceButtonClick);
    connect(lqCodeButton, &QToolButton::clicked, this, &TKstlGoodsFrame::lqCodeButtonClick);
    connect(DelSpeedButton, &QToolButton::clicked, this, &TKstlGoodsFrame::DelSpeedButtonClick);
    connect(QSpeedButton1, &QToolButton::clicked, this, [this] {
        QToolTip::showText(
            QSpeedButton1->mapToGlobal(QPoint(QSpeedButton1->width() / 2, QSpeedButton1->height())),
            QSpeedButton1->toolTip(), QSpeedButton1, QRect(), 10000);
    });

    for (QWidget *control : order)
        control->installEventFilter(this);
    goodsPanel->installEventFilter(this);
    lqPanel->installEventFilter(this);
    refreshLiquorEnabling();
    setStateLabel(GoodsLine::State::Input);
}

// ---------------------------------------------------------------------------------------------------
// Values

int TKstlGoodsFrame::number() const
{
    return CountLabel->text().toInt();
}

void TKstlGoodsFrame::setNumber(int number)
{
    CountLabel->setText(QString::number(number));
}

void TKstlGoodsFrame::setConsumablesHint(const QString &hint)
{
    QSpeedButton1->setToolTip(hint);
}

void TKstlGoodsFrame::setLiquorPartVisible(bool visible)
{
    lqPanel->setVisible(visible);
    // The line's least height is asked for at once, before the layouts would learn it themselves.
    basePanel->layout()->invalidate();
    basePanel->updateGeometry();
    layout()->invalidate();
}

bool TKstlGoodsFrame::liquorPartVisible() const
{
    return !lqPanel->isHidden();
}

void TKstlGoodsFrame::setCancellationQuantity(bool cancellation)
{
    m_cancellation = cancellation;
    if (cancellation) {
        numberNEdit->setMax(-1);
        numberNEdit->setValue(-1);
    } else {
        numberNEdit->setMax(9999);
    }
    noteChanges();
}

GoodsLine TKstlGoodsFrame::line() const
{
    GoodsLine line;
    line.number = number();
    line.state = NLabel->text() == QLatin1String("Set")
        ? GoodsLine::State::Set
        : (NLabel->text() == QLatin1String("Change") ? GoodsLine::State::Change : GoodsLine::State::Input);
    line.edited = m_edited;
    line.janCode = janCodeEdit->text();
    line.goodsName = goodsNameEdit->text();
    line.goodsType = goodsType1RB->isChecked()
        ? GoodsLine::GoodsType::General
        : (goodsType2RB->isChecked() ? GoodsLine::GoodsType::Consumables : GoodsLine::GoodsType::None);
    line.reducedRate = reduced2RB->isChecked();
    line.quantity = numberNEdit->AsInteger();
    line.unit = unitComboBox->currentText();
    line.unitPrice = UnitNEdit->AsInt64();
    line.linePrice = priceNEdit->AsInt64();
    line.liquor = lqCheckBox->isChecked();
    line.lqCode = lqCodeEdit->text();
    line.lqCodeName = lqCodeNameEdit->text();
    line.lqAlcoholTenths = int(std::llround(double(lqAlcoholNEdit->Value()) * 10));
    line.lqTaxRate = lqTaxRateNEdit->AsInt64();
    line.lqCapacity = lqCapacityNEdit->AsInt64();
    line.lqBottles = lqNumberNEdit->AsInteger();
    line.lqTaxExcluded = taxExcluded();
    return line;
}

void TKstlGoodsFrame::setLine(const GoodsLine &line)
{
    m_noting = true;
    janCodeEdit->setText(line.janCode);
    goodsNameEdit->setText(line.goodsName);
    goodsType1RB->setAutoExclusive(false);
    goodsType2RB->setAutoExclusive(false);
    goodsType1RB->setChecked(line.goodsType == GoodsLine::GoodsType::General);
    goodsType2RB->setChecked(line.goodsType == GoodsLine::GoodsType::Consumables);
    goodsType1RB->setAutoExclusive(true);
    goodsType2RB->setAutoExclusive(true);
    (line.reducedRate ? reduced2RB : reduced1RB)->setChecked(true);
    numberNEdit->setAsInteger(line.quantity);
    unitComboBox->setCurrentText(line.unit);
    UnitNEdit->setAsInt64(line.unitPrice);
    priceNEdit->setAsInt64(line.linePrice);
    lqCheckBox->setChecked(line.liquor);
    lqCodeEdit->setText(line.lqCode);
    lqCodeNameEdit->setText(line.lqCodeName);
    lqAlcoholNEdit->setValue(line.lqAlcoholTenths / 10.0L);
    lqTaxRateNEdit->setAsInt64(line.lqTaxRate);
    lqCapacityNEdit->setAsInt64(line.lqCapacity);
    lqNumberNEdit->setAsInteger(line.lqBottles);
    m_noting = false;
    refreshLiquorEnabling();
    setTaxExcluded(line.lqTaxExcluded);
    m_edited = line.edited;
    setStateLabel(line.state);
    m_lastValues = this->line();
}

void TKstlGoodsFrame::setStateLabel(GoodsLine::State state)
{
    NLabel->setText(GoodsLine::stateText(state));
    QPalette palette = NLabel->palette();
    palette.setColor(QPalette::WindowText, state == GoodsLine::State::Set ? kStateGrey : kStateRed);
    NLabel->setPalette(palette);
}

void TKstlGoodsFrame::setTaxExcluded(bool excluded)
{
    lqUnitLabel->setText(excluded ? QStringLiteral("酒税抜") : QString());
}

bool TKstlGoodsFrame::taxExcluded() const
{
    return lqUnitLabel->text() == QStringLiteral("酒税抜");
}

void TKstlGoodsFrame::noteChanges()
{
    if (m_noting)
        return;
    m_noting = true;
    refreshLiquorEnabling();
    const GoodsLine now = line();
    if (valuesDiffer(now, m_lastValues)) {
        if (now.unitPrice != m_lastValues.unitPrice)
            setTaxExcluded(false);
        setStateLabel(GoodsLineRules::stateAfterChange(m_edited));
        m_lastValues = line();
    }
    m_noting = false;
}

void TKstlGoodsFrame::janCodeEditChange()
{
    refreshLiquorEnabling();
    setStateLabel(GoodsLineRules::stateAfterChange(m_edited));
    m_lastValues = line();
}

void TKstlGoodsFrame::refreshLiquorEnabling()
{
    const bool on = lqCheckBox->isChecked();
    for (QWidget *control : std::initializer_list<QWidget *> { lqCodeEdit, lqCodeButton, lqCodeNameEdit,
             lqAlcoholNEdit, Button2, lqTaxRateNEdit, lqCapacityNEdit, Button3 })
        control->setEnabled(on);
    if (on && lqNumberNEdit->AsInteger() != numberNEdit->AsInteger())
        lqNumberNEdit->setAsInteger(numberNEdit->AsInteger());
}

void TKstlGoodsFrame::refreshNameColour()
{
    colourField(goodsNameEdit, goodsNameEdit->hasFocus());
}

void TKstlGoodsFrame::recomputePrice()
{
    priceNEdit->setAsInt64(GoodsLineRules::linePrice(UnitNEdit->AsInt64(), numberNEdit->AsInt64()));
    noteChanges();
}

void TKstlGoodsFrame::convertTexts()
{
    const QString name = HalfKanaToFull(goodsNameEdit->text());
    if (name != goodsNameEdit->text())
        goodsNameEdit->setText(name.left(50));
    const QString unit = HalfKanaToFull(unitComboBox->currentText());
    if (unit != unitComboBox->currentText())
        unitComboBox->setCurrentText(unit.left(5));
}

void TKstlGoodsFrame::UnitNEditExit()
{
    recomputePrice();
}

// ---------------------------------------------------------------------------------------------------
// Colours and focus

void TKstlGoodsFrame::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The inactive colour is the theme's: a theme switch (which reaches the frame as a palette
    // change; its panels have palettes of their own) paints the line again.
    if (event->type() == QEvent::PaletteChange)
        setActiveEdit(m_activeEdit);
}

void TKstlGoodsFrame::setActiveEdit(bool active)
{
    m_activeEdit = active;
    const std::optional<QColor> colour = active ? std::optional<QColor>(kActiveLine) : std::nullopt;
    for (QWidget *panel : std::initializer_list<QWidget *> { basePanel, goodsPanel, lqPanel, lqCheckBox })
        paintBackground(panel, colour);
    // The fields keep the theme's own colours unless focused.
    for (QWidget *field : std::initializer_list<QWidget *> { janCodeEdit, goodsNameEdit, numberNEdit,
             unitComboBox, UnitNEdit, priceNEdit, lqCodeEdit, lqCodeNameEdit, lqAlcoholNEdit, lqTaxRateNEdit,
             lqCapacityNEdit, lqNumberNEdit, Panel2, Panel3 })
        colourField(field, field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));
    lqPanel->update();
}

void TKstlGoodsFrame::colourField(QWidget *field, bool focused)
{
    if (field == goodsNameEdit && HasInvalidChars(goodsNameEdit->text()))
        paintBackground(field, kForbiddenChars);
    else if (focused)
        paintBackground(field, kFocusedField);
    else
        paintBackground(field, std::nullopt);
}

void TKstlGoodsFrame::enterControl(QWidget *control)
{
    const bool groupStart = control == goodsType1RB || control == reduced1RB;
    if (!groupStart && m_hooks.setActiveFrame)
        m_hooks.setActiveFrame(this);
    if (control == goodsType1RB || control == goodsType2RB) {
        colourField(Panel2, true);
        if (m_hooks.keyEnabled)
            m_hooks.keyEnabled(control, false);
    } else if (control == reduced1RB || control == reduced2RB) {
        colourField(Panel3, true);
        if (m_hooks.keyEnabled)
            m_hooks.keyEnabled(control, true);
    } else if (control == unitComboBox) {
        colourField(unitComboBox, true);
        if (m_hooks.keyEnabled)
            m_hooks.keyEnabled(control, false);
    } else if (control == lqCheckBox) {
        lqCheckHighLightPanel->setVisible(true);
        if (m_hooks.keyEnabled)
            m_hooks.keyEnabled(control, false);
    } else if (qobject_cast<QLineEdit *>(control)) {
        colourField(control, true);
        if (m_hooks.keyEnabled)
            m_hooks.keyEnabled(control, true);
    }
}

void TKstlGoodsFrame::leaveControl(QWidget *control)
{
    if (control == goodsType1RB || control == goodsType2RB) {
        if (!Panel2->isAncestorOf(QApplication::focusWidget()))
            colourField(Panel2, false);
        return;
    }
    if (control == reduced1RB || control == reduced2RB) {
        if (!Panel3->isAncestorOf(QApplication::focusWidget()))
            colourField(Panel3, false);
        return;
    }
    if (control == lqCheckBox) {
        lqCheckHighLightPanel->setVisible(false);
        return;
    }
    if (control == numberNEdit || control == UnitNEdit)
        recomputePrice();
    if (control == janCodeEdit || control == goodsNameEdit || control == unitComboBox || control == lqCodeEdit
        || control == lqAlcoholNEdit || control == lqTaxRateNEdit || control == lqCapacityNEdit)
        convertTexts();
    if (qobject_cast<QLineEdit *>(control) || control == unitComboBox)
        colourField(control, false);
}

void TKstlGoodsFrame::moveFocusOn(QWidget *from, int steps)
{
    QWidget *next = TabStopAfter(from, steps);
    if (next != from)
        next->setFocus(Qt::TabFocusReason);
}

void TKstlGoodsFrame::focusQuantity()
{
    numberNEdit->setFocus(Qt::OtherFocusReason);
}

void TKstlGoodsFrame::focusJanCode()
{
    janCodeEdit->setFocus(Qt::OtherFocusReason);
}

void TKstlGoodsFrame::goodsPanelClick()
{
    if (m_hooks.setActiveFrame)
        m_hooks.setActiveFrame(this);
    goodsPanel->setFocus(Qt::OtherFocusReason);
}

bool TKstlGoodsFrame::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (control && control != goodsPanel && control != lqPanel)
            enterControl(control);
        break;
    case QEvent::FocusOut:
        if (control && control != goodsPanel && control != lqPanel)
            leaveControl(control);
        break;
    case QEvent::MouseButtonPress:
        if (control == goodsPanel || control == lqPanel)
            goodsPanelClick();
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            break;
        if (key->key() == Qt::Key_F2) {
            if (control == UnitNEdit) {
                TaxPriceButtonClick();
                return true;
            }
            if (control == lqCodeEdit || control == lqCodeButton) {
                lqCodeButtonClick();
                return true;
            }
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && control)
            return enterKey(control);
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

bool TKstlGoodsFrame::enterKey(QWidget *control)
{
    if (control == janCodeEdit) {
        const QString code = janCodeEdit->text();
        if (!code.isEmpty()) {
            QString corrected;
            if (m_hooks.janCheckDigit && m_hooks.janCheckDigit() && !CheckJanDigit(code, corrected)) {
                ResetGoodsData();
                WarningBeep();
                return false;
            }
            if (m_hooks.janCodeSearch)
                m_hooks.janCodeSearch(code);
        }
        if (janCodeEdit->text().isEmpty())
            moveFocusOn(janCodeEdit, 1);
        return true;
    }
    if (control == lqCodeEdit) {
        lqCodeEditKeyPress(lqCodeEdit);
        return true;
    }
    if (control == lqCheckBox) {
        (lqCheckBox->isChecked() ? static_cast<QWidget *>(lqCodeEdit) : Button1)
            ->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control);
        button && !qobject_cast<QRadioButton *>(control)) {
        button->click();
        return true;
    }
    moveFocusOn(control, 1);
    return true;
}

void TKstlGoodsFrame::showInformation(const QString &text)
{
    AppMessageDlg(text, MsgKind::Information, MsgButton::OK);
}

// ---------------------------------------------------------------------------------------------------
// Actions

void TKstlGoodsFrame::ResetGoodsData()
{
    goodsNameEdit->clear();
    UnitNEdit->setAsInt64(0);
    goodsType1RB->setChecked(true);
    reduced1RB->setChecked(true);
    recomputePrice();
    lqCheckBox->setChecked(false);
    // The code's Enter logic on an empty code only empties the name; the caller sounds the one beep.
    lqCodeEdit->clear();
    lqCodeNameEdit->clear();
    lqAlcoholNEdit->setValue(1);
    lqTaxRateNEdit->setAsInt64(1);
    lqCapacityNEdit->setAsInt64(1);
    noteChanges();
}

bool TKstlGoodsFrame::Button1Click(QObject *Sender)
{
    if (goodsNameEdit->text().contains(QLatin1Char('"'))) {
        AppMessageDlg(GoodsLineRules::doubleQuoteText(), MsgKind::Custom, MsgButton::OK);
        return false;
    }
    recomputePrice();
    convertTexts();
    if (const auto refusal = GoodsLineRules::confirmationRefusal(line())) {
        if (refusal->plainBox)
            AppMessageDlg(refusal->text, MsgKind::Custom, MsgButton::OK);
        else
            showInformation(refusal->text);
        return false;
    }
    if (m_hooks.suspendListPainting)
        m_hooks.suspendListPainting(true);
    ScopeExit resume { [this] {
        if (m_hooks.suspendListPainting)
            m_hooks.suspendListPainting(false);
    } };
    const bool wasEdited = m_edited;
    emit OnAddFrame(Sender, wasEdited);
    m_edited = true;
    setStateLabel(GoodsLine::State::Set);
    m_lastValues = line();
    if (m_hooks.scrollListToEnd)
        m_hooks.scrollListToEnd();
    if (m_hooks.sumButtonClick)
        m_hooks.sumButtonClick();
    if (number() == 50 && m_hooks.sendFlag && m_hooks.sendFlag() == QStringLiteral("修正"))
        showInformation(GoodsLineRules::fiftyLinesText());
    return true;
}

TKstlGoodsFrame::RateOutcome TKstlGoodsFrame::Button2Click(QObject *Sender)
{
    if (Sender)
        showInformation(GoodsLineRules::liquorRateNoticeText());
    std::optional<QList<LiquorTaxBand>> bands;
    try {
        if (m_hooks.lqTaxBands)
            bands = m_hooks.lqTaxBands(lqCodeEdit->text());
    } catch (const AppError &error) {
        if (!Sender)
            throw;
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        return RateOutcome::Failed;
    }
    if (!bands)
        return RateOutcome::Failed;
    const auto rate = GoodsLineRules::liquorRate(*bands, line().lqAlcoholTenths);
    RateOutcome outcome = RateOutcome::Computed;
    switch (rate.outcome) {
    case GoodsLineRules::LiquorRate::Outcome::Computed:
        lqTaxRateNEdit->setAsInt64(rate.rate);
        noteChanges();
        break;
    case GoodsLineRules::LiquorRate::Outcome::BelowThreshold:
        return RateOutcome::BelowThreshold;
    case GoodsLineRules::LiquorRate::Outcome::NoBand:
        showInformation(GoodsLineRules::noLiquorRateText());
        outcome = RateOutcome::NoBand;
        break;
    }
    if (Sender)
        moveFocusOn(Button2, 1);
    return outcome;
}

void TKstlGoodsFrame::Button3Click(QObject *Sender)
{
    if (taxExcluded())
        return;
    UnitNEdit->setAsInt64(GoodsLineRules::unitPriceWithoutLiquorTax(
        UnitNEdit->AsInt64(), lqTaxRateNEdit->AsInt64(), lqCapacityNEdit->AsInt64()));
    recomputePrice();
    noteChanges();
    setTaxExcluded(true);
    if (Sender)
        moveFocusOn(Button3, 1);
}

void TKstlGoodsFrame::lqCodeEditKeyPress(QObject *Sender)
{
    QString name;
    try {
        if (m_hooks.lqCodeNameLookup && !lqCodeEdit->text().isEmpty())
            name = m_hooks.lqCodeNameLookup(lqCodeEdit->text());
    } catch (const AppError &error) {
        if (!Sender)
            throw;
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        return;
    }
    if (!name.isEmpty()) {
        lqCodeNameEdit->setText(name);
        if (Sender)
            moveFocusOn(lqCodeEdit, 2);
        return;
    }
    lqCodeEdit->clear();
    lqCodeNameEdit->clear();
    WarningBeep();
}

void TKstlGoodsFrame::lqCodeButtonClick()
{
    if (!m_hooks.pickLqCode)
        return;
    const auto [code, name] = m_hooks.pickLqCode();
    lqCodeEdit->setText(code);
    lqCodeNameEdit->setText(name);
    if (!code.isEmpty())
        moveFocusOn(lqCodeEdit, 2);
}

void TKstlGoodsFrame::TaxPriceButtonClick()
{
    if (!m_hooks.taxPrice)
        return;
    const QPoint anchor = UnitNEdit->mapToGlobal(QPoint(0, UnitNEdit->height()));
    const auto price = m_hooks.taxPrice(reduced2RB->isChecked() ? 1 : 0, anchor);
    if (price)
        UnitNEdit->setAsInt64(*price);
    UnitNEdit->setFocus(Qt::OtherFocusReason);
    recomputePrice();
}

void TKstlGoodsFrame::DelSpeedButtonClick()
{
    if (m_hooks.delStock)
        m_hooks.delStock(number());
    if (m_hooks.sumButtonClick)
        m_hooks.sumButtonClick();
}

void TKstlGoodsFrame::FillFromGoods(const GoodsRecord &goods)
{
    janCodeEdit->setText(goods.janCode);
    const QString name
        = goods.goodsCode.isEmpty() ? goods.goodsName : goods.goodsCode + QLatin1Char(' ') + goods.goodsName;
    goodsNameEdit->setText(name.left(50));
    goodsType1RB->setAutoExclusive(false);
    goodsType2RB->setAutoExclusive(false);
    goodsType1RB->setChecked(goods.taxfreeGoodsType == QLatin1String("1"));
    goodsType2RB->setChecked(goods.taxfreeGoodsType == QLatin1String("2"));
    goodsType1RB->setAutoExclusive(true);
    goodsType2RB->setAutoExclusive(true);
    UnitNEdit->setAsInt64(goods.price2.value_or(0));
    noteChanges();
    if (goods.tax1 == QLatin1String("0"))
        reduced1RB->setChecked(true);
    else if (goods.tax1 == QLatin1String("1"))
        reduced2RB->setChecked(true);
    unitComboBox->setCurrentText(GoodsUnitNameOrDefault(goods.goodsUnitName).left(5));
    // The liquor part asks for a price without liquor tax, which a shop without it cannot make: the
    // line could never be confirmed.
    const bool liquorApplied = goods.carriesLiquorTax() && liquorPartVisible();
    lqCheckBox->setChecked(liquorApplied);
    if (goods.carriesLiquorTax() && !liquorApplied && m_hooks.liquorPartNotApplied)
        m_hooks.liquorPartNotApplied();
    if (liquorApplied) {
        lqCodeEdit->setText(goods.taxfreeLqCode);
        lqCodeEditKeyPress(nullptr);
        lqAlcoholNEdit->setValue(goods.taxfreeLqAlcohol.value_or(0));
        bool rateKnown = true;
        if (goods.lqTaxRateToCompute()) {
            const RateOutcome outcome = Button2Click(nullptr);
            rateKnown = outcome == RateOutcome::Computed;
            // No band has told the clerk already; the other failures would pass unnoticed.
            if (outcome == RateOutcome::BelowThreshold || outcome == RateOutcome::Failed)
                showInformation(GoodsLineRules::noLiquorRateText());
        } else {
            lqTaxRateNEdit->setAsInt64(goods.taxfreeLqTaxRate.value_or(0));
        }
        lqCapacityNEdit->setAsInt64(goods.taxfreeLqCapacity.value_or(0));
        noteChanges();
        setTaxExcluded(false);
        // A line is never offered as without liquor tax on a rate that could not be computed.
        if (rateKnown) {
            if (goods.lqPriceToCompute()) {
                Button3Click(nullptr);
            } else {
                UnitNEdit->setAsInt64(goods.taxfreeLqPrice.value_or(0));
                noteChanges();
                if (goods.taxfreeLqPrice.value_or(0) != 0)
                    setTaxExcluded(true);
            }
        }
    }
    recomputePrice();
    convertTexts();
}
