/*
 * Builds a grid of 40 tool buttons and turns a click into a key posted to the focused control of a
 * target window. The kind and character of a button are fixed when it is built, and keyClicked()
 * chooses the key code, text and modifier from them. This works only while the target keeps its
 * focus, so the window flags, the focus policies and event() all serve to leave the activation
 * there. Being visible and being wanted are separate states: closing clears the Tag, hiding leaves
 * it, and the hooks set by bindMainWindow() rely on that difference.
 */
#include "sales_desk/TkstlKeyBoardForm.h"

#include "core/KestrelSettings.h"
#include "sales_desk/PostKeyToWindow.h"
#include "sales_desk/TkstlMainForm.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kKeyBoardPlacement = QStringLiteral("KeyBoardForm");
const QString kLowerCaseCaption = QStringLiteral("[aA]");
const QString kUpperCaseCaption = QStringLiteral("[Aa]");
constexpr int kColumns = 10;
constexpr int kRows = 4;

} // namespace

TkstlKeyBoardForm::TkstlKeyBoardForm(KestrelSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings ? settings : KestrelSettings::instance())
{
    setObjectName(QStringLiteral("TkstlKeyBoardForm"));
    setWindowTitle(QStringLiteral("Kestrel - 簡易キーボード"));
    // A tool window with only a close button that never takes the focus from the main window.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
        | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    buildWindow();
    resize(640, 260);
    // Comes after the default resize(), so that a stored placement is not overwritten by it. On
    // failure a warning appears and the window stays usable.
    try {
        LoadFormPlacement(*this, kKeyBoardPlacement, false);
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Warning, MsgButton::OK);
    }
}

TkstlKeyBoardForm::~TkstlKeyBoardForm()
{
    // The error must be caught here, because an exception leaving a destructor ends the program.
    try {
        SaveFormPlacement(*this, kKeyBoardPlacement, -1);
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
}

void TkstlKeyBoardForm::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("KeyGridPanel"));
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    gridLayout->setSpacing(2);
    // Equal shares however the window is sized.
    for (int column = 0; column < kColumns; ++column)
        gridLayout->setColumnStretch(column, 1);
    for (int row = 0; row < kRows; ++row)
        gridLayout->setRowStretch(row, 1);

    // The captions also decide what a button does: the chain below compares them with the special
    // texts, and what remains is a digit or a letter. The case key must start as
    // kLowerCaseCaption, as that is the only caption recognised for it.
    const QString rows[kRows][kColumns] = {
        { "1", "2", "3", "4", "5", "6", "7", "8", "9", "0" },
        { "q", "w", "e", "r", "t", "y", "u", "i", "o", "p" },
        { "a", "s", "d", "f", "g", "h", "j", "k", "l", "←BS" },
        { "z", "x", "c", "v", "b", "n", "m", "space", kLowerCaseCaption, "Enter" },
    };
    QFont keyFont = font();
    keyFont.setPixelSize(18);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const QString &caption = rows[row][column];
            auto *key = new QToolButton(grid);
            key->setText(caption);
            key->setFont(keyFont);
            key->setFocusPolicy(Qt::NoFocus);
            // Ignored hints: the stretch alone sizes the cells, so they stay equal.
            key->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            key->setMinimumSize(36, 32);
            KeyKind kind = KeyKind::Letter;
            // Only the Digit and Letter kinds use this character. For "space" it is 's', which
            // keyClicked() ignores because the kind is Space.
            QChar character = caption.at(0);
            if (caption == QStringLiteral("←BS")) {
                kind = KeyKind::BackSpace;
                m_bsKey = key;
                key->setObjectName(QStringLiteral("Key_BS"));
            } else if (caption == QLatin1String("space")) {
                kind = KeyKind::Space;
                key->setObjectName(QStringLiteral("Key_space"));
            } else if (caption == QLatin1String("Enter")) {
                kind = KeyKind::Enter;
                m_enterKey = key;
                key->setObjectName(QStringLiteral("Key_Enter"));
            } else if (caption == kLowerCaseCaption) {
                kind = KeyKind::CaseKey;
                m_caseKey = key;
                key->setObjectName(QStringLiteral("SpeedButton67"));
            } else {
                kind = character.isDigit() ? KeyKind::Digit : KeyKind::Letter;
                key->setObjectName(QStringLiteral("Key_") + caption);
            }
            // kind and character are captured by value. The character stays lower case even after
            // the case key has rewritten the caption, and keyClicked() depends on that.
            connect(
                key, &QToolButton::clicked, this, [this, kind, character] { keyClicked(kind, character); });
            gridLayout->addWidget(key, row, column);
            m_keys << key;
        }
    }
    layout->addWidget(grid, 1);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(true);
    m_statusLabel = new QLabel(m_statusBar);
    m_statusBar->addWidget(m_statusLabel, 1);
    layout->addWidget(m_statusBar);
}

int TkstlKeyBoardForm::Tag() const
{
    // The setting itself is the state; no copy is kept in this class that could drift from it.
    return m_settings->flag(SettingKey::KB) ? 1 : 0;
}

void TkstlKeyBoardForm::setTag(int tag)
{
    m_settings->set(SettingKey::KB, tag == 1);
}

void TkstlKeyBoardForm::setTargetWindow(QWidget *window)
{
    // Held in a QPointer, so a destroyed target reads as null and the keys then find no control.
    m_target = window;
}

void TkstlKeyBoardForm::bindMainWindow(TkstlMainForm &mainForm)
{
    setTargetWindow(&mainForm);
    // The hooks are stored in the main window and may be called after this keyboard is gone. Each
    // lambda therefore holds a guarded pointer and tests it instead of capturing this.
    const QPointer<TkstlKeyBoardForm> self(this);
    MainShellHooks &hooks = mainForm.hooks();
    hooks.keyboardWasOn = [self] { return self && self->Tag() == 1; };
    hooks.keyboardButtonClick = [self] {
        if (self)
            self->KBSpeedButtonClick();
    };
    hooks.showKeyboard = [self] {
        if (self)
            self->showWithoutActivating();
    };
    // The explanation page only hides the keyboard: the Tag stays, so the next page brings it back.
    hooks.closeKeyboard = [self] {
        if (self)
            self->hide();
    };
    // Lets eventFilter() see the main window's hide events. Calling only setTargetWindow() directs
    // the keys but does not make the keyboard follow the window.
    mainForm.installEventFilter(this);
}

bool TkstlKeyBoardForm::eventFilter(QObject *watched, QEvent *event)
{
    // The main window hidden to the notification area takes the keyboard along, Tag unchanged, so
    // that its next show brings the keyboard back instead of toggling it off.
    if (watched == m_target && event->type() == QEvent::Hide && !event->spontaneous())
        hide();
    // The event is passed on, so the main window still handles its own hiding.
    return QWidget::eventFilter(watched, event);
}

QWidget *TkstlKeyBoardForm::targetControl() const
{
    // focusWidget() names the child that last had the focus in that window, even while the window
    // is not active. It is null if no child was ever focused.
    return m_target ? m_target->focusWidget() : nullptr;
}

void TkstlKeyBoardForm::activateTarget()
{
    if (m_target && m_target->isVisible())
        m_target->activateWindow();
}

void TkstlKeyBoardForm::KeyEnabled(QObject *Sender, bool AEnabled)
{
    // Every other key is enabled whatever AEnabled is; for the Enter key the first test is false,
    // so AEnabled alone decides.
    for (QToolButton *key : std::as_const(m_keys))
        key->setEnabled(key != m_enterKey || AEnabled);
    // Remains empty for other controls, which clears the hint left by the one focused before.
    QString hint;
    if (qobject_cast<QDateTimeEdit *>(Sender))
        hint = QStringLiteral("日付・時間は、直接選択してください。");
    else if (qobject_cast<QComboBox *>(Sender))
        hint = QStringLiteral("プルダウンメニューより、直接選択してください。");
    m_statusLabel->setText(hint);
}

QString TkstlKeyBoardForm::statusText() const
{
    return m_statusLabel->text();
}

bool TkstlKeyBoardForm::upperCase() const
{
    // The caption of the case key is the only record of the state, so changing kUpperCaseCaption
    // or that text changes how letters are typed.
    return m_caseKey->text() == kUpperCaseCaption;
}

void TkstlKeyBoardForm::keyClicked(KeyKind kind, QChar character)
{
    switch (kind) {
    case KeyKind::Letter: {
        activateTarget();
        const bool upper = upperCase();
        // Qt's letter key codes run in alphabetical order: 'c' is 2 after 'a' and gives Key_A + 2,
        // Key_C. This holds only for a lower case character from a to z. The case is carried by
        // the text and the Shift modifier.
        const auto key = Qt::Key(Qt::Key_A + (character.unicode() - u'a'));
        PostKeyToWindow(targetControl(), key, upper ? QString(character.toUpper()) : QString(character),
            upper ? Qt::ShiftModifier : Qt::NoModifier);
        return;
    }
    case KeyKind::Digit:
        // Qt::Key_0 to Qt::Key_9 are consecutive, so '7' gives Key_0 + 7, Key_7.
        PostKeyToWindow(
            targetControl(), Qt::Key(Qt::Key_0 + character.digitValue()), QString(character), Qt::NoModifier);
        return;
    case KeyKind::BackSpace:
        activateTarget();
        PostKeyToWindow(targetControl(), Qt::Key_Backspace, QStringLiteral("\b"), Qt::NoModifier);
        return;
    case KeyKind::Space:
        activateTarget();
        PostKeyToWindow(targetControl(), Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier);
        return;
    case KeyKind::Enter:
        PostKeyToWindow(targetControl(), Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
        return;
    case KeyKind::CaseKey:
        SpeedButton67Click();
        return;
    }
}

void TkstlKeyBoardForm::SpeedButton67Click()
{
    activateTarget();
    // Read once before the loop, because the caption it depends on is changed at the end.
    const bool toUpper = !upperCase();
    for (QToolButton *key : std::as_const(m_keys)) {
        // These captions are not typed text and must keep their spelling. Digits pass through the
        // conversion unchanged, and "space" becomes "SPACE" without effect on its fixed kind.
        if (key == m_caseKey || key == m_enterKey || key == m_bsKey)
            continue;
        key->setText(toUpper ? key->text().toUpper() : key->text().toLower());
    }
    m_caseKey->setText(toUpper ? kUpperCaseCaption : kLowerCaseCaption);
}

void TkstlKeyBoardForm::showWithoutActivating()
{
    // Leaves a keyboard that is already shown where it is, without raising it again.
    if (isVisible())
        return;
    show();
    raise();
}

void TkstlKeyBoardForm::KBSpeedButtonClick()
{
    if (isVisible()) {
        close();
        setTag(0);
        return;
    }
    // The control the clerk was in keeps the focus.
    const QPointer<QWidget> focused = targetControl();
    showWithoutActivating();
    setTag(1);
    // Showing a window can still move the focus on some platforms. The guarded pointer covers the
    // control being destroyed while the keyboard opened.
    if (focused && !focused->hasFocus())
        focused->setFocus(Qt::OtherFocusReason);
}

void TkstlKeyBoardForm::closeEvent(QCloseEvent *event)
{
    // Reached through close() and the close button but not through hide(), which is why hiding
    // with the main window keeps the Tag.
    setTag(0);
    QWidget::closeEvent(event);
}

bool TkstlKeyBoardForm::event(QEvent *event)
{
    // A window manager may activate a window despite its hint; the keys' target stays active.
    if (event->type() == QEvent::WindowActivate && m_target && m_target->isVisible())
        m_target->activateWindow();
    return QWidget::event(event);
}
