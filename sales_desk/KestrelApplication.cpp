#include "sales_desk/KestrelApplication.h"

#include "core/EmbeddedEngineWarmUp.h"
#include "core/TerminationSignals.h"
#include "sales_desk/BackupRestoreWiring.h"
#include "sales_desk/CodeTableWiring.h"
#include "sales_desk/DatabaseWiring.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TSplashWindowForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TransmissionWiring.h"
#include "sales_desk/UpdateWiring.h"
#include "sales_desk/VisitJapanWiring.h"
#include "shared/AppError.h"
#include "shared/AppIcons.h"
#include "shared/AppMessageDlg.h"
#include "shared/QtTranslation.h"
#include "shared/SingleInstanceGuard.h"
#include "shared/WindowFrame.h"

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {

const QString kApplicationTitle = QStringLiteral("Kestrel");
const QString kUiFontFamily = QStringLiteral("Noto Sans CJK JP");
constexpr int kMainWindowHandOver = 1000;

} // namespace

bool StartAsFirstInstance(SingleInstanceGuard &guard, int timeoutMs, QWidget *splash)
{
    if (guard.start() == SingleInstanceGuard::Role::First)
        return true;
    if (guard.askFirstInstanceToShow(timeoutMs) == SingleInstanceGuard::HandOver::Shown)
        return false;
    // The other instance may have ended while we asked: then this one is the instance.
    if (guard.start() == SingleInstanceGuard::Role::First)
        return true;
    // The splash stays on top: it must not hide the message.
    if (splash)
        splash->close();
    AppMessageDlg(QStringLiteral("Kestrel は既に起動していますが、応答がありません。\r\n"
                                 "しばらく待ってから、もう一度起動してください。"),
        MsgKind::Warning, MsgButton::OK);
    return false;
}

void BringMainWindowForward(TkstlMainForm &mainForm)
{
    if (mainForm.isMinimized())
        mainForm.setWindowState((mainForm.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    mainForm.HandOverMessage(kMainWindowHandOver);
    if (mainForm.isVisible()) {
        mainForm.raise();
        mainForm.activateWindow();
    }
}

int RunKestrel(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(kApplicationTitle);
    app.setWindowIcon(KestrelIcon());
    LoadQtJapaneseTranslation(app);

    // On screen before anything else happens, also in a second start.
    QPointer<TSplashWindowForm> splash = new TSplashWindowForm;
    // Runs while the splash is painted and the windows are built; it shows nothing.
    EmbeddedEngineWarmUp warmUp(
        EmbeddedEngineWarmUp::savedConnectionSettings().value_or(DatabaseConnectionSettings {}));
    splash->showNow();

    SingleInstanceGuard guard;
    if (!StartAsFirstInstance(guard, 5000, splash.data())) {
        delete splash.data();
        return 0;
    }

    QFont font = QApplication::font();
    font.setFamily(kUiFontFamily);
    QApplication::setFont(font);
    WindowPlacementGuard::install();

    int exitCode = 0;
    try {
        // Destroyed in reverse order of creation when this block ends, after the loop.
        InstallTransmission(); // before the windows: the settings window reads the certificate's expiry
        InstallCodeTables();
        InstallDatabaseWiring();
        InstallBackupRestore();
        InstallUpdateCheck();
        InstallVisitJapanKeys();
        KestrelForms forms; // the settings window connects as it is made
        warmUp.finish();
        TkstlMainForm *mainForm = forms.kstlMainForm();
        QObject::connect(&guard, &SingleInstanceGuard::showRequested, mainForm,
            [mainForm] { BringMainWindowForward(*mainForm); });
        // After the database connect: the Firebird client's own handlers are in place by then.
        TerminationSignals termination;
        if (termination.install())
            QObject::connect(&termination, &TerminationSignals::received, mainForm,
                [mainForm] { mainForm->closeWithoutQuestions(); });
        // The loop's start shows the main window, which runs its first-show work.
        QTimer::singleShot(0, mainForm, [mainForm] {
            mainForm->show();
            mainForm->activateWindow();
        });
        exitCode = app.exec();
    } catch (const AppError &error) {
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        exitCode = 1;
    }
    delete splash.data();
    return exitCode;
}
