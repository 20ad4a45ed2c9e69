#include "goods_editor/PantrixApplication.h"

#include "goods_editor/PantrixDatabase.h"
#include "goods_editor/PantrixForms.h"
#include "goods_editor/PantrixSettings.h"
#include "goods_editor/TPtrxMainForm.h"
#include "shared/AppError.h"
#include "shared/AppIcons.h"
#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"
#include "shared/QtTranslation.h"
#include "shared/SingleInstanceGuard.h"
#include "shared/SqlHelpers.h"
#include "shared/TerminationSignals.h"
#include "shared/Theme.h"
#include "shared/WindowFrame.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

namespace {

const QString kApplicationTitle = QStringLiteral("Pantrix for Kestrel");
const QString kGuardName = QStringLiteral("deVudu-Pantrix");
const QString kUiFontFamily = QStringLiteral("Noto Sans CJK JP");

} // namespace

bool StartAsFirstPantrix(SingleInstanceGuard &guard, int timeoutMs)
{
    if (guard.start() == SingleInstanceGuard::Role::First)
        return true;
    if (guard.askFirstInstanceToShow(timeoutMs) == SingleInstanceGuard::HandOver::Shown)
        return false;
    // The other one may have ended while we asked: then this one runs.
    return guard.start() == SingleInstanceGuard::Role::First;
}

void SetPantrixMessageCaptions()
{
    SetMessageCaptionPrefix(kApplicationTitle + QStringLiteral(" - "));
    // The prefix already names the program, so a plain message is named as one, not as the program.
    SetCustomMessageWord(QStringLiteral("メッセージ"));
}

int RunPantrix(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(kApplicationTitle);
    app.setWindowIcon(PantrixIcon());
    SetPantrixMessageCaptions();
    SetLayoutProfile(PantrixLayoutProfile());

    SingleInstanceGuard guard(kGuardName);
    // A termination signal before the main window runs ends the program at once (nothing has been
    // entered, a damaged settings file stays as it is); later it closes the window without questions.
    TerminationSignals termination;
    TPtrxMainForm *running = nullptr;
    bool ending = false;
    termination.install();
    QObject::connect(&termination, &TerminationSignals::received, &app, [&] {
        if (ending) {
            RejectOpenDialogs();
        } else if (running) {
            running->closeWithoutQuestions();
        } else {
            CloseThreadConnections();
            guard.release();
            EndProcessWithoutClose();
        }
    });
    if (!StartAsFirstPantrix(guard))
        return 0;

    LoadQtJapaneseTranslation(app);
    QFont font = QApplication::font();
    font.setFamily(kUiFontFamily);
    QApplication::setFont(font);
    ApplyThemeForSystemMode(kDarkStyleWin11, kLightStyle);
    WindowPlacementGuard::install();

    int exitCode = 0;
    try {
        PantrixSettings settings;
        PantrixDatabase database;
        PantrixForms forms(settings, database);
        TPtrxMainForm *mainForm = forms.PtrxMainForm();
        QObject::connect(
            &guard, &SingleInstanceGuard::showRequested, mainForm, [mainForm] { mainForm->BringForward(); });
        QTimer::singleShot(0, mainForm, [mainForm, &running] {
            running = mainForm;
            mainForm->show();
            mainForm->activateWindow();
        });
        exitCode = app.exec();
        running = nullptr;
        ending = true;
    } catch (const AppError &error) {
        ending = running != nullptr;
        running = nullptr;
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        exitCode = 1;
    }
    return exitCode;
}
