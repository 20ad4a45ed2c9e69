/*
 * Turns what a keyboard-wedge scanner types into one call of a reader function once Enter arrives.
 * An event filter watches both the page and the field: showing the page focuses the field, focus
 * changes recolour it, and key presses go to the Enter handling. The readers and the on-screen
 * keyboard are reached only through the functions given to the constructor, which are called
 * without a test for empty and so must be set.
 */
#include "sales_desk/ScannerField.h"

#include "sales_desk/VisitorFieldKit.h"
#include "shared/FieldMarking.h"
#include "shared/WarningSound.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

const QString ScannerField::kDemoZone = QStringLiteral("P<D<<MUSTERMANN<<ERIKA<<<<<<<<<<<<<<<<<<<<<<"
                                                       "C01X00T478D<<6408125F2702283<<<<<<<<<<<<<<<4");

namespace {

const QString kScannerHint = QStringLiteral("パスポートスキャナや2次元コードリーダーを利用する場合は、ここに"
                                            "フォーカスがある（青い）状態で読み取ってください");

} // namespace

ScannerField::ScannerField(QWidget *passportPage, Reader readZone, Reader readCode,
    std::function<void(QObject *sender, bool enabled)> keyEnabled)
    : m_page(passportPage)
    , m_readZone(std::move(readZone))
    , m_readCode(std::move(readCode))
    , m_keyEnabled(std::move(keyEnabled))
{
    // On the window's background like the fields below it, not on the page frame's.
    auto *strip = new QWidget(passportPage);
    strip->setObjectName(QStringLiteral("MRZInputStrip"));
    strip->setAutoFillBackground(true);
    MRZInputEdit = new QLineEdit(strip);
    MRZInputEdit->setObjectName(QStringLiteral("MRZInputEdit"));
    MRZInputEdit->setToolTip(kScannerHint);
    MRZInputEdit->setPlaceholderText(kScannerHint);
    // A scanner types plain ASCII: no input method in between.
    MRZInputEdit->setAttribute(Qt::WA_InputMethodEnabled, false);
    MRZInputEdit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    MarkFieldColor(*MRZInputEdit, kMoneyGreen);
    // The field's enter, exit and key handling all depend on this filter; no signal is connected
    // for them.
    MRZInputEdit->installEventFilter(this);

    Button4 = new QPushButton(QStringLiteral("デモ用パスポートスキャン"), strip);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button4->hide();
    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });

    auto *line = new QHBoxLayout(strip);
    line->setContentsMargins(9, 6, 9, 6);
    line->addWidget(MRZInputEdit, 1);
    line->addWidget(Button4);
    // Only a box layout can take the strip as its first row; with another layout the strip is
    // still the page's child, but nothing places it.
    if (auto *page = qobject_cast<QBoxLayout *>(passportPage->layout())) {
        page->setSpacing(0);
        page->insertWidget(0, strip);
    }
    // The page opens on the scanner field, also when the window first shows it.
    passportPage->installEventFilter(this);
}

void ScannerField::MRZInputEditEnter()
{
    // The on-screen keyboard's Enter is not for the scanner.
    m_keyEnabled(MRZInputEdit, false);
    MarkFieldColor(*MRZInputEdit, VisitorFieldKit::kLightBlue);
}

void ScannerField::MRZInputEditExit()
{
    MarkFieldColor(*MRZInputEdit, kMoneyGreen);
}

bool ScannerField::MRZInputEditKeyPress(QKeyEvent *event)
{
    // Every other key passes through to the field, which is how the scanned text builds up before
    // Enter.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    const QString text = MRZInputEdit->text();
    // The first character alone picks the reader, and only a capital P means a zone: a lower-case
    // p, a leading blank or an empty field goes to the code reader.
    const bool read = text.startsWith(QLatin1Char('P')) ? m_readZone(text) : m_readCode(text);
    if (read) {
        WarningBeep(SoundKind::Asterisk);
        return false; // the Enter goes on to the field
    }
    // The next scan replaces the whole text.
    MRZInputEdit->setFocus(Qt::OtherFocusReason);
    MRZInputEdit->selectAll();
    WarningBeep(SoundKind::Exclamation);
    return true;
}

void ScannerField::Button4Click()
{
    MRZInputEdit->setText(kDemoZone);
    // Goes straight to the zone reader without the Enter handling; a failed read empties the field
    // instead of selecting its text.
    if (m_readZone(kDemoZone)) {
        WarningBeep(SoundKind::Asterisk);
    } else {
        MRZInputEdit->clear();
        MRZInputEdit->setFocus(Qt::OtherFocusReason);
    }
}

void ScannerField::TabSheet1Show()
{
    MRZInputEdit->setFocus();
}

bool ScannerField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page) {
        if (event->type() == QEvent::Show)
            TabSheet1Show();
        return false;
    }
    if (watched != MRZInputEdit)
        return false;
    if (event->type() == QEvent::FocusIn)
        MRZInputEditEnter();
    else if (event->type() == QEvent::FocusOut)
        MRZInputEditExit();
    else if (event->type() == QEvent::KeyPress)
        return MRZInputEditKeyPress(static_cast<QKeyEvent *>(event));
    // Focus events must go on to the line edit, which needs them for its cursor and selection.
    return false;
}
