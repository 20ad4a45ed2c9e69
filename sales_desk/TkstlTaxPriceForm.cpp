/*
 * Takes a price with tax and has TaxPriceRule derive a unit price from it, using two rates, a
 * rounding choice and a price field with a number pad. Rates and rounding are tied to the settings
 * both ways: the controls write their changes, and settingChanged brings outside changes back.
 * Button1Click leaves the result in UnitPrice, sets m_accepted and closes the dialog. A new
 * showing clears both, so the caller has to read them before that.
 */
#include "sales_desk/TkstlTaxPriceForm.h"

#include "core/KestrelSettings.h"
#include "sales_desk/PostKeyToWindow.h"
#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"
#include "shared/TNumberEdit.h"
#include "shared/WindowFrame.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

using K = SettingKey;

// A TColor holds blue in its high byte: 16768965 is 0xFFDFC5, which read backwards gives red C5,
// green DF and blue FF.
const QColor kFocusedFieldColour(0xC5, 0xDF, 0xFF); // 16768965 as a TColor
constexpr qint64 kPriceLimit = 999999999;

QRadioButton *radio(const QString &text, const char *name)
{
    auto *button = new QRadioButton(text);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// A null settings pointer selects the shared instance. The controls must be built before they are
// filled and before the changed signal is connected, because settingChanged uses them without a
// null check.
TkstlTaxPriceForm::TkstlTaxPriceForm(KestrelSettings *settings, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings ? settings : KestrelSettings::instance())
{
    setObjectName(QStringLiteral("TkstlTaxPriceForm"));
    setWindowTitle(QStringLiteral("Kestrel　単価税込入力"));
    UseDialogFrame(*this);
    setModal(true);
    buildWindow();
    m_tax1->setAsInteger(m_settings->integer(K::Tax1));
    m_tax2->setAsInteger(m_settings->integer(K::Tax2));
    // Called once by hand to check the stored rounding button, since the connection below reports
    // later changes only.
    settingChanged(K::TaxCulc);
    connect(m_settings, &KestrelSettings::changed, this, &TkstlTaxPriceForm::settingChanged);
}

void TkstlTaxPriceForm::buildWindow()
{
    auto *layout = new QVBoxLayout(this);

    auto *reduced = new QGroupBox(QStringLiteral("軽減税率"));
    reduced->setObjectName(QStringLiteral("ReducedRadioGoup"));
    auto *reducedLayout = new QGridLayout(reduced);
    m_reducedGroup = new QButtonGroup(reduced);
    // Both fields must exist before the array below copies their pointers.
    m_tax1 = rateEdit("Tax1NEdit", K::Tax1);
    m_tax2 = rateEdit("Tax2NEdit", K::Tax2);
    const std::tuple<QString, const char *, TNumberEdit *> rates[] = {
        { QStringLiteral("標準"), "ReducedRadioButton0", m_tax1 },
        { QStringLiteral("軽減"), "ReducedRadioButton1", m_tax2 },
    };
    int row = 0;
    for (const auto &[caption, name, edit] : rates) {
        QRadioButton *button = radio(caption, name);
        // The row is also the button id, 0 for standard and 1 for reduced. rateChoice translates
        // these ids, and setRateChoice looks a button up by the number of its enum value, so the
        // order of the rows matters.
        m_reducedGroup->addButton(button, row);
        reducedLayout->addWidget(button, row, 0);
        reducedLayout->addWidget(edit, row, 1);
        reducedLayout->addWidget(new QLabel(QStringLiteral("%")), row, 2);
        ++row;
    }
    // Standard is the starting choice. showEvent does not touch it, so the last rate chosen is
    // still set when the same dialog is shown again.
    m_reducedGroup->button(0)->setChecked(true);

    auto *rounding = new QGroupBox(QStringLiteral("税率端数"));
    rounding->setObjectName(QStringLiteral("TaxCulcRadioGroup"));
    rounding->setToolTip(QStringLiteral("消費税加算時の端数処理方法"));
    auto *roundingLayout = new QVBoxLayout(rounding);
    m_roundingGroup = new QButtonGroup(rounding);
    const std::pair<QString, const char *> items[] = {
        { QStringLiteral("切捨て"), "TaxCulcRadioButton0" },
        { QStringLiteral("四捨五入"), "TaxCulcRadioButton1" },
        { QStringLiteral("切上げ"), "TaxCulcRadioButton2" },
    };
    // These ids are stored in K::TaxCulc and cast to TaxPriceRule::Rounding in Button1Click: 0 is
    // 切捨て, 1 is 四捨五入 and 2 is 切上げ. A new order would change the meaning of stored settings.
    int id = 0;
    for (const auto &[caption, name] : items) {
        QRadioButton *button = radio(caption, name);
        m_roundingGroup->addButton(button, id++);
        roundingLayout->addWidget(button);
    }
    connect(m_roundingGroup, &QButtonGroup::idToggled, this, [this](int item, bool checked) {
        // The button going off is reported too; storing its id would compete with the new choice.
        if (checked)
            m_settings->set(K::TaxCulc, item);
    });

    auto *groups = new QHBoxLayout;
    groups->addWidget(reduced);
    groups->addWidget(rounding);
    layout->addLayout(groups);
    auto *note = new QLabel(QStringLiteral("※税抜→税込へ計算時の端数処理方法です。"));
    note->setObjectName(QStringLiteral("TaxCulcNoteLabel"));
    layout->addWidget(note, 0, Qt::AlignRight);

    auto *priceRow = new QHBoxLayout;
    m_unit = new TNumberEdit;
    m_unit->setObjectName(QStringLiteral("UnitNEdit"));
    m_unit->setComma(true);
    m_unit->setFigure(0);
    m_unit->setValidMinus(true);
    m_unit->setMin(-kPriceLimit);
    m_unit->setMax(kPriceLimit);
    m_unit->setLimit(true);
    m_unit->setZeroVisible(false);
    m_unit->setMinimumWidth(160);
    // Lets eventFilter colour the field while it has the focus.
    m_unit->installEventFilter(this);
    auto *unitLabel = new QLabel(QStringLiteral("単価(税込)"));
    unitLabel->setBuddy(m_unit);
    m_button1 = new QPushButton(QStringLiteral("算出"));
    m_button1->setObjectName(QStringLiteral("Button1"));
    // Return presses this button, and the pad's Enter key depends on that because it sends a
    // Return keystroke.
    m_button1->setDefault(true);
    connect(m_button1, &QPushButton::clicked, this, &TkstlTaxPriceForm::Button1Click);
    priceRow->addWidget(unitLabel);
    priceRow->addWidget(m_unit, 1);
    priceRow->addWidget(m_button1);
    layout->addLayout(priceRow);

    auto *pad = new QWidget;
    pad->setObjectName(QStringLiteral("Culc2GridPanel"));
    auto *padLayout = new QGridLayout(pad);
    padLayout->setContentsMargins(0, 0, 0, 0);
    const QString keys[]
        = { QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
              QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
              QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("BS"), QStringLiteral("Enter") };
    QFont keyFont = font();
    keyFont.setPixelSize(18);
    int index = 0;
    for (const QString &caption : keys) {
        auto *key = new QPushButton(caption, pad);
        key->setObjectName(QStringLiteral("Culc2Key_") + caption);
        key->setFocusPolicy(Qt::NoFocus); // the keystroke goes to the control that has the focus
        // Keeps the pad keys from taking over as the button that Return presses.
        key->setAutoDefault(false);
        key->setFont(keyFont);
        key->setMinimumSize(72, 48);
        connect(key, &QPushButton::clicked, this, [this, caption] { padKeyClicked(caption); });
        // Fills rows of three from the running index: "5" has index 4 and lands in row 1, column
        // 1; "Enter" has index 11 and lands in row 3, column 2.
        padLayout->addWidget(key, index / 3, index % 3);
        ++index;
    }
    layout->addWidget(pad);
}

// The range comes from TaxPriceRule, so the field and the calculation share the same limits.
TNumberEdit *TkstlTaxPriceForm::rateEdit(const char *name, SettingKey key)
{
    auto *edit = new TNumberEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFigure(0);
    edit->setMin(TaxPriceRule::kMinRate);
    edit->setMax(TaxPriceRule::kMaxRate);
    edit->setLimit(true);
    edit->setMaxIntLength(3);
    edit->setFixedWidth(64);
    // textChanged also follows the field's own rewrites (an emptied field shows 0 on leaving).
    connect(edit, &QLineEdit::textChanged, this, [this, edit, key] {
        // The comparison ends the round trip between field and setting. Typing 8 stores 8, the
        // settings report the change, and settingChanged finds 8 in the field already and leaves
        // it alone.
        if (m_settings->integer(key) != edit->AsInteger())
            m_settings->set(key, edit->AsInteger());
    });
    return edit;
}

// Receives changes of all settings and ignores those not shown here. Controls are touched only if
// they differ, so the user's own typing is not rewritten under the cursor.
void TkstlTaxPriceForm::settingChanged(SettingKey key)
{
    switch (key) {
    case K::Tax1:
    case K::Tax2: {
        TNumberEdit *edit = key == K::Tax1 ? m_tax1 : m_tax2;
        const int value = m_settings->integer(key);
        if (edit->AsInteger() != value)
            edit->setAsInteger(value);
        return;
    }
    case K::TaxCulc:
        // button() returns null for a stored number outside 0 to 2, and the present choice then
        // stays.
        if (QAbstractButton *button = m_roundingGroup->button(m_settings->integer(key));
            button && !button->isChecked())
            button->setChecked(true);
        return;
    default:
        return;
    }
}

void TkstlTaxPriceForm::setRateChoice(TaxPriceRule::RateChoice choice)
{
    // A choice whose number matches no button id counts as no rate and falls through to the
    // clearing below.
    if (QAbstractButton *button = m_reducedGroup->button(int(choice))) {
        button->setChecked(true);
        return;
    }
    // No rate: an exclusive group cannot uncheck its last button.
    m_reducedGroup->setExclusive(false);
    for (QAbstractButton *button : m_reducedGroup->buttons())
        button->setChecked(false);
    // Must be switched back on, or later clicks could leave both rates checked.
    m_reducedGroup->setExclusive(true);
}

// checkedId is -1 after setRateChoice has cleared both buttons, and that falls to None.
TaxPriceRule::RateChoice TkstlTaxPriceForm::rateChoice() const
{
    switch (m_reducedGroup->checkedId()) {
    case 0:
        return TaxPriceRule::RateChoice::Standard;
    case 1:
        return TaxPriceRule::RateChoice::Reduced;
    default:
        return TaxPriceRule::RateChoice::None;
    }
}

void TkstlTaxPriceForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window coming back from being minimised must not lose a price that is half typed.
    if (event->spontaneous())
        return;
    // The anchor serves one showing and is then dropped. It marks the middle of the top edge: with
    // x at 600 and a width of 400, the window's left edge goes to 400, unless fitting it to the
    // screen moves it.
    if (m_anchor) {
        move(m_anchor->x() - width() / 2, m_anchor->y());
        FitWindowIntoScreen(*this);
        m_anchor.reset();
    }
    // Reset at the start, so that cancelling now cannot leave the price of an earlier showing
    // behind as a result.
    UnitPrice = 0;
    m_accepted = false;
    m_unit->setAsInt64(0);
    m_unit->setFocus(Qt::OtherFocusReason);
}

// Only watches the price field: the events are passed on to QDialog's filter and still reach the
// field.
bool TkstlTaxPriceForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_unit && event->type() == QEvent::FocusIn) {
        // Working on a copy of the field's palette leaves its other colours as they are. Setting
        // an empty QPalette on leaving drops both changes, and the field follows the theme again.
        QPalette palette = m_unit->palette();
        palette.setColor(QPalette::Base, kFocusedFieldColour);
        palette.setColor(QPalette::Text, Qt::black); // readable on light blue in the dark theme too
        m_unit->setPalette(palette);
    } else if (watched == m_unit && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only leaving the field ends its colour, not a popup or another window in between.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            m_unit->setPalette(QPalette());
    }
    return QDialog::eventFilter(watched, event);
}

// Turns a pad caption into the matching keystroke, so the field handles it just like real typing,
// with its own limits applied.
void TkstlTaxPriceForm::padKeyClicked(const QString &caption)
{
    Qt::Key key = Qt::Key_unknown;
    QString text = caption;
    if (caption == QLatin1String("BS")) {
        key = Qt::Key_Backspace;
        text = QStringLiteral("\b");
    } else if (caption == QLatin1String("Enter")) {
        key = Qt::Key_Return;
        text = QStringLiteral("\r");
    } else {
        // The digit key codes are consecutive: "7" gives Key_0 + 7, which is Key_7, with "7" as
        // its text.
        key = Qt::Key(Qt::Key_0 + caption.toInt());
    }
    // The pad keys take no focus, so this is still the control the user was in, be it the price or
    // one of the rates.
    PostKeyToWindow(focusWidget(), key, text, Qt::NoModifier);
}

void TkstlTaxPriceForm::Button1Click()
{
    // With no rounding button checked, checkedId is -1 and is raised to 0, which is 切捨て.
    const auto rounding = TaxPriceRule::Rounding(qBound(0, m_roundingGroup->checkedId(), 2));
    const TaxPriceRule rule(m_tax1->AsInteger(), m_tax2->AsInteger(), rounding);
    const std::optional<qint64> unitPrice = rule.unitPrice(m_unit->AsInt64(), rateChoice());
    // Without a result the dialog stays open, and UnitPrice and m_accepted keep their cleared
    // values while the user corrects the rate.
    if (!unitPrice) {
        AppMessageDlg(
            QStringLiteral("税率は0から100までの整数で入力してください。"), MsgKind::Warning, MsgButton::OK);
        return;
    }
    // Both are set before accept(), because that closes the dialog and the caller may read them
    // right away.
    UnitPrice = *unitPrice;
    m_accepted = true;
    accept();
}
