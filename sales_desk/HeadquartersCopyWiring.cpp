/*
 * Supplies the copy thread's factory and runs the rebuild of the local data from headquarters. The
 * button handler asks, reconnects, checks the mode and the shop id, and only then starts a worker
 * thread, while a nested event loop keeps the progress dialog painted. Row counts travel from the
 * worker to the dialog as queued calls, and the outcome is read once the thread has ended. Both
 * paths take the local target from the main connection and the password from the settings form, if
 * there is one.
 */
#include "sales_desk/HeadquartersCopyWiring.h"

#include "core/HeadquartersKeys.h"
#include "core/KestrelDatabase.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/WorkerThreadSupervisor.h"
#include "shared/WaitCursor.h"
#include "transmission/HeadquartersRebuild.h"
#include "transmission/TkstlDBTransTh.h"

#include "shared/AppMessageDlg.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QThread>

namespace {

const QString kAsk = QStringLiteral(
    "本部データから復旧するとローカルデータベースのデータはすべて削除されます。\r\n本当に復旧しますか？");
const QString kNoShopId
    = QStringLiteral("deVuduサーバー接続設定がされていないため、本部データを参照できません");
const QString kLocalFailed = QStringLiteral("ローカルサーバーへ接続ができませんでした。復旧を中止します。");
const QString kServerFailed = QStringLiteral("deVuduサーバーへ接続ができませんでした。復旧を中止します。");
const QString kDone = QStringLiteral("本部データから復旧完了");
const QString kFailed
    = QStringLiteral("本部データからの復旧に失敗しました。ローカルデータは変更されていません。");

// The main window's local connection: its database and account.
ConnectionTarget mainLocalTarget()
{
    // The false keeps the lookup from opening a closed connection; just its parameters are read.
    const QSqlDatabase db = QSqlDatabase::database(KestrelDatabase::kLocal1, false);
    return { db.databaseName(), db.userName(), db.password() };
}

std::unique_ptr<WorkerThread> makeCopy()
{
    DBTransThHost host;
    // The settings are gathered anew at each call, so a change in the settings window counts from
    // the next call on. Without that form the shared settings instance serves, with the password
    // it holds.
    host.readSettings = [] {
        TkstlProForm *form = KestrelForms::currentForm(&KestrelForms::kstlProForm);
        KestrelSettings *settings = form ? form->settings() : KestrelSettings::instance();
        DBTransSettings s;
        s.settingsWindowShown = form && form->isVisible();
        s.hq = settings->values().headquartersSettings();
        if (form)
            s.hq.password = form->GetPassword();
        s.local = mainLocalTarget();
        return s;
    };
    return std::make_unique<TkstlDBTransTh>(std::move(host));
}

// The hourglass for the length of the run.

// Runs the rebuild on a worker thread while a progress dialog over the form counts the rows; the
// settings window stays shown, so the sender and the copy thread pause meanwhile.
RebuildOutcome runWithProgress(TkstlProForm &form, const RebuildRequest &request)
{
    QProgressDialog progress(&form);
    progress.setObjectName(QStringLiteral("honbuDataProgressDialog"));
    progress.setWindowTitle(QStringLiteral("本部データより復旧"));
    progress.setLabelText(QStringLiteral("本部データから復旧しています…"));
    progress.setCancelButton(nullptr); // one transaction: it is all or nothing, not stopped halfway
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // An empty range shows a busy bar until the first row count arrives.
    progress.setRange(0, 0);
    // With auto close or auto reset, reaching the last row would hide or reset the dialog while
    // the worker may still be running.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();

    const QPointer<QProgressDialog> shown(&progress);
    RebuildOutcome outcome;
    // The request is copied into the thread, but outcome is a reference to the local above: it
    // must not be read before wait() has returned.
    std::unique_ptr<QThread> worker(QThread::create([&outcome, request, shown] {
        outcome = RebuildFromHeadquarters(request, [shown](int done, int total) {
            // The callback runs on the worker thread, and widgets may be touched only on the GUI
            // thread, hence the queued call.
            QMetaObject::invokeMethod(
                shown.data(),
                [shown, done, total] {
                    if (!shown)
                        return;
                    // A total of 0 would give the range 0 to 0 and bring the busy bar back, so the
                    // upper end is at least 1.
                    shown->setRange(0, qMax(total, 1));
                    shown->setValue(done);
                },
                Qt::QueuedConnection);
        });
    }));
    worker->setObjectName(QStringLiteral("Kestrel_HqRebuild"));
    QEventLoop loop;
    // Connected before the start, so that a very short run cannot finish unnoticed and leave the
    // loop waiting forever.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished is emitted just before the thread really ends, and destroying a QThread that still
    // runs aborts the program.
    worker->wait();
    QCoreApplication::processEvents(); // the last progress steps, before the dialog goes
    return outcome;
}

} // namespace

void honbuDataButtonClick(TkstlProForm &form)
{
    if (AppMessageDlg(kAsk, MsgKind::Information, MsgButton::Yes | MsgButton::No) != MsgButton::Yes)
        return;
    form.DBOpenButtonClick(nullptr);
    // Read after the reconnect above, so the checks and the request use the settings as that step
    // left them.
    const KestrelSettingsValues values = form.settings()->values();
    // The browse mode writes nothing; the button is enabled only on the main PC anyway.
    if (values.dbMode() != DbMode::MainPc)
        return;
    RebuildRequest request { values.headquartersSettings(), mainLocalTarget() };
    // The password typed in the form replaces the one from the settings values.
    request.hq.password = form.GetPassword();
    if (request.hq.shopDbId.isEmpty()) {
        AppMessageDlg(kNoShopId, MsgKind::Warning, MsgButton::OK);
        return;
    }
    if (!HeadquartersKeys::shopKeyOffset(request.hq.shopDbId)) {
        AppMessageDlg(HeadquartersKeys::kBadShopIdMessage, MsgKind::Warning, MsgButton::OK);
        return;
    }

    RebuildOutcome outcome;
    {
        // The inner block ends the wait cursor before the outcome message opens.
        WaitCursor cursor;
        outcome = runWithProgress(form, request);
    }
    // The reason goes on a line of its own and is added for BadSettings and Failed; an empty error
    // adds no blank line.
    const QString reason = outcome.error.isEmpty() ? QString() : QStringLiteral("\r\n") + outcome.error;
    switch (outcome.kind) {
    case RebuildOutcome::Kind::Done:
        AppMessageDlg(kDone, MsgKind::Information, MsgButton::OK);
        break;
    case RebuildOutcome::Kind::LocalConnectFailed:
        AppMessageDlg(kLocalFailed, MsgKind::Warning, MsgButton::OK);
        break;
    case RebuildOutcome::Kind::HeadquartersConnectFailed:
        AppMessageDlg(kServerFailed, MsgKind::Warning, MsgButton::OK);
        break;
    case RebuildOutcome::Kind::BadSettings:
        AppMessageDlg(kServerFailed + reason, MsgKind::Warning, MsgButton::OK);
        break;
    case RebuildOutcome::Kind::Failed:
        AppMessageDlg(kFailed + reason, MsgKind::Warning, MsgButton::OK);
        break;
    }
}

void InstallHeadquartersCopy()
{
    // The key must equal the button's name in the settings window, or the click does not find this
    // action.
    TkstlProForm::hooks().buttonActions[QStringLiteral("honbuDataButton")] = &honbuDataButtonClick;
    WorkerThreadSupervisor::setDefaultCopyFactory(&makeCopy);
}
