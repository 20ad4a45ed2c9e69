#pragma once

#include "goods_editor/GoodsImportRows.h"

#include <QDateTime>
#include <QString>
#include <functional>

enum class DuplicateAnswer { Yes, No, NoToAll, YesToAll };

struct GoodsImportRegistrationHooks {
    // The duplicate question (Yes, No, No to all, Yes to all); called in the registering thread.
    std::function<DuplicateAnswer(const QString &message)> askDuplicate;
    std::function<void(int done, int total)> progress;
};

struct GoodsImportRegistrationOutcome {
    bool stored = false;
    QString message; // the warning to show when nothing was stored
};

// Stores the import grid's data rows in GOODS_TABLE over one connection, all or nothing: every
// duplicate question is asked first (a JAN code stored already, or taken by an earlier row of the
// grid), then every remaining row is checked, and only then are all written in one transaction.
// Additional registration updates or inserts by JAN code; new registration replaces every row, and
// the old rows stay when it fails.
class GoodsImportRegistration {
public:
    enum class Mode { Add, Replace };

    explicit GoodsImportRegistration(QString connectionName);

    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // `rows` are the grid's data rows (column 0 the number the messages name).
    GoodsImportRegistrationOutcome run(
        Mode mode, const GoodsImportRows &rows, bool checkDigit, const GoodsImportRegistrationHooks &hooks);

    // "N行目 c列目 データエラー:入力値を確認してください。\r\n<error>\r\n\r\n登録を中止します。", c counted
    // with the number column as the first.
    static QString dataErrorText(const QString &rowNumber, int gridColumn, const QString &error);
    static QString duplicateText(const QString &rowNumber, const QString &janCode);

private:
    QString m_connectionName;
    std::function<QDateTime()> m_clock;
};
