/*
 * Counts the recent sales that still need sending or correcting, and words the questions asked at
 * the close. The two counts share one start day and one transaction, and a failure of either gives
 * no result at all rather than a partial one.
 */
#include "sales_desk/CloseQuestions.h"

#include "core/PurchaseRecordStore.h"

#include <QSqlQuery>

const QString CloseQuestions::kBackupFailedQuestion
    = QStringLiteral("バックアップを作成できませんでした。\r\nバックアップを取らずに終了しますか。");

QDate CloseQuestions::firstRecentDay(const QDateTime &now)
{
    // At 10:00 on 15 May this gives 8 May, and as only the date is kept, sales from before 10:00
    // that day count too.
    return now.addSecs(-168 * 3600).date();
}

namespace {

// The condition is joined into the statement as it stands, so it must be fixed SQL text, never
// input; only the day is bound.
std::optional<int> countWhere(QSqlDatabase &db, const QString &condition, const QDate &since)
{
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE SELLDATE >= ? AND ") + condition))
        return std::nullopt;
    query.addBindValue(since);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toInt();
}

} // namespace

std::optional<CloseQuestions::RecentCounts> CloseQuestions::countRecent(QSqlDatabase db, const QDateTime &now)
{
    if (!db.isOpen())
        return std::nullopt;
    // A transaction already under way on the connection is used as it is.
    const bool ownTransaction = db.transaction();
    const QDate since = firstRecentDay(now);
    // A record without a status has never been accepted either; the condition is the sender's own.
    const auto unsent = countWhere(db, PurchaseRecordStore::pendingCondition(), since);
    const auto toCorrect
        = unsent ? countWhere(db, QStringLiteral("HTTP_STATUS = '470'"), since) : std::nullopt;
    // The commit is tried only after both counts succeeded, and a failed commit is rolled back as
    // well. A transaction begun elsewhere is neither committed nor rolled back here; that stays
    // with its owner.
    if (!unsent || !toCorrect || (ownTransaction && !db.commit())) {
        if (ownTransaction)
            db.rollback();
        return std::nullopt;
    }
    return RecentCounts { *unsent, *toCorrect };
}

QString CloseQuestions::unsentQuestion(const RecentCounts &counts)
{
    return QStringLiteral("1週間以内のデータに\r\n\r\n未送信データ：") + QString::number(counts.unsent)
        + QStringLiteral("件\r\n修正の必要なデータ(470ステータス)：") + QString::number(counts.toCorrect)
        + QStringLiteral(
            "件\r\n\r\nがあります。このまま終了しますか。\r\n（詳細は送信結果にて確認できます）");
}

QString CloseQuestions::backupQuestion(const QString &backupFolder)
{
    return QStringLiteral("プログラムを終了します。Kestrelデータのバックアップを取りますか?\r\n\r\n"
                          "バックアップ先フォルダは”設定”-\"データベース操作\"- "
                          "\"バックアップ先\"で指定できます。\r\n\r\n"
                          "出来るだけ外部のメモリーに保存してください。\r\n\r\n"
                          "バックアップ先フォルダ：")
        + backupFolder;
}
