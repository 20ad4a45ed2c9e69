/*
 * Leads the user through backing up and restoring the local database: it checks the mode and
 * paths, asks for passwords, frees the database, runs the job and reports the outcome. Fields,
 * connections, workers and dialogs are reached through hooks, while the profile supplies texts and
 * settings that differ between programs. backUp and restore frame the work, closing the
 * connections before it and reconnecting after it; BackupDatabase and RestoreDatabase fill a job
 * and run it. Messages and prompts hide the splash first, so m_splashShown remembers whether to
 * bring it back.
 */
#include "shared/BackupRestoreFlow.h"

#include "shared/AppDataFolder.h"
#include "shared/AppMessageDlg.h"
#include "shared/TBackupSplashForm.h"
#include "shared/TkstlBackupRestorePassForm.h"
#include "shared/WaitCursor.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

const QString BackupRestoreFlow::kNotLocalBackup
    = QStringLiteral("データべースモードが「ローカル」以外では、このバックアップ機能は使えません。");
const QString BackupRestoreFlow::kNotLocalRestore
    = QStringLiteral("データべースモードが「ローカル」以外では、このリストア機能は使えません。");
const QString BackupRestoreFlow::kNoFolder = QStringLiteral("フォルダが存在しません。");
const QString BackupRestoreFlow::kNoFile = QStringLiteral("ファイルが存在しません。");
const QString BackupRestoreFlow::kBackupFirstLabel
    = QStringLiteral("※個人情報漏洩防止のため、外部メモリーへバックアップする際は\r"
                     "　パスワードを設定することをお勧めします。");
const QString BackupRestoreFlow::kBackupSecondLabel
    = QStringLiteral("パスワード再確認のため、もう一度入力してください。");
const QString BackupRestoreFlow::kRestoreLabel
    = QStringLiteral("バックアップ時にパスワードを設定した場合は\rパスワードを入力してください");
const QString BackupRestoreFlow::kMismatch = QStringLiteral("パスワードが一致しません。");
const QString BackupRestoreFlow::kSaveFailed
    = QStringLiteral("保存に失敗しました。保存先や空き容量を確認してください。");
const QString BackupRestoreFlow::kBackupEnded = QStringLiteral("バックアップ手続きを終了しました。");
const QString BackupRestoreFlow::kExtractFailed = QStringLiteral("展開に失敗しました");
const QString BackupRestoreFlow::kRestoreFailed = QStringLiteral("リストアに失敗しました");
const QString BackupRestoreFlow::kRestoreCancelled = QStringLiteral("リストアを中止しました。");

namespace {

// Hooks are optional: an unset one is skipped, as calling an empty std::function would throw.
void call(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

void call(const std::function<void(bool)> &hook, bool value)
{
    if (hook)
        hook(value);
}

// Gives "/data/b/" for both "/data/b" and "/data/b/".
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The program's own default folder is made on first use, for the user alone (the archives hold
// personal data). A folder the user typed is never made: a typing mistake must not pass unnoticed.
void makeDefaultBackupFolder(const QString &folder)
{
    const QString standard = DefaultBackupFolder();
    // Both sides are cleaned before comparing, because the default ends with a slash and the
    // field's text may not. An existing folder is left alone, permissions included.
    if (standard.isEmpty() || QDir::cleanPath(folder) != QDir::cleanPath(standard)
        || QFileInfo(folder).isDir())
        return;
    // Without the trailing slash absolutePath gives the parent: "/x/db-backup" gives "/x", whereas
    // "/x/db-backup/" would give the folder itself, and mkpath would then create it with ordinary
    // permissions.
    const QString path = QDir::cleanPath(folder);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // mkdir makes a single level, so the parents must exist by now. The owner-only permissions
    // apply to this last folder.
    QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

BackupRestoreFlow::BackupRestoreFlow(BackupRestoreFlowHooks hooks, BackupRestoreProfile profile)
    : m_hooks(std::move(hooks))
    , m_profile(std::move(profile))
{
}

bool BackupRestoreFlow::backUp()
{
    // Noted before anything else, since the first message or prompt hides the splash and its
    // earlier state could no longer be read.
    m_splashShown = m_hooks.splash && m_hooks.splash->isVisible();
    // A missing hook counts as not local, so the flow refuses rather than assumes.
    if (!m_hooks.localMode || !m_hooks.localMode()) {
        tell(kNotLocalBackup, MsgKind::Warning);
        return false;
    }
    const QString folder = m_hooks.backupFolder ? m_hooks.backupFolder() : QString();
    // Comes before the existence check, which would otherwise refuse the default folder on its
    // first use.
    if (!folder.isEmpty())
        makeDefaultBackupFolder(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        tell(kNoFolder, MsgKind::Warning);
        return false;
    }
    // The field is rewritten just when the slash was missing, so an unchanged folder causes no
    // needless write.
    if (m_hooks.setBackupFolder && withSlash(folder) != folder)
        m_hooks.setBackupFolder(withSlash(folder));

    // The refusals above return before this point, so they have no connection to restore and no
    // button to enable again.
    call(m_hooks.closeConnections);
    bool made = false;
    {
        WaitCursor cursor;
        call(m_hooks.setBackupEnabled, false);
        made = BackupDatabase();
        // Says that the procedure is over, not that it worked: it also follows a mismatch or a
        // failed save, whose own warning came before it. Success is carried by the return value.
        tell(kBackupEnded, MsgKind::Information);
    }
    call(m_hooks.setBackupEnabled, true);
    // Runs after success and failure alike, as the connections were closed in both cases.
    call(m_hooks.reconnect);
    return made;
}

bool BackupRestoreFlow::BackupDatabase()
{
    // A prompt closed without OK gives the empty password, as an empty field would.
    const QString first = askPassword(kBackupFirstLabel).value_or(QString());
    // Two empty answers match and give an empty job password. "abc" followed by a closed prompt
    // compares "abc" with the empty text, so it ends as a mismatch and nothing is written.
    const QString second = askPassword(kBackupSecondLabel).value_or(QString());
    if (first != second) {
        setSplash(false);
        tell(kMismatch, MsgKind::Warning);
        return false;
    }
    FirebirdBackupJob work = job();
    work.typedPassword = second;
    work.backupFolder = withSlash(m_hooks.backupFolder ? m_hooks.backupFolder() : QString());
    work.namePrefix = m_profile.namePrefix;
    work.now = m_hooks.clock ? m_hooks.clock() : QDateTime::currentDateTime();
    // The two prompts have hidden the splash; this shows it again if it was visible when backUp
    // began.
    setSplash(true, QStringLiteral("バックアップ中..."));
    const FirebirdBackupResult result = BackupFirebirdDatabase(work);
    log(result);
    // The closing step is set before the warning, which hides the splash.
    setSplash(false, result.ok() ? QStringLiteral("バックアップ完了") : QStringLiteral("バックアップ失敗"));
    if (!result.ok())
        tell(kSaveFailed, MsgKind::Warning);
    return result.ok();
}

void BackupRestoreFlow::restore()
{
    // Drops the value left by an earlier backUp on the same object.
    m_splashShown = false;
    // A profile with an empty question goes ahead without asking. Otherwise an answer other than
    // OK ends here, with nothing touched.
    if (!m_profile.restoreQuestion.isEmpty()
        && tell(m_profile.restoreQuestion, MsgKind::Warning, MsgButton::OK | MsgButton::Cancel)
            != MsgButton::OK)
        return;
    // The browse and other-PC modes write nothing here.
    if (!m_hooks.localMode || !m_hooks.localMode()) {
        tell(kNotLocalRestore, MsgKind::Warning);
        return;
    }
    const QString file = m_hooks.restoreFile ? m_hooks.restoreFile() : QString();
    // isFile also refuses a folder, which a plain existence check would let through.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        tell(kNoFile, MsgKind::Warning);
        return;
    }
    // Asked before anything stops: an archive made without a password needs none, and a prompt
    // closed without OK leaves the database, the connections and the workers as they were.
    QString typed;
    if (BackupArchiveIsEncrypted(file)) {
        const std::optional<QString> answer = askPassword(kRestoreLabel);
        if (!answer) {
            tell(kRestoreCancelled, MsgKind::Information);
            return;
        }
        typed = *answer;
    }

    // The restore replaces the database, so both the program's own connections and its workers
    // have to let go of it first.
    call(m_hooks.closeConnections);
    call(m_hooks.stopWorkers);
    {
        WaitCursor cursor;
        call(m_hooks.setRestoreEnabled, false);
        RestoreDatabase(typed);
        // RestoreDatabase reports failure by a message and not by a result, so the workers are
        // started again either way.
        call(m_hooks.startWorkers);
        // Also follows a failed restore, after the warning that gave the reason.
        tell(m_profile.restoreEnded, MsgKind::Information);
    }
    call(m_hooks.setRestoreEnabled, true);
    // Every failure left the live file as it was, so the program goes back to it.
    call(m_hooks.reconnect);
}

// Runs the restore with the archive path read from the hook once more, then turns a failure into
// one warning. The profile adds the tables the restored database must have and the generators
// whose values are to be kept.
void BackupRestoreFlow::RestoreDatabase(const QString &typedPassword)
{
    FirebirdBackupJob work = job();
    work.typedPassword = typedPassword;
    work.archiveFile = m_hooks.restoreFile ? m_hooks.restoreFile() : QString();
    work.requiredTables = m_profile.requiredTables;
    work.keptGenerators = m_profile.keptGenerators;
    const FirebirdBackupResult result = RestoreFirebirdDatabase(work);
    log(result);
    if (result.ok())
        return;
    // The general text stands unless the kind of failure has a better one. A tool that did not
    // start gets its own text just when the profile supplies it.
    QString text = kRestoreFailed;
    if (result.kind == FirebirdBackupResult::Kind::ExtractFailed)
        text = kExtractFailed;
    else if (result.kind == FirebirdBackupResult::Kind::ToolNotStarted && !m_profile.toolNotStarted.isEmpty())
        text = m_profile.toolNotStarted;
    // The job's detail goes on a second line below the text; without a detail no empty line is
    // added.
    tell(result.detail.isEmpty() ? text : text + QStringLiteral("\r\n") + result.detail, MsgKind::Warning);
}

// A cancelled dialog leaves chosen empty, and the field keeps its former file. The choice is
// merely stored here; restore checks it when it runs.
void BackupRestoreFlow::chooseRestoreFile()
{
    const QString start = withSlash(m_hooks.backupFolder ? m_hooks.backupFolder() : QString());
    QString chosen;
    // The hook stands in for the whole dialog and gets the same starting folder.
    if (m_hooks.chooseFile) {
        chosen = m_hooks.chooseFile(start);
    } else {
        QFileDialog dialog(m_hooks.window, QString(), start);
        dialog.setObjectName(QStringLiteral("RestoreFileOpenDialog"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(
            { QStringLiteral("DBバックアップZIPファイル(*.zip)"), QStringLiteral("すべてのファイル(*)") });
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen.isEmpty() && m_hooks.setRestoreFile)
        m_hooks.setRestoreFile(chosen);
}

void BackupRestoreFlow::chooseBackupFolder()
{
    const QString start = m_hooks.backupFolder ? m_hooks.backupFolder() : QString();
    QString chosen;
    if (m_hooks.chooseFolder) {
        chosen = m_hooks.chooseFolder(start);
    } else {
        QFileDialog dialog(m_hooks.window, QString(), start);
        dialog.setObjectName(QStringLiteral("BackupFileOpenDialog"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    // Stored as chosen, perhaps without a closing slash: backUp adds that when it runs.
    if (!chosen.isEmpty() && m_hooks.setBackupFolder)
        m_hooks.setBackupFolder(chosen);
}

// Fills the part that backup and restore share: the database file, the account, the tool's path
// and the progress callback. Values are read from the hooks at each call, so a change made in the
// settings between two runs counts.
FirebirdBackupJob BackupRestoreFlow::job() const
{
    FirebirdBackupJob work;
    work.databaseFile = m_hooks.databaseFile ? m_hooks.databaseFile() : QString();
    if (m_hooks.account)
        std::tie(work.user, work.password) = m_hooks.account();
    work.gbak = m_hooks.gbak;
    // Chosen here once, so the callback can be called without a splash and then does nothing. It
    // holds a plain pointer, so the splash must live until the job has finished.
    TBackupSplashForm *splash = m_profile.stepsOnSplash ? m_hooks.splash : nullptr;
    work.progress = [splash](const QString &text) {
        if (splash)
            splash->setStep(text);
    };
    return work;
}

// No value means that the prompt was closed without OK, which differs from an empty password:
// restore stops on it, while BackupDatabase treats both alike.
std::optional<QString> BackupRestoreFlow::askPassword(const QString &label)
{
    hideSplash();
    if (m_hooks.askPassword)
        return m_hooks.askPassword(label);
    TkstlBackupRestorePassForm prompt(m_hooks.window);
    return prompt.ask(label);
}

void BackupRestoreFlow::setSplash(bool working, const QString &step)
{
    if (!m_hooks.splash)
        return;
    // Brings back a splash that was visible at the start, but does not open one for a user who had
    // none.
    if (working && m_splashShown) {
        m_hooks.splash->show();
        m_hooks.splash->raise();
    }
    m_hooks.splash->setWorking(working);
    // An empty step leaves the text already on the splash.
    if (!step.isEmpty() && m_profile.stepsOnSplash)
        m_hooks.splash->setStep(step);
}

// Messages of the flow go through here, so the splash cannot cover the box or become its owner.
MsgButton BackupRestoreFlow::tell(const QString &text, MsgKind kind, MsgButtons buttons)
{
    hideSplash();
    return AppMessageDlg(text, kind, buttons);
}

void BackupRestoreFlow::hideSplash()
{
    // Leaves m_splashShown as it is, so setSplash can still show the splash again.
    if (m_hooks.splash && m_hooks.splash->isVisible())
        m_hooks.splash->hide();
}

void BackupRestoreFlow::log(const FirebirdBackupResult &result)
{
    if (!m_hooks.log)
        return;
    // The detail comes first and the tool's full output after it; empty texts make no log entry.
    if (!result.detail.isEmpty())
        m_hooks.log(result.detail);
    if (!result.toolOutput.isEmpty())
        m_hooks.log(result.toolOutput);
}
