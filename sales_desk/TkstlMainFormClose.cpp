#include "sales_desk/TkstlMainForm.h"

#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "sales_desk/CloseQuestions.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/FirebirdEnv.h"
#include "shared/LayoutSettings.h"
#include "shared/TerminationSignals.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QTimer>

// The close: its questions, the backup asked for, the connections let go, and the close without
// questions on a termination signal.

void TkstlMainForm::closeEvent(QCloseEvent *event)
{
    if (m_closeDone || m_closing) {
        event->setAccepted(m_closeDone);
        return;
    }
    if (hidesToTray() && !m_quitFlag) {
        event->ignore();
        if (isVisible()) {
            m_beforeMinPos = pos();
            hide();
        }
        return;
    }
    m_closing = true;
    emit closingChanged(true);
    const bool closed = runClose();
    m_closing = false;
    if (!closed) {
        event->ignore();
        emit closingChanged(false);
        return;
    }
    m_closeDone = true;
    event->accept();
    emit closeFinished();
}

bool TkstlMainForm::runClose()
{
    m_threadTimer->stop();
    DBCheckConnect_Reconnect();
    m_settings->set(SettingKey::ThSendPause, true);

    const bool mainPc = m_settings->isMainPc();
    if (!askCloseAboutUnsent(mainPc)) {
        resumeAfterCancelledClose(false);
        return false;
    }
    m_threads.stopThreads();
    if (!askCloseAboutBackup(mainPc)) {
        resumeAfterCancelledClose(true);
        return false;
    }
    finishClose();
    return true;
}

bool TkstlMainForm::askCloseAboutUnsent(bool mainPc)
{
    if (m_noQuestions || !CloseQuestions::asksAboutUnsent(mainPc, UpdateInstallerStarted))
        return true;
    const auto counts = CloseQuestions::countRecent(QSqlDatabase::database(kKstlIBDb1, false), now());
    if (!counts || !CloseQuestions::confirmsQuit(*counts))
        return true;
    const MsgButton answer = AppMessageDlgDef(CloseQuestions::unsentQuestion(*counts), MsgKind::Confirmation,
        MsgButton::Yes | MsgButton::No, MsgButton::No);
    return answer == MsgButton::Yes || m_noQuestions;
}

bool TkstlMainForm::askCloseAboutBackup(bool mainPc)
{
    const bool connected = QSqlDatabase::database(kKstlIBDb1, false).isOpen();
    if (m_noQuestions || !CloseQuestions::asksAboutBackup(connected, mainPc, UpdateInstallerStarted))
        return true;
    const MsgButton answer
        = AppMessageDlg(CloseQuestions::backupQuestion(m_settings->text(SettingKey::BackupFolder)),
            MsgKind::Confirmation, MsgButton::Yes | MsgButton::No | MsgButton::Cancel);
    if (answer == MsgButton::Cancel && !m_noQuestions)
        return false;
    // A termination signal during the close asks nothing more, the backup's questions neither.
    return !(answer == MsgButton::Yes && !m_noQuestions && !runCloseBackup());
}

void TkstlMainForm::finishClose()
{
    ClearStaleErrno(); // the close often follows a signal that interrupted the event loop
    for (const QString &name : { kKstlIBDb1, kKstlIBDb2, kTilloryIBDb }) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid())
            db.close();
    }
    if (m_hooks.clearGoodsLines)
        m_hooks.clearGoodsLines();
    SaveFormPlacement(*this, QStringLiteral("MainForm"),
        m_hooks.goodsButtonPagesHeight ? m_hooks.goodsButtonPagesHeight() : 0);
    m_settings->set(SettingKey::ThSendPause, false);
}

bool TkstlMainForm::runCloseBackup()
{
    if (m_hooks.showBackupSplash)
        m_hooks.showBackupSplash();
    bool made = false;
    try {
        made = m_hooks.runBackup && m_hooks.runBackup();
    } catch (const AppError &error) {
        if (m_hooks.hideBackupSplash)
            m_hooks.hideBackupSplash();
        AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
    }
    if (m_hooks.hideBackupSplash)
        m_hooks.hideBackupSplash();
    // The clerk asked for a backup: quitting without one is a choice of its own.
    return made
        || AppMessageDlgDef(CloseQuestions::kBackupFailedQuestion, MsgKind::Confirmation,
               MsgButton::Yes | MsgButton::No, MsgButton::No)
        == MsgButton::Yes;
}

void TkstlMainForm::resumeAfterCancelledClose(bool threadsStopped)
{
    m_settings->set(SettingKey::ThSendPause, false);
    m_threadTimer->start();
    if (threadsStopped)
        m_threads.createThreads();
    // What a close before it held back, once this close has ended.
    if (m_firstPaintSeen && !m_afterFirstPaintRun)
        QTimer::singleShot(0, this, &TkstlMainForm::runAfterFirstPaint);
}

void TkstlMainForm::closeWithoutQuestions()
{
    m_quitFlag = true;
    m_noQuestions = true;
    // A question of the close under way counts as answered to quit without a backup; any other
    // dialog is left unanswered.
    RejectOpenDialogs();
    if (m_closing)
        return; // the close under way ends the program, asking nothing more
    if (!m_closeDone)
        close();
    if (m_closeDone)
        QCoreApplication::exit(0);
}

void TkstlMainForm::N13_CloseClick()
{
    m_quitFlag = true;
    TrayIcon1DblClick();
    close();
}
