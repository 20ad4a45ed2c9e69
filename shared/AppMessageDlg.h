#pragma once

#include <QFlags>
#include <QString>
#include <functional>

class QWidget;

// The kinds of message; each brings its caption word.
enum class MsgKind { Warning, Error, Information, Confirmation, Custom };

// The buttons a message can offer; the one pressed is the dialog's result.
enum class MsgButton : unsigned {
    None = 0,
    Yes = 1u << 0,
    No = 1u << 1,
    OK = 1u << 2,
    Cancel = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
    All = 1u << 7,
    NoToAll = 1u << 8,
    YesToAll = 1u << 9,
    Help = 1u << 10,
    Close = 1u << 11,
};
Q_DECLARE_FLAGS(MsgButtons, MsgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgButtons)

// One message as it is put to the user.
struct AppMessage {
    QString text;
    MsgKind kind = MsgKind::Information;
    MsgButtons buttons;
    MsgButton defaultButton = MsgButton::None; // after the rule OK, else Yes, else Retry
    QString caption; // the program's prefix ("Kestrel - ") and the kind's word
};

// Shows a modal message (font size 12, centred over the window it belongs to, see MessageDialogOwner)
// and returns the button pressed. Closing the dialog without a button gives the button that
// Escape stands for (Cancel, else No, else OK), or Cancel when there is none of these.
MsgButton AppMessageDlg(const QString &text, MsgKind kind, MsgButtons buttons);
// The same with the given default button.
MsgButton AppMessageDlgDef(const QString &text, MsgKind kind, MsgButtons buttons, MsgButton defaultButton);

// The program's part of every caption: "Kestrel - " unless the program sets its own.
void SetMessageCaptionPrefix(const QString &prefix);
QString MessageCaptionPrefix();
// The word after the prefix for the custom kind (a plain message): the application's title unless
// the program sets another, as one whose prefix already is its title does.
void SetCustomMessageWord(const QString &word);

// What a message without a given default button defaults to.
MsgButton DefaultMessageButton(MsgButtons buttons);
// "警告", "エラー", "情報", "確認", or for the custom kind the word set, else the application's title.
QString MessageKindWord(MsgKind kind);
// Japanese text of a button.
QString MessageButtonText(MsgButton button);

// The window messages are centred over; none (or a destroyed one) means the screen.
void SetMessageDialogMainWindow(QWidget *window);
QWidget *MessageDialogMainWindow();
// The window a message is shown over and stays above: the modal window on top, else the active
// window, else the main window while it is on screen; none (the screen's centre, where the start-up
// splash stands) before any of them is.
QWidget *MessageDialogOwner();

// Replaces the dialog: every message goes to the answerer, which returns the button "pressed".
// An empty answerer brings the real dialog back. Tests use ScriptedMessageAnswers for it.
using MessageAnswerer = std::function<MsgButton(const AppMessage &)>;
MessageAnswerer SetMessageAnswerer(MessageAnswerer answerer); // returns the one it replaces
