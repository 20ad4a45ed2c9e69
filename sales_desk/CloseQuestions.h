#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>

// What the main window asks before Kestrel quits, and when.
class CloseQuestions {
public:
    struct RecentCounts {
        int unsent = 0; // neither accepted ("201") nor to be corrected ("470")
        int toCorrect = 0; // "470"
        bool operator==(const RecentCounts &) const = default;
    };

    // The first day whose sales count as recent: the date of now minus 168 hours.
    static QDate firstRecentDay(const QDateTime &now);

    // Counts the purchase records sold since firstRecentDay(now) in one transaction of the
    // connection. Empty when the count fails; the transaction is then rolled back.
    static std::optional<RecentCounts> countRecent(QSqlDatabase db, const QDateTime &now);

    // Only the main PC sends, and after an update installer started nobody is asked anything.
    static bool asksAboutUnsent(bool mainPcMode, bool installerStarted)
    {
        return mainPcMode && !installerStarted;
    }
    static bool confirmsQuit(const RecentCounts &counts) { return counts.unsent > 0 || counts.toCorrect > 0; }
    static bool asksAboutBackup(bool connected, bool mainPcMode, bool installerStarted)
    {
        return connected && mainPcMode && !installerStarted;
    }

    // Asked when the backup asked for at the close made no archive (default No).
    static const QString kBackupFailedQuestion;

    static QString unsentQuestion(const RecentCounts &counts);
    static QString backupQuestion(const QString &backupFolder);
};
