#pragma once

#include "shared/AppError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <type_traits>
#include <utility>

// "?, ?, ?": one bound-value mark for each of `count` values.
QString SqlPlaceholders(qsizetype count);

// The text without the blanks that Qt's Firebird driver pads CHAR values with (to their byte width).
QString TrimCharPadding(const QString &text);

// "INSERT INTO table (a, b) VALUES (?, ?)". Table and column names are the program's own, never
// typed text; the values are bound.
QString SqlInsertStatement(const QString &table, const QStringList &columns);

// Runs `work` in a transaction of its own on `db`: committed when it returns, rolled back when it
// raises (and the exception goes on). Failing to start or to commit raises AppError.
template <typename F> auto RunInTransaction(QSqlDatabase db, F &&work) -> std::invoke_result_t<F>
{
    if (!db.transaction())
        throw AppError(QStringLiteral("データベースエラー：トランザクションを開始できません。\r\n") + db.lastError().text());
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
            std::forward<F>(work)();
            if (!db.commit())
                throw AppError(QStringLiteral("データベースエラー：コミットできません。\r\n") + db.lastError().text());
        } else {
            auto result = std::forward<F>(work)();
            if (!db.commit())
                throw AppError(QStringLiteral("データベースエラー：コミットできません。\r\n") + db.lastError().text());
            return result;
        }
    } catch (...) {
        db.rollback();
        throw;
    }
}
