/*
 * Puts messages to the user in a modal box and gives back the button chosen. The short call works
 * out a default button and passes on to AppMessageDlgDef, which completes an AppMessage with its
 * caption and hands it to the answerer if one is set, else to showDialog. The answerer, caption
 * prefix, custom word and main window are state shared by the whole program, kept without locks;
 * as widgets are involved, calls belong on the GUI thread.
 */
#include "shared/AppMessageDlg.h"

#include "shared/WindowFrame.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <map>

namespace {

constexpr int kMessageFontPointSize = 12;

// The shared settings are function-local statics reached by reference: each is built at first use,
// and the setters below assign through the same reference that the readers use.
MessageAnswerer &answerer()
{
    static MessageAnswerer current;
    return current;
}

QString &captionPrefix()
{
    static QString prefix = QStringLiteral("Kestrel - ");
    return prefix;
}

QString &customWord()
{
    static QString word;
    return word;
}

QPointer<QWidget> &mainWindow()
{
    // A QPointer turns null when the window is destroyed, so a main window that has gone is passed
    // over and never dereferenced.
    static QPointer<QWidget> window;
    return window;
}

// Left to right in this order, as the buttons are listed.
constexpr MsgButton kButtonOrder[] = { MsgButton::Yes, MsgButton::No, MsgButton::OK, MsgButton::Cancel,
    MsgButton::Abort, MsgButton::Retry, MsgButton::Ignore, MsgButton::All, MsgButton::NoToAll,
    MsgButton::YesToAll, MsgButton::Help, MsgButton::Close };

// The role tells QMessageBox what kind of answer a button is, which it uses when it lays out the
// row. OK, Retry, Ignore and All fall to the default and count as accepting.
QMessageBox::ButtonRole roleOf(MsgButton button)
{
    switch (button) {
    case MsgButton::Yes:
    case MsgButton::YesToAll:
        return QMessageBox::YesRole;
    case MsgButton::No:
    case MsgButton::NoToAll:
        return QMessageBox::NoRole;
    case MsgButton::Cancel:
    case MsgButton::Abort:
    case MsgButton::Close:
        return QMessageBox::RejectRole;
    case MsgButton::Help:
        return QMessageBox::HelpRole;
    default:
        return QMessageBox::AcceptRole;
    }
}

QMessageBox::Icon iconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Error:
        return QMessageBox::Critical;
    case MsgKind::Information:
        return QMessageBox::Information;
    case MsgKind::Confirmation:
        return QMessageBox::Question;
    // A custom message leaves the switch and is shown without an icon.
    case MsgKind::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// Picks the button that Escape and the title bar's close stand for, the least committing one
// first: Yes with No gives No, and OK alone gives OK. None means that the set holds no such
// button, and showDialog then sets no escape button itself.
MsgButton escapeButton(MsgButtons buttons)
{
    for (MsgButton b : { MsgButton::Cancel, MsgButton::No, MsgButton::OK })
        if (buttons.testFlag(b))
            return b;
    return MsgButton::None;
}

// Tells whether a box may be centred over this window and stay above it. A hidden or minimised
// window would give the box no visible place, and null is accepted as "no".
bool canOwnMessages(const QWidget *window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return false;
    // The splash releases itself once another window is active; a popup closes at any click.
    const Qt::WindowType type = window->windowType();
    return type != Qt::SplashScreen && type != Qt::Popup && type != Qt::ToolTip;
}

MsgButton showDialog(const AppMessage &message)
{
    // Looked up for each message, since the active window changes; null leaves the box without a
    // parent.
    QWidget *parent = MessageDialogOwner();
    QMessageBox box(parent);
    UseDialogFrame(box);
    QFont font = QApplication::font();
    font.setPointSize(kMessageFontPointSize);
    box.setFont(font);
    box.setIcon(iconOf(message.kind));
    box.setWindowTitle(message.caption);
    // Texts may carry database or server messages: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    QString text = message.text;
    // Callers join lines with CR LF; the label gets plain line feeds.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    box.setText(text);

    // Links the button objects of the box back to their MsgButton values, because custom buttons
    // have no standard result code to read from exec.
    std::map<QAbstractButton *, MsgButton> results;
    for (MsgButton b : kButtonOrder) {
        // Walking the fixed order instead of the flags means that the caller's way of combining
        // them has no influence.
        if (!message.buttons.testFlag(b))
            continue;
        QPushButton *button = box.addButton(MessageButtonText(b), roleOf(b));
        results[button] = b;
        if (b == message.defaultButton)
            box.setDefaultButton(button);
        if (b == escapeButton(message.buttons))
            box.setEscapeButton(button);
    }
    // A short text would make the box narrower than its caption, which the title bar then cuts off.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        // Measured with the application's font, as the box's own larger font applies to its
        // contents and not to the title bar.
        const int captionWidth = QFontMetrics(QApplication::font()).horizontalAdvance(message.caption);
        constexpr int kTitleBarButtons = 120; // close button, icon and margins of a usual title bar
        // An empty row of height 0 across all columns, which just forces a minimum width: a
        // caption of 200 pixels makes the contents at least 320 wide.
        grid->addItem(
            new QSpacerItem(captionWidth + kTitleBarButtons, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    const auto found = results.find(box.clickedButton());
    // No entry is found when the box ended without one of the buttons added above. The caller
    // still gets an answer it can act on, Cancel at the last, never None.
    if (found == results.end()) {
        const MsgButton escape = escapeButton(message.buttons);
        return escape == MsgButton::None ? MsgButton::Cancel : escape;
    }
    return found->second;
}

} // namespace

// OK with Cancel gives OK, Yes with No gives Yes. A set such as Close alone gives None, which
// matches no button in showDialog, so no default is set there.
MsgButton DefaultMessageButton(MsgButtons buttons)
{
    for (MsgButton b : { MsgButton::OK, MsgButton::Yes, MsgButton::Retry })
        if (buttons.testFlag(b))
            return b;
    return MsgButton::None;
}

QString MessageKindWord(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QStringLiteral("警告");
    case MsgKind::Error:
        return QStringLiteral("エラー");
    case MsgKind::Information:
        return QStringLiteral("情報");
    case MsgKind::Confirmation:
        return QStringLiteral("確認");
    case MsgKind::Custom:
        break;
    }
    // Read at the time of the message, so a word or application name set later still takes effect.
    return customWord().isEmpty() ? QCoreApplication::applicationName() : customWord();
}

// The letter after "&" is the button's keyboard shortcut. The answers for all items use O and L,
// which leaves N and Y to the plain No and Yes shown beside them.
QString MessageButtonText(MsgButton button)
{
    switch (button) {
    case MsgButton::Yes:
        return QStringLiteral("はい(&Y)");
    case MsgButton::No:
        return QStringLiteral("いいえ(&N)");
    case MsgButton::OK:
        return QStringLiteral("OK");
    case MsgButton::Cancel:
        return QStringLiteral("キャンセル");
    case MsgButton::Abort:
        return QStringLiteral("中止(&A)");
    case MsgButton::Retry:
        return QStringLiteral("再試行(&R)");
    case MsgButton::Ignore:
        return QStringLiteral("無視(&I)");
    case MsgButton::All:
        return QStringLiteral("すべて(&A)");
    case MsgButton::NoToAll:
        return QStringLiteral("すべていいえ(&O)");
    case MsgButton::YesToAll:
        return QStringLiteral("すべてはい(&L)");
    case MsgButton::Help:
        return QStringLiteral("ヘルプ(&H)");
    case MsgButton::Close:
        return QStringLiteral("閉じる(&C)");
    case MsgButton::None:
        break;
    }
    return {};
}

void SetMessageCaptionPrefix(const QString &prefix)
{
    captionPrefix() = prefix;
}

void SetCustomMessageWord(const QString &word)
{
    customWord() = word;
}

QString MessageCaptionPrefix()
{
    return captionPrefix();
}

void SetMessageDialogMainWindow(QWidget *window)
{
    mainWindow() = window;
}

QWidget *MessageDialogMainWindow()
{
    return mainWindow().data();
}

// The modal window comes first because it blocks the others: a box owned by a window beneath it
// could end up behind it. A candidate that cannot own messages is skipped and the next one tried.
QWidget *MessageDialogOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget(); canOwnMessages(modal))
        return modal;
    if (QWidget *active = QApplication::activeWindow(); canOwnMessages(active))
        return active;
    if (QWidget *main = mainWindow().data(); canOwnMessages(main))
        return main;
    return nullptr;
}

// The replaced answerer is moved out before the new one goes in, so the caller can hand it back
// later and restore the former state.
MessageAnswerer SetMessageAnswerer(MessageAnswerer next)
{
    MessageAnswerer previous = std::move(answerer());
    answerer() = std::move(next);
    return previous;
}

MsgButton AppMessageDlgDef(const QString &text, MsgKind kind, MsgButtons buttons, MsgButton defaultButton)
{
    AppMessage message;
    message.text = text;
    message.kind = kind;
    message.buttons = buttons;
    message.defaultButton = defaultButton;
    // Completed before the answerer is asked, so it sees the same caption and default button as
    // the dialog would.
    message.caption = captionPrefix() + MessageKindWord(kind);
    if (answerer())
        return answerer()(message);
    return showDialog(message);
}

MsgButton AppMessageDlg(const QString &text, MsgKind kind, MsgButtons buttons)
{
    return AppMessageDlgDef(text, kind, buttons, DefaultMessageButton(buttons));
}
