#pragma once

#include "core/KestrelDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// The conditions of the send-result list as the page's controls hold them.
struct SendResultConditions {
    QDate firstDay;
    QDate lastDay;
    QString shopId; // empty: every shop
    bool errorsOnly = false;
    QString words; // as typed
    int sortIndex = -1; // grid column, -1 none
    bool sortDesc = false;
};

// A statement and its bound values, in order.
struct SendResultStatement {
    QString text;
    QVariantList values;
};

// What one search found, read on a connection of its own and closed again (no snapshot stays open
// while the list is on screen).
struct SendResultList {
    QList<QSqlRecord> rows; // every HEADER_TABLE column and HTTP_STATUS_MES
    int recentErrors = 0; // "470" records of the last 168 hours; -1 when the count failed
    bool withGoodsLines = true; // false when the goods-line part failed and was left out
    QString error; // not empty: nothing could be read
};

// The send-result list's statements, the notice count and the answer viewer. No window here.
namespace SendResultQuery {

inline constexpr int kColumnCount = 16;
inline constexpr int kStateColumn = 3;
inline constexpr int kMasterSerColumn = 15;

// The grid's 16 fields and titles, in column order.
const QStringList &columnFields();
const QStringList &columnTitles();
// The column ORDER BY uses for a grid column ("状態" sorts as "送信ステータス"); none outside 0-15.
std::optional<QString> sortColumn(int index);

// The typed words, half-width, split at spaces (full-width ones too), empty pieces left out.
QStringList searchWords(const QString &typed);

// The list's statement. Every typed value is bound; the goods-line part of the word condition is
// an EXISTS over DETAILS_TABLE, left out when `withGoodsLines` is false.
SendResultStatement listStatement(const SendResultConditions &conditions, bool withGoodsLines);
// The count of "470" records sold on or after the day of now minus 168 hours.
SendResultStatement recentErrorStatement(const QDateTime &now);

// Runs the search on `db`: the count, then the list with the goods-line part and, when that fails,
// without it. Raises nothing.
SendResultList search(QSqlDatabase db, const SendResultConditions &conditions, const QDateTime &now);
// The same on a connection of its own to `target`, opened and closed here: safe off the main thread.
SendResultList searchOn(
    const ConnectionTarget &target, const SendResultConditions &conditions, const QDateTime &now);

constexpr const char *kReadFailed = "エラー：データが読み込めません。";

// The three recall buttons for the current row.
struct ButtonStates {
    bool confirm = false; // Button1
    bool cancel = false; // Button9
    bool reuse = false; // Button10
};
// No row or no key: none. A cancellation record (a negative total): only the first. While browsing
// the headquarters copy the two that write stay off.
ButtonStates buttonStates(const QSqlRecord *row, bool browseMode);

// The answer viewer's memo lines for a list row. An error stops the lines where it happened.
QStringList viewerLines(QSqlDatabase db, const QSqlRecord &row);

// A field's text as the list and its exports show it: dates and times in the Japanese forms,
// CHAR padding and trailing blanks removed.
QString fieldText(const QVariant &value);

} // namespace SendResultQuery
