#include "sales_desk/KestrelApplication.h"

#include "core/EmbeddedEngineWarmUp.h"
#include "maintenance/CodeDateLabels.h"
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
#include "shared/SessionBusWarmUp.h"
#include "shared/SingleInstanceGuard.h"
#include "shared/SqlHelpers.h"
#include "shared/StartupHeap.h"
#include "shared/TerminationSignals.h"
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
// About what the windows allocate before the main window's first picture.
constexpr std::size_t kStartupHeap = std::size_t(8) << 20;

// A termination signal before the main window runs: nothing has been entered yet, and what the
// start-up has read (a damaged settings file among it) stays as it is.
[[noreturn]] void EndStartup(EmbeddedEngineWarmUp &warmUp, SingleInstanceGuard &guard)
{
    warmUp.stop();
    CloseThreadConnections();
    guard.release();
    EndProcessWithoutClose();
}

} // namespace

bool StartAsFirstInstance(SingleInstanceGuard &guard, int timeoutMs, QWidget *splash, int closeWaitMs)
{
    if (guard.start() == SingleInstanceGuard::Role::First)
        return true;
    QString text = QStringLiteral("Kestrel は既に起動していますが、応答がありません。\r\n"
                                  "しばらく待ってから、もう一度起動してください。");
    switch (guard.askFirstInstanceToShow(timeoutMs)) {
    case SingleInstanceGuard::HandOver::Shown:
        return false;
    case SingleInstanceGuard::HandOver::Closing:
        // Its threads are stopping or gone: showing its window again would send nothing.
        if (guard.waitForFirstToEnd(closeWaitMs))
            return true;
        text = QStringLiteral("Kestrel は終了処理中です。\r\n終了してから、もう一度起動してください。");
        break;
    case SingleInstanceGuard::HandOver::NoAnswer:
        // The other instance may have ended while we asked: then this one is the instance.
        if (guard.start() == SingleInstanceGuard::Role::First)
            return true;
        break;
    }
    // The splash stays on top: it must not hide the message.
    if (splash)
        splash->close();
    AppMessageDlg(text, MsgKind::Warning, MsgButton::OK);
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
    const SessionBusWarmUp sessionBus;
    app.setApplicationName(kApplicationTitle);
    LoadQtJapaneseTranslation(app);

    // On screen before anything else happens, also in a second start.
    QPointer<TSplashWindowForm> splash = new TSplashWindowForm;
    // Runs while the splash is painted and the windows are built; it shows nothing. The statements
    // are those the connect and the main window's first show run before its first picture.
    EmbeddedEngineWarmUp warmUp(
        EmbeddedEngineWarmUp::savedConnectionSettings().value_or(DatabaseConnectionSettings {}),
        KestrelDatabase::connectStatements() + CodeDateLabels::statements());
    splash->showNow();
    app.setWindowIcon(KestrelIcon()); // every window's from here, the splash's excepted

    SingleInstanceGuard guard;
    // From here a termination signal ends the program, also while a start-up dialog is open.
    TerminationSignals termination;
    TkstlMainForm *running = nullptr; // the main window, while the loop runs it
    bool ending = false; // the loop has ended: the windows are going
    termination.install();
    QObject::connect(&termination, &TerminationSignals::received, &app, [&] {
        if (ending)
            RejectOpenDialogs();
        else if (running)
            running->closeWithoutQuestions();
        else
            EndStartup(warmUp, guard);
    });
    if (!StartAsFirstInstance(guard, 5000, splash.data())) {
        delete splash.data();
        return 0;
    }

    // The session bus is connected by now (the splash's show waited for it): without a bus its
    // library forks to look for one, which would have made the reserved pages copy-on-write.
    StartupHeap::reserve(kStartupHeap);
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
        // After the first picture the heap is trimmed as usual again, and the warm-up's detaches run
        // on its own thread (not while that picture is drawn).
        forms.kstlMainForm()->afterFirstPaint([&warmUp] {
            StartupHeap::release();
            warmUp.finish();
        });
        TkstlMainForm *mainForm = forms.kstlMainForm();
        QObject::connect(&guard, &SingleInstanceGuard::showRequested, mainForm,
            [mainForm] { BringMainWindowForward(*mainForm); });
        QObject::connect(mainForm, &TkstlMainForm::closingChanged, &guard, &SingleInstanceGuard::setClosing);
        // The customer display, the keyboard, the camera window or a picker may still be open: the
        // close ends the program all the same.
        QObject::connect(mainForm, &TkstlMainForm::closeFinished, &app, [] { QCoreApplication::exit(0); });
        // The loop's start shows the main window, which runs its first-show work.
        QTimer::singleShot(0, mainForm, [mainForm, &running] {
            running = mainForm;
            mainForm->showActive();
        });
        exitCode = app.exec();
        guard.setClosing(true);
        guard.stopListening(); // no events run from here on: a later start waits for the lock
        running = nullptr;
        ending = true;
    } catch (const AppError &error) {
        ending = running != nullptr;
        running = nullptr;
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
        exitCode = 1;
    }
    delete splash.data();
    return exitCode;
}
