/*
 * Creates the line's controls, arranges them in rows and connects them to the handlers. The order
 * matters: buildControls sets the font, builds the article panel and then the liquor panel, and
 * wires everything last, because wireControls uses the pointers the builders have filled. Widths
 * are measured from the font and the widest expected text, with a few pixels added. The widgets
 * have Qt parents that delete them, so the frame's members are plain pointers.
 */
#include "sales_desk/TKstlGoodsFrame.h"

#include "sales_desk/GoodsLineColours.h"
#include "shared/TNumberEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

// The goods line's controls, their rows and their wiring.

namespace {

constexpr int kRowSpacing = 2;
// Also part of the indent in buildLiquorAmountRow, which keeps the second liquor row aligned when
// this changes.
constexpr int kControlSpacing = 4;

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A fixed width keeps captions whole; spare room goes to the stretches and to the name fields.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return label;
}

// A field just wide enough for `widest`, its largest value as shown, and its frame.
void fitFieldTo(QLineEdit *edit, const QString &widest)
{
    // Measured with the field's current font, so the font has to be final by now. Text longer than
    // `widest` scrolls inside the field and does not push its neighbours.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(widest) + 14);
}

// A button that may give way down to what its caption needs, below the style's wider default.
void fitButtonTo(QPushButton *button)
{
    // An explicit minimum width overrides the style's size hint, which the Minimum policy would
    // otherwise treat as the smallest width.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 16);
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

// `figure` is the number of decimal places: 1 for alcohol, 0 for the other fields. `widest` is the
// text as displayed, commas and sign included, so a range of -9999 to 9999 is passed with
// "-9,999".
TNumberEdit *numberField(const char *name, QWidget *parent, long double min, long double max, int figure,
    long double value, const QString &widest)
{
    auto *edit = new TNumberEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setComma(true);
    edit->setFigure(figure);
    // A minus sign is accepted when the range goes below zero: the quantity from -9999 takes one,
    // the tax rate from 1 does not.
    edit->setValidMinus(min < 0);
    // The range is in place before the limit is switched on and the start value is set, so that
    // value meets the final bounds.
    edit->setMin(min);
    edit->setMax(max);
    edit->setLimit(true);
    edit->setValue(value);
    fitFieldTo(edit, widest);
    return edit;
}

} // namespace

void TKstlGoodsFrame::buildControls()
{
    QFont small = font();
    small.setPixelSize(13);
    // Set before any child is created. Children inherit this font and their widths are measured
    // with it, so changing it later would leave the fixed widths wrong.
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

    // The goods panel is added first and so stands above the liquor panel.
    buildGoodsPanel(base, small);
    buildLiquorPanel(base, small);
    wireControls();
}

void TKstlGoodsFrame::buildGoodsPanel(QVBoxLayout *base, const QFont &small)
{
    goodsPanel = new QFrame(basePanel);
    goodsPanel->setObjectName(QStringLiteral("goodsPanel"));
    base->addWidget(goodsPanel);
    // Three rows laid out from their content, so that no control is pressed onto its neighbour at
    // any width the main window allows: the name has a row of its own for the long names a JAN
    // lookup brings.
    auto *rows = new QVBoxLayout(goodsPanel);
    rows->setContentsMargins(4, 3, 4, 3);
    rows->setSpacing(kRowSpacing);
    // Created without a parent; addLayout below hands each row to `rows`, in top-to-bottom order.
    auto *rowA = new QHBoxLayout;
    auto *rowB = new QHBoxLayout;
    auto *rowC = new QHBoxLayout;
    for (QHBoxLayout *row : { rowA, rowB, rowC }) {
        row->setSpacing(kControlSpacing);
        rows->addLayout(row);
    }

    buildNameRow(rowA, small);
    buildTypeRow(rowB, small);
    buildPriceRow(rowC, small);
}

void TKstlGoodsFrame::buildNameRow(QHBoxLayout *row, const QFont &small)
{
    CountLabel = new QLabel(QStringLiteral("1"), goodsPanel);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    CountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = small;
    bold.setBold(true);
    CountLabel->setFont(bold);
    // Room for three bold digits, so the row does not shift when the number goes from 9 to 10 or
    // from 99 to 100.
    CountLabel->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("999")) + 4);
    row->addWidget(CountLabel);
    NLabel = new QLabel(goodsPanel);
    NLabel->setObjectName(QStringLiteral("NLabel"));
    // Keeps room for "Change", so a state text up to that width appears without moving the JAN
    // field.
    NLabel->setMinimumWidth(QFontMetrics(small).horizontalAdvance(QStringLiteral("Change")) + 6);
    row->addWidget(NLabel);

    row->addWidget(caption(QStringLiteral("JAN◇"), goodsPanel));
    janCodeEdit = new QLineEdit(goodsPanel);
    janCodeEdit->setObjectName(QStringLiteral("janCodeEdit"));
    janCodeEdit->setMaxLength(13);
    janCodeEdit->setPlaceholderText(QStringLiteral("JAN"));
    // Allows digits and also an empty field. The length is capped by the maximum of 13, and a
    // shorter code can still be typed; its check digit is tested on Enter.
    janCodeEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), janCodeEdit));
    // Without the input method, digits go straight into the field and need no conversion step,
    // whatever Japanese input mode was on before.
    janCodeEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    janCodeEdit->setInputMethodHints(Qt::ImhDigitsOnly);
    fitFieldTo(janCodeEdit, QStringLiteral("9999999999999"));
    row->addWidget(janCodeEdit);

    row->addWidget(caption(QStringLiteral("品名※"), goodsPanel));
    goodsNameEdit = new QLineEdit(goodsPanel);
    goodsNameEdit->setObjectName(QStringLiteral("goodsNameEdit"));
    // FillFromGoods cuts a looked-up name at the same 50 characters; change both together.
    goodsNameEdit->setMaxLength(50);
    goodsNameEdit->setPlaceholderText(QStringLiteral("品名"));
    goodsNameEdit->setToolTip(QStringLiteral("半角カナは送信できないため自動的に全角カナへ変換されます。"));
    // Twenty full-width characters stay visible at the narrowest. The stretch factor below gives
    // the field the rest of the row for names of up to 50.
    goodsNameEdit->setMinimumWidth(QFontMetrics(small).horizontalAdvance(QString(20, QChar(0x54C1))));
    row->addWidget(goodsNameEdit, 1);
}

void TKstlGoodsFrame::buildTypeRow(QHBoxLayout *row, const QFont &small)
{
    row->addWidget(caption(QStringLiteral("物品区分※"), goodsPanel));
    // Radio buttons exclude each other among siblings of one parent. Panel2 and Panel3 keep kind
    // and rate apart; with all four buttons in goodsPanel, choosing a rate would clear the kind.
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
    // A click on the question mark leaves the focus where it is, so reading the explanation does
    // not end the entry in the current field.
    QSpeedButton1->setFocusPolicy(Qt::NoFocus);
    QSpeedButton1->setAutoRaise(true);
    p2->addWidget(goodsType1RB);
    p2->addWidget(goodsType2RB);
    p2->addWidget(QSpeedButton1);
    row->addWidget(Panel2);

    row->addWidget(caption(QStringLiteral("軽減税率※"), goodsPanel));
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
    row->addWidget(Panel3);
    row->addStretch(1);

    row->addWidget(caption(QStringLiteral("数量※"), goodsPanel));
    // Starts at 1, with negative quantities allowed for returns and cancellations.
    numberNEdit = numberField("numberNEdit", goodsPanel, -9999, 9999, 0, 1, QStringLiteral("-9,999"));
    numberNEdit->setZeroVisible(false);
    numberNEdit->setToolTip(QStringLiteral("返品・取消はマイナス入力"));
    row->addWidget(numberNEdit);
    unitComboBox = new QComboBox(goodsPanel);
    unitComboBox->setObjectName(QStringLiteral("unitComboBox"));
    // Must come before the length limit, because lineEdit() is null while the box is not editable.
    // The clerk may type a unit that is not listed, and NoInsert keeps it out of the list.
    unitComboBox->setEditable(true);
    unitComboBox->addItems({ QStringLiteral("個"), QStringLiteral("本"), QStringLiteral("通"),
        QStringLiteral("箱"), QStringLiteral("kg"), QStringLiteral("g") });
    unitComboBox->lineEdit()->setMaxLength(5);
    unitComboBox->setInsertPolicy(QComboBox::NoInsert);
    unitComboBox->setCurrentText(QStringLiteral("個"));
    // Room for five characters beside the arrow.
    unitComboBox->setMinimumWidth(QFontMetrics(small).horizontalAdvance(QString(5, QChar(0x7BB1))) + 32);
    row->addWidget(unitComboBox);
}

void TKstlGoodsFrame::buildPriceRow(QHBoxLayout *row, const QFont &small)
{
    row->addWidget(caption(QStringLiteral("単価(税抜)"), goodsPanel));
    // The range is symmetric, so a negative unit price can be entered as well.
    UnitNEdit
        = numberField("UnitNEdit", goodsPanel, -999999999, 999999999, 0, 0, QStringLiteral("-999,999,999"));
    UnitNEdit->setZeroVisible(false);
    UnitNEdit->setToolTip(QStringLiteral("\"F2\"キー：税込入力"));
    row->addWidget(UnitNEdit);
    TaxPriceButton = new QPushButton(QStringLiteral("税込入力"), goodsPanel);
    TaxPriceButton->setObjectName(QStringLiteral("TaxPriceButton"));
    // The button takes no focus itself; TaxPriceButtonClick puts it into the unit price
    // afterwards. F2 in that field does the same from the keyboard.
    TaxPriceButton->setFocusPolicy(Qt::NoFocus);
    fitButtonTo(TaxPriceButton);
    row->addWidget(TaxPriceButton);
    lqUnitLabel = new QLabel(goodsPanel);
    lqUnitLabel->setObjectName(QStringLiteral("lqUnitLabel"));
    // Reserves the width of the mark, so the total beside it does not move when the mark appears
    // or goes.
    lqUnitLabel->setMinimumWidth(QFontMetrics(small).horizontalAdvance(QStringLiteral("酒税抜")) + 2);
    QPalette red = lqUnitLabel->palette();
    red.setColor(QPalette::WindowText, GoodsLineColours::kStateRed);
    lqUnitLabel->setPalette(red);
    row->addWidget(lqUnitLabel);

    row->addWidget(caption(QStringLiteral("計※（販売価額）"), goodsPanel));
    // Not limited: a product beyond the record's range is shown as it is and refused by "SET".
    priceNEdit = numberField(
        "priceNEdit", goodsPanel, -999999999, 999999999, 0, 0, QStringLiteral("-9,999,999,999"));
    // Undoes the limit that numberField switched on. A total of 20 × 99,999,999 = 1,999,999,980
    // lies beyond the bounds of 999,999,999, and the field is wide enough for its ten digits.
    priceNEdit->setLimit(false);
    // The total is a computed value, so it takes neither typing nor the focus.
    priceNEdit->setReadOnly(true);
    priceNEdit->setFocusPolicy(Qt::NoFocus);
    row->addWidget(priceNEdit);
    row->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("SET"), goodsPanel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumWidth(64);
    row->addWidget(Button1);
    DelSpeedButton = new QToolButton(goodsPanel);
    DelSpeedButton->setObjectName(QStringLiteral("DelSpeedButton"));
    DelSpeedButton->setText(QStringLiteral("✕"));
    DelSpeedButton->setToolTip(QStringLiteral("この行を削除します"));
    DelSpeedButton->setFocusPolicy(Qt::NoFocus);
    // A red cross drawn as its icon: the button's palette follows the theme, and a disabled
    // button (a looked-at record's line) shows it greyed.
    QPixmap cross(16, 16);
    // A new pixmap has undefined content, so it is cleared before the lines are drawn.
    cross.fill(Qt::transparent);
    {
        // The inner block destroys the painter, which ends the drawing before the pixmap is made
        // into an icon.
        QPainter painter(&cross);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(GoodsLineColours::kStateRed, 2));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    // A tool button shows its icon alone by default, so the cross replaces the text set above on
    // screen.
    DelSpeedButton->setIcon(QIcon(cross));
    row->addWidget(DelSpeedButton);
}

void TKstlGoodsFrame::buildLiquorPanel(QVBoxLayout *base, const QFont &small)
{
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
    // Stacks the check box on a strip three pixels high. enterControl shows the strip and
    // leaveControl hides it, which marks the focus under the box.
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
    strip.setColor(QPalette::Window, GoodsLineColours::kFocusedField);
    lqCheckHighLightPanel->setPalette(strip);
    lqCheckHighLightPanel->setAutoFillBackground(true);
    // Keeps its place while hidden, so the check box does not jump when it takes the focus.
    QSizePolicy keepPlace = lqCheckHighLightPanel->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    lqCheckHighLightPanel->setSizePolicy(keepPlace);
    lqCheckHighLightPanel->setVisible(false);
    checkColumn->addWidget(lqCheckHighLightPanel);
    lq->addLayout(checkColumn);

    // The check box must exist before these calls, because the second row takes its indent from
    // the box's width.
    buildLiquorCodeRow(lq, small);
    buildLiquorAmountRow(lq2);
}

void TKstlGoodsFrame::buildLiquorCodeRow(QHBoxLayout *row, const QFont &small)
{
    row->addWidget(caption(QStringLiteral("品目分類◇"), lqPanel));
    lqCodeEdit = new QLineEdit(lqPanel);
    lqCodeEdit->setObjectName(QStringLiteral("lqCodeEdit"));
    lqCodeEdit->setMaxLength(13);
    lqCodeEdit->setPlaceholderText(QStringLiteral("e.g. 000"));
    lqCodeEdit->setToolTip(QStringLiteral("\"F2\"キー：品目分類　選択"));
    lqCodeEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), lqCodeEdit));
    // Sized for the placeholder, although up to 13 digits are accepted; a longer code scrolls.
    fitFieldTo(lqCodeEdit, QStringLiteral("e.g. 000"));
    row->addWidget(lqCodeEdit);
    lqCodeButton = new QToolButton(lqPanel);
    lqCodeButton->setObjectName(QStringLiteral("lqCodeButton"));
    lqCodeButton->setText(QStringLiteral("☰"));
    // Takes the focus by click as well as by Tab, so clicking it sends the code field through
    // leaveControl. Enter and F2 on the button both open the picker.
    lqCodeButton->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(lqCodeButton);
    lqCodeNameEdit = new QLineEdit(lqPanel);
    lqCodeNameEdit->setObjectName(QStringLiteral("lqCodeNameEdit"));
    // The name comes from the lookup or the picker and is not typed, so the field is read-only and
    // left out of the focus path.
    lqCodeNameEdit->setReadOnly(true);
    lqCodeNameEdit->setFocusPolicy(Qt::NoFocus);
    lqCodeNameEdit->setMinimumWidth(QFontMetrics(small).horizontalAdvance(QString(12, QChar(0x9152))));
    row->addWidget(lqCodeNameEdit, 1);

    row->addWidget(caption(QStringLiteral("アルコール分◇"), lqPanel));
    // The one field with a decimal place, so 12.5 can be entered.
    lqAlcoholNEdit = numberField("lqAlcoholNEdit", lqPanel, 1, 99, 1, 1, QStringLiteral("99.9"));
    lqAlcoholNEdit->setToolTip(QStringLiteral("登録時に端数は切捨てされます。"));
    row->addWidget(lqAlcoholNEdit);
    row->addWidget(caption(QStringLiteral("度"), lqPanel));
    Button2 = new QPushButton(QStringLiteral("税率算出"), lqPanel);
    Button2->setObjectName(QStringLiteral("Button2"));
    fitButtonTo(Button2);
    row->addWidget(Button2);
}

void TKstlGoodsFrame::buildLiquorAmountRow(QHBoxLayout *row)
{
    // The second row starts under the item code, right of the check box.
    row->addSpacing(lqCheckBox->sizeHint().width() + kControlSpacing);
    row->addWidget(caption(QStringLiteral("税率◇"), lqPanel));
    // Starts at its minimum of 1, the same value that ResetGoodsData puts back.
    lqTaxRateNEdit = numberField("lqTaxRateNEdit", lqPanel, 1, 9999999, 0, 1, QStringLiteral("9,999,999"));
    row->addWidget(lqTaxRateNEdit);
    row->addWidget(caption(QStringLiteral("円/kl"), lqPanel));
    row->addSpacing(8);
    row->addWidget(caption(QStringLiteral("容器容量◇"), lqPanel));
    // Capacity is in millilitres and the rate per kilolitre, which is 1,000,000 ml. By these units
    // a rate of 100,000 yen/kl comes to 72 yen on a 720 ml bottle.
    lqCapacityNEdit = numberField("lqCapacityNEdit", lqPanel, 1, 9999999, 0, 1, QStringLiteral("9,999,999"));
    row->addWidget(lqCapacityNEdit);
    row->addWidget(caption(QStringLiteral("ml"), lqPanel));
    row->addSpacing(8);
    row->addWidget(caption(QStringLiteral("本数◇"), lqPanel));
    lqNumberNEdit = numberField("lqNumberNEdit", lqPanel, -9999, 9999, 0, 1, QStringLiteral("-9,999"));
    // Starts disabled and is missing from the tab order below, so the focus passes from the
    // capacity to "単価算出".
    lqNumberNEdit->setEnabled(false);
    row->addWidget(lqNumberNEdit);
    Button3 = new QPushButton(QStringLiteral("単価算出"), lqPanel);
    Button3->setObjectName(QStringLiteral("Button3"));
    fitButtonTo(Button3);
    row->addWidget(Button3);
    row->addStretch(1);
}

void TKstlGoodsFrame::wireControls()
{
    // Serves twice: as the tab order and as the list of controls that get the event filter. A
    // control left out would lose its focus colour, its Enter key and its leave handling. "SET"
    // stands before the liquor part, so an ordinary article is confirmed without passing through
    // it, and the step counts given to moveFocusOn rely on this order.
    QWidget *order[] = { janCodeEdit, goodsNameEdit, goodsType1RB, goodsType2RB, reduced1RB, reduced2RB,
        numberNEdit, unitComboBox, UnitNEdit, Button1, lqCheckBox, lqCodeEdit, lqCodeButton, lqAlcoholNEdit,
        Button2, lqTaxRateNEdit, lqCapacityNEdit, Button3 };
    // Each call links a control to the one before it, so the chain has to be built from front to
    // back.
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
    // Separate from the focus handling, so the name's colour can follow the text while it is being
    // typed.
    connect(goodsNameEdit, &QLineEdit::textChanged, this, &TKstlGoodsFrame::refreshNameColour);
    connect(unitComboBox, &QComboBox::currentTextChanged, this, &TKstlGoodsFrame::noteChanges);
    // Switching a choice toggles two buttons, the one going off and the one coming on, so
    // noteChanges runs twice. Unlike the number fields, these also report changes made from code.
    for (QRadioButton *radio : { goodsType1RB, goodsType2RB, reduced1RB, reduced2RB })
        connect(radio, &QRadioButton::toggled, this, &TKstlGoodsFrame::noteChanges);
    connect(lqCheckBox, &QCheckBox::toggled, this, &TKstlGoodsFrame::noteChanges);

    // The button goes along as Sender, which tells the handler that a user clicked; calls from
    // code leave it nullptr.
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(Button3); });
    connect(TaxPriceButton, &QPushButton::clicked, this, &TKstlGoodsFrame::TaxPriceButtonClick);
    connect(lqCodeButton, &QToolButton::clicked, this, &TKstlGoodsFrame::lqCodeButtonClick);
    connect(DelSpeedButton, &QToolButton::clicked, this, &TKstlGoodsFrame::DelSpeedButtonClick);
    // Shows the button's own tooltip text at once, below its middle, for 10,000 ms. No text is set
    // while the row is built, and an empty one shows nothing.
    connect(QSpeedButton1, &QToolButton::clicked, this, [this] {
        QToolTip::showText(
            QSpeedButton1->mapToGlobal(QPoint(QSpeedButton1->width() / 2, QSpeedButton1->height())),
            QSpeedButton1->toolTip(), QSpeedButton1, QRect(), 10000);
    });

    for (QWidget *control : order)
        control->installEventFilter(this);
    // The two panels are filtered for mouse presses on their background; eventFilter leaves out
    // their focus events.
    goodsPanel->installEventFilter(this);
    lqPanel->installEventFilter(this);
    refreshLiquorEnabling();
    // Comes last, so a new line starts in the Input state whatever the steps above did to the
    // label.
    setStateLabel(GoodsLine::State::Input);
}
