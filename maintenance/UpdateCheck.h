#pragma once

#include "core/KestrelSettingsValues.h"
#include "maintenance/UpdateList.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

// The update check over a read update list: the notices of a new build and of new code tables,
// and, with dialogs, the questions, the installer download, its signature check and its start.
// The window side comes in through the host; without dialogs only the notices are touched.
class UpdateCheck {
public:
    enum class CodeNotice {
        WithButton, // main PC: "コードのアップデートがあります" with its button
        AtParentPc, // another PC of the shop: "コードを親PCでアップデートしてください", no button
    };
    struct Download {
        enum class Kind { FileNotCreated, Failed, Answered };
        Kind kind = Kind::Failed; // Failed also for an abort and a location that is not https
        int status = 0;
    };
    struct Host {
        std::function<void()> hideNotices;
        std::function<void()> showProgramNotice;
        std::function<void(CodeNotice)> showCodeNotice;
        // With dialogs only.
        std::function<void(const QString &)> inform;
        std::function<bool(const QString &)> confirm; // true on OK
        std::function<void()> refreshCodeTables;
        // Shows the download window and GETs the location into the file (created or overwritten).
        std::function<Download(const QString &location, const QString &path)> download;
        // The detached signature at that address; none when it cannot be fetched.
        std::function<std::optional<QByteArray>(const QString &location)> fetchSignature;
        // Hands the verified installer to the desktop's installer; empty when it was handed on,
        // else why not (told to the user with the run error).
        std::function<QString(const QString &path)> startInstaller;
        std::function<void()> clearDownloadStatus;
    };
    struct Context {
        bool withDialogs = false;
        QString programVersion;
        QDate codeUpdateDate;
        DbMode mode = DbMode::None;
        bool noEmbMode = false;
        QString installerFolder; // the Kestrel data folder
        QString signingKeyPath;
    };

    UpdateCheck(Context context, Host host);

    // Runs over the list's lines; true when an installer was started (UpdateInstallerStarted is
    // then set and the program is to quit).
    bool run(const QList<UpdateList::Entry> &entries);

    // Where the installer is written while it is unchecked, and where only a verified one goes.
    static QString partialInstallerPath(const QString &folder);
    static QString installerPath(const QString &folder);

    static QString upToDateText();
    static QString noAddressText();
    static QString downloadQuestion();
    static QString codeQuestion();
    static QString codeAtParentPcText();
    static QString cannotCreateText();
    static QString abortedText();
    static QString notFoundText();
    static QString startingText();
    static QString runErrorText();
    static QString codeNoticeText(CodeNotice notice);

private:
    enum class Step { Next, End, Started };
    Step downloadAndStart(const UpdateList::BuildLine &build);
    bool verifiedInstaller(const QString &location, const QString &partial, const QString &final) const;

    Context m_context;
    Host m_host;
};
