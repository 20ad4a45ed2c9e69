// The real Kestrel, which closes itself the way a clerk does, for the tests of the program's end.
// It answers the close's questions by their text, leaves the password prompt empty and tells on
// standard output what it was asked, so that a test can run the whole program and watch it end.
//
// KESTREL_PROBE_OPEN       windows to open before the close: "keyboard", "camera", "picker"
// KESTREL_PROBE_BACKUP     the answer to the backup question: "Yes" or "No" (default)
// KESTREL_PROBE_HOLD_MS    how long the clerk thinks before answering the backup question
// KESTREL_PROBE_SHOWN_ONLY report "shown" once the main window is up and close asking nothing more

#include "sales_desk/CloseQuestions.h"
#include "sales_desk/KestrelApplication.h"
#include "sales_desk/TkstlMainForm.h"
#include "shared/AppMessageDlg.h"
#include "shared/TBackupSplashForm.h"
#include "shared/TkstlBackupRestorePassForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

template <class Window> Window *visibleWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

TkstlMainForm *mainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<TkstlMainForm *>(widget))
            return window;
    }
    return nullptr;
}

MsgButton answer(const AppMessage &message)
{
    say(QStringLiteral("message: ") + message.text.section(QStringLiteral("\r\n"), 0, 0));
    if (visibleWindow<TBackupSplashForm>())
        say(QStringLiteral("covered: ") + message.text);
    if (message.text.startsWith(QStringLiteral("1週間以内")))
        return MsgButton::Yes;
    if (message.text.startsWith(QStringLiteral("プログラムを終了します"))) {
        if (const int hold = qEnvironmentVariableIntValue("KESTREL_PROBE_HOLD_MS"); hold > 0) {
            say(QStringLiteral("holding"));
            QEventLoop thinking;
            QTimer::singleShot(hold, &thinking, &QEventLoop::quit);
            thinking.exec();
        }
        return qEnvironmentVariable("KESTREL_PROBE_BACKUP") == QLatin1String("Yes") ? MsgButton::Yes
                                                                                    : MsgButton::No;
    }
    if (message.text == CloseQuestions::kBackupFailedQuestion)
        return MsgButton::Yes;
    return message.defaultButton != MsgButton::None ? message.defaultButton
                                                    : DefaultMessageButton(message.buttons);
}

void closeAfter(TkstlMainForm *main, int ms)
{
    QTimer::singleShot(ms, main, [main] {
        say(QStringLiteral("closing"));
        main->close();
    });
}

void arrange(TkstlMainForm *main)
{
    if (qEnvironmentVariableIsSet("KESTREL_PROBE_SHOWN_ONLY")) {
        say(QStringLiteral("shown"));
        closeAfter(main, 0);
        return;
    }
    const QStringList open
        = qEnvironmentVariable("KESTREL_PROBE_OPEN").split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Scheduled first: the camera window and the picker are modal and run until the close.
    closeAfter(main, 1000);
    if (open.contains(QStringLiteral("keyboard")))
        main->KBSpeedButtonClick();
    if (open.contains(QStringLiteral("camera")))
        QTimer::singleShot(0, main, [main] { main->Button_OCRClick(); });
    if (open.contains(QStringLiteral("picker"))) {
        QTimer::singleShot(0, main, [main] {
            if (auto *button = main->findChild<QAbstractButton *>(QStringLiteral("Button5")))
                button->click(); // the country picker
        });
    }
}

void install()
{
    SetMessageAnswerer(answer);
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [] {
        // The prompt left empty, as a clerk who sets no password does.
        if (auto *prompt = visibleWindow<TkstlBackupRestorePassForm>())
            prompt->reject();
        static bool arranged = false;
        TkstlMainForm *main = mainWindow();
        if (!arranged && main && main->isVisible()) {
            arranged = true;
            // After the first show's work has run.
            QTimer::singleShot(300, main, [main] { arrange(main); });
        }
    });
    poll->start(50);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)

int main(int argc, char *argv[])
{
    return RunKestrel(argc, argv);
}
