#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The maker's update list, a small text page read as lines. Each line is split like a
// comma-separated text: a comma ends a field, so does a blank outside double quotes, and double
// quotes enclose a field. Two kinds of line are used; every other line is ignored:
//   Kestrel_Latest_Build,<build>,<installer for the embedded server>,<installer for a normal server>
//   Code_Latest_Update,<yyyy/mm/dd of the newest code tables>
class UpdateList {
public:
    struct BuildLine {
        QString build;
        QString embeddedLocation; // field 2
        QString serverLocation; // field 3
        // The installer for this shop: field 3 with a normal Firebird server, else field 2.
        QString location(bool noEmbMode) const { return noEmbMode ? serverLocation : embeddedLocation; }
    };
    struct CodeLine {
        // None when field 1 is missing or not a date.
        std::optional<QDate> date;
    };
    struct Entry {
        std::optional<BuildLine> build;
        std::optional<CodeLine> code;
    };

    // The page's address below the configured base address; empty when the base is empty.
    static QString pageUrl(const QString &baseUrl);
    // The used lines in their order. A build line without a build text is ignored too.
    static QList<Entry> parse(const QByteArray &page);
    static QStringList splitFields(const QString &line);
    // A yyyy/mm/dd date (month and day may have one digit); none otherwise.
    static std::optional<QDate> parseDate(const QString &text);

    // Any difference from the running build, also an older build, counts as an update.
    static bool isUpdate(const QString &build, const QString &programVersion)
    {
        return build != programVersion;
    }
    // The code tables are newer than the ones of the last refresh (none yet: any date is).
    static bool isCodeUpdate(const QDate &listed, const QDate &codeUpdateDate);

    static constexpr qsizetype kMaxPageBytes = 256 * 1024;
};
