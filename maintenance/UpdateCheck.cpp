/*
 * Walks the entries of a read update list in order and turns them into notices, questions and, for
 * a new build, a download that is verified and then started. run decides for each entry and hands
 * an accepted build to downloadAndStart, whose Step tells it to go on, stop or report a start. The
 * download is written under the partial name and gets the installer's name only through
 * verifiedInstaller. With dialogs on, inform, confirm, download and startInstaller are called
 * without a check and have to be set; the other host functions may be left out.
 */
#include "maintenance/UpdateCheck.h"

#include "core/KestrelProgramValues.h"
#include "maintenance/InstallerSignature.h"

#include <QDir>
#include <QFile>

UpdateCheck::UpdateCheck(Context context, Host host)
    : m_context(std::move(context))
    , m_host(std::move(host))
{
}

QString UpdateCheck::partialInstallerPath(const QString &folder)
{
    // Lies in the same folder as the final name, so that giving a verified file its name is a
    // rename and not a copy across file systems.
    return QDir(folder).filePath(QStringLiteral("Kestrel_dl.deb.part"));
}

QString UpdateCheck::installerPath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("Kestrel_dl.deb"));
}

QString UpdateCheck::upToDateText()
{
    return QStringLiteral("お使いのプログラムは最新版です。");
}

QString UpdateCheck::noAddressText()
{
    return QStringLiteral("アップデート先が設定されていません。");
}

QString UpdateCheck::downloadQuestion()
{
    return QStringLiteral(
        "プログラムのアップデートがあります。\r\n\r\nダウンロードしてインストーラを起動しますか?\r\n"
        "(Kestrelは終了します。)");
}

QString UpdateCheck::codeQuestion()
{
    return QStringLiteral(
        "各種設定コード（国籍コード、酒税率等）のアップデートがあります。\r\n\r\n更新しますか?");
}

QString UpdateCheck::codeAtParentPcText()
{
    return QStringLiteral("各種設定コード（国籍コード、酒税率等）のアップデートがあります。\r\n\r\n親PCにてア"
                          "ップデートを行ってください。");
}

QString UpdateCheck::cannotCreateText()
{
    return QStringLiteral("ダウンロード先にファイル作成ができませんでした。");
}

QString UpdateCheck::abortedText()
{
    return QStringLiteral("ダウンロードが中止されました。");
}

QString UpdateCheck::notFoundText()
{
    return QStringLiteral("指定したページまたはファイルが見つかりませんでした。");
}

QString UpdateCheck::startingText()
{
    return QStringLiteral(
        "アップデートのためインストーラを起動します。\r\nインストール後、Kestrelを起動してください。");
}

QString UpdateCheck::runErrorText()
{
    return QStringLiteral("ダウンロードファイルの実行エラー　アップデートを中止しました。");
}

QString UpdateCheck::codeNoticeText(CodeNotice notice)
{
    return notice == CodeNotice::WithButton ? QStringLiteral("コードのアップデートがあります")
                                            : QStringLiteral("コードを親PCでアップデートしてください");
}

bool UpdateCheck::run(const QList<UpdateList::Entry> &entries)
{
    const bool dialogs = m_context.withDialogs;
    // Notices of an earlier run are cleared first, so an entry that no longer counts as an update
    // leaves none behind.
    if (m_host.hideNotices)
        m_host.hideNotices();
    for (const UpdateList::Entry &entry : entries) {
        if (entry.build) {
            // Entries are compared with the values in m_context, which stay the same during the
            // run.
            const bool update = UpdateList::isUpdate(entry.build->build, m_context.programVersion);
            if (update && m_host.showProgramNotice)
                m_host.showProgramNotice();
            if (!dialogs)
                continue;
            // Told for each build entry that is not newer, so a list with two such lines shows the
            // message twice.
            if (!update) {
                m_host.inform(upToDateText());
                continue;
            }
            // Declining skips this entry only; code entries after it are still looked at.
            if (!m_host.confirm(downloadQuestion()))
                continue;
            switch (downloadAndStart(*entry.build)) {
            case Step::Next:
                continue;
            case Step::End:
                // The rest of the list is dropped here, while Step::Next carries on with the
                // following entry.
                return false;
            case Step::Started:
                UpdateInstallerStarted = true;
                return true;
            }
        } else if (entry.code) {
            // A date that is not a date counts as no update.
            if (!entry.code->date || !UpdateList::isCodeUpdate(*entry.code->date, m_context.codeUpdateDate))
                continue;
            // The main PC is offered the refresh itself and another PC is sent to the parent PC;
            // in other modes the entry passes without a notice.
            if (m_context.mode == DbMode::MainPc) {
                if (m_host.showCodeNotice)
                    m_host.showCodeNotice(CodeNotice::WithButton);
                if (dialogs && m_host.confirm(codeQuestion()) && m_host.refreshCodeTables)
                    m_host.refreshCodeTables();
            } else if (m_context.mode == DbMode::OtherPc) {
                if (m_host.showCodeNotice)
                    m_host.showCodeNotice(CodeNotice::AtParentPc);
                if (dialogs)
                    m_host.inform(codeAtParentPcText());
            }
        }
    }
    return false;
}

// A file that cannot be created and a status other than 200 end the run. A broken transfer, a
// failed verification and a refused start let it go on. Started is returned only when
// startInstaller gives back an empty text.
UpdateCheck::Step UpdateCheck::downloadAndStart(const UpdateList::BuildLine &build)
{
    const QString partial = partialInstallerPath(m_context.installerFolder);
    const QString final = installerPath(m_context.installerFolder);
    const QString location = build.location(m_context.noEmbMode);
    const Download got = m_host.download(location, partial);
    switch (got.kind) {
    case Download::Kind::FileNotCreated:
        m_host.inform(cannotCreateText());
        return Step::End;
    case Download::Kind::Failed:
        // The partly written file stays under its unchecked name; the next download overwrites it.
        m_host.inform(abortedText());
        return Step::Next;
    case Download::Kind::Answered:
        break;
    }
    // kind tells how the transfer went and status what the server answered, so a 404 comes as
    // Answered and ends here, before a signature is asked for.
    if (got.status != 200) {
        m_host.inform(notFoundText());
        return Step::End;
    }
    // Also false when the verified file could not be renamed; the user then gets the same run
    // error as for a bad signature.
    if (verifiedInstaller(location, partial, final)) {
        m_host.inform(startingText());
        const QString refusal = m_host.startInstaller(final);
        if (refusal.isEmpty())
            return Step::Started;
        // Verified, but nothing took it: it stays where it is for an administrator to install.
        m_host.inform(runErrorText() + QStringLiteral("\r\n\r\n") + refusal + QStringLiteral("\r\n") + final);
    } else {
        m_host.inform(runErrorText());
    }
    if (m_host.clearDownloadStatus)
        m_host.clearDownloadStatus();
    return Step::Next;
}

// The signature is fetched from the download's own address with ".sig" added, and the check runs
// on the partial file before it is renamed. A missing fetchSignature, a failed fetch and a verdict
// other than Valid all give false and leave an existing file under the final name untouched.
bool UpdateCheck::verifiedInstaller(
    const QString &location, const QString &partial, const QString &final) const
{
    const std::optional<QByteArray> signature
        = m_host.fetchSignature ? m_host.fetchSignature(location + QStringLiteral(".sig")) : std::nullopt;
    if (!signature
        || InstallerSignature::verify(partial, *signature, m_context.signingKeyPath)
            != InstallerSignature::Verdict::Valid)
        return false;
    // Only a verified file carries the installer's name.
    QFile::remove(final);
    // QFile::rename does not overwrite, so an older installer has to be gone by now. If the rename
    // fails, the result is false and nothing is started.
    return QFile::rename(partial, final);
}
