/*
 * Builds the queries of the send-result list, runs them, and turns single records into button
 * states, memo lines and display text. searchOn opens a connection and hands it to search, which
 * has listStatement compose the SQL and readRows bind and fetch it. A statement's text and its
 * value list grow side by side, so each question mark must meet its value in the same order. An
 * AppError ends as a mark in the returned list or cuts the memo short. Apart from constant tables
 * nothing is kept between calls.
 */
#include "transmission/SendResultQuery.h"

#include "core/CycleConnection.h"
#include "shared/SqlHelpers.h"
#include "shared/TextHelpers.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTime>

namespace SendResultQuery {

namespace {

// A bound word: the statement casts it, since Firebird cannot type a bare parameter in POSITION.
const QString kWordParam = QStringLiteral("CAST(? AS VARCHAR(1000))");

// "column holds the word in its half- or full-width form", two values bound.
QString containsWord(const QString &column, const QString &word, QVariantList &values)
{
    // One value for each of the two casts that %1 puts into the text below. The caller must place
    // that text in the statement at the same point in the sequence as these values.
    values << ToHalfWidth(word) << ToFullWidth(word);
    return QStringLiteral("(POSITION(%1 IN %2) > 0 OR POSITION(%1 IN %2) > 0)").arg(kWordParam, column);
}

// Lower SENDNO bound of a day: 1 May 2024 gives 202405010000000. dayEnd's bound is just as long,
// 15 characters, so the two also order correctly as text.
QString dayStart(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("0000000");
}

// Inclusive upper bound: 1 May 2024 gives 202405012359999, still below the next day's
// 202405020000000.
QString dayEnd(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("2359999");
}

void bindAll(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values)
        query.addBindValue(value);
}

// The rows are copied out as records, so the result stays usable after the query and its
// connection are gone.
QList<QSqlRecord> readRows(QSqlDatabase db, const SendResultStatement &statement)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    SqlPrepare(query, statement.text);
    bindAll(query, statement.values);
    SqlExec(query);
    QList<QSqlRecord> rows;
    while (query.next())
        rows << query.record();
    return rows;
}

// Makes a text match literally in a LIKE whose escape character is the backslash: 50%_A becomes
// 50\%\_A. The backslash itself is escaped too, or it would act on the character after it.
QString escapedLike(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

// kStateColumn and kMasterSerColumn are positions in this list and sortColumn indexes it, so a
// moved field needs the titles and those constants changed with it.
const QStringList &columnFields()
{
    static const QStringList fields { QStringLiteral("SHOPID"), QStringLiteral("RECENT_RESULT"),
        QStringLiteral("HTTP_STATUS"), QStringLiteral("HTTP_STATUS_MES"), QStringLiteral("HTTP_TIMESTAMP"),
        QStringLiteral("SENDNO"), QStringLiteral("NAME"), QStringLiteral("NATION"),
        QStringLiteral("PASSPORTNO"), QStringLiteral("SELLDATE"), QStringLiteral("SELLTIME"),
        QStringLiteral("RECEIPTNO"), QStringLiteral("GENERALTOTAL"), QStringLiteral("CONSUMTOTAL"),
        QStringLiteral("NOTE"), QStringLiteral("MASTER_SER") };
    return fields;
}

const QStringList &columnTitles()
{
    static const QStringList titles { QStringLiteral("販売場符号"), QStringLiteral("データ受付"),
        QStringLiteral("送信ステータス"), QStringLiteral("状態"), QStringLiteral("送信時刻"),
        QStringLiteral("送信番号"), QStringLiteral("氏名"), QStringLiteral("国籍"),
        QStringLiteral("旅券番号"), QStringLiteral("譲渡年月日"), QStringLiteral("譲渡時間"),
        QStringLiteral("伝票番号"), QStringLiteral("一般物品合計額"), QStringLiteral("消耗品合計額"),
        QStringLiteral("備考"), QStringLiteral("MASTER_SER") };
    return titles;
}

std::optional<QString> sortColumn(int index)
{
    if (index < 0 || index >= kColumnCount)
        return std::nullopt;
    // HTTP_STATUS_MES is an alias from the joined table, so the H. prefix that listStatement adds
    // would not fit it; column 3 therefore sorts by the code at position 2.
    if (index == kStateColumn)
        return columnFields().at(2);
    return columnFields().at(index);
}

QStringList searchWords(const QString &typed)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return ToHalfWidth(typed).split(spaces, Qt::SkipEmptyParts);
}

// Every typed word must be found, either all in the record's own columns or all in one goods line.
// A word in NAME and another in GOODS_NAME do not add up to a match.
SendResultStatement listStatement(const SendResultConditions &conditions, bool withGoodsLines)
{
    SendResultStatement statement;
    QVariantList &values = statement.values;
    QString sql = QStringLiteral("SELECT H.*, S.HTTP_STATUS_MESS AS HTTP_STATUS_MES FROM HEADER_TABLE H "
                                 "LEFT JOIN HTTP_STATUS_TABLE S ON S.HTTP_STATUS_CODE = H.HTTP_STATUS "
                                 "WHERE H.SENDNO >= ? AND H.SENDNO <= ?");
    const QString first = dayStart(conditions.firstDay);
    const QString last = dayEnd(conditions.lastDay);
    values << first << last;
    const QString shop = ToHalfWidth(conditions.shopId);
    if (!shop.isEmpty()) {
        sql += QStringLiteral(" AND H.SHOPID = ?");
        values << shop;
    }
    // COALESCE makes a record without a result count as an error; NOT IN on a null is not true and
    // would drop the row.
    if (conditions.errorsOnly)
        sql += QStringLiteral(" AND COALESCE(H.RECENT_RESULT, '') NOT IN ('OK', 'TEST!OK')");

    const QStringList words = searchWords(conditions.words);
    if (!words.isEmpty()) {
        static const QStringList own { QStringLiteral("H.SENDNO"), QStringLiteral("H.NAME"),
            QStringLiteral("H.NATION"), QStringLiteral("H.PASSPORTNO"), QStringLiteral("H.RECEIPTNO"),
            QStringLiteral("H.NOTE") };
        QStringList parts;
        if (withGoodsLines) {
            QStringList lineWords;
            // The day range stands before the words in the EXISTS text, so its two bounds open the
            // list.
            QVariantList lineValues { first, last };
            // Both containsWord calls append the same pair of values, so the order in which C++
            // evaluates the two arguments does not affect the binding.
            for (const QString &word : words)
                lineWords << QStringLiteral("(%1 OR %2)")
                                 .arg(containsWord(QStringLiteral("D.GOODS_NAME"), word, lineValues),
                                     containsWord(QStringLiteral("D.JANCODE"), word, lineValues));
            // The record's key finds its few lines; the day range only filters them. Written so that
            // no index serves it: with the statistics indexes get on an empty table (a shop's file that
            // grew from empty) the engine also walked DETAILS_SENDNO_IDX over the whole range for every
            // record, 20 s instead of 1 s for a month of 1,000 records a day.
            parts << QStringLiteral("EXISTS (SELECT 1 FROM DETAILS_TABLE D WHERE D.MASTER_SER = H.MASTER_SER "
                                    "AND D.SENDNO || '' >= ? AND D.SENDNO || '' <= ? AND %1)")
                         .arg(lineWords.join(QStringLiteral(" AND ")));
            // Must run before the loop below binds the own columns, as the EXISTS part comes first
            // in the text. One word gives 2 bounds and 4 goods values here, then 12 values for the
            // six own columns.
            values << lineValues;
        }
        QStringList ownWords;
        for (const QString &word : words) {
            QStringList columns;
            for (const QString &column : own)
                columns << containsWord(column, word, values);
            ownWords << QStringLiteral("(%1)").arg(columns.join(QStringLiteral(" OR ")));
        }
        parts << QStringLiteral("(%1)").arg(ownWords.join(QStringLiteral(" AND ")));
        // The outer brackets are needed because AND binds tighter than OR: without them a match in
        // the second part would bypass the day, shop and error conditions.
        sql += QStringLiteral(" AND (%1)").arg(parts.join(QStringLiteral(" OR ")));
    }
    if (const std::optional<QString> column = sortColumn(conditions.sortIndex))
        sql += QStringLiteral(" ORDER BY H.%1 %2")
                   .arg(*column, conditions.sortDesc ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    statement.text = sql;
    return statement;
}

SendResultStatement recentErrorStatement(const QDateTime &now)
{
    // Only the date is compared, so the first day counts in full: at 15:00 on 8 May the limit is 1
    // May, morning sales included.
    return { QStringLiteral("SELECT COUNT(*) FROM HEADER_TABLE WHERE HTTP_STATUS = '470' AND SELLDATE >= ?"),
        { now.addSecs(-168 * 3600).date() } };
}

SendResultList search(QSqlDatabase db, const SendResultConditions &conditions, const QDateTime &now)
{
    SendResultList list;
    try {
        // The count has its own try block, so its failure does not stop the list from being read.
        const QList<QSqlRecord> count = readRows(db, recentErrorStatement(now));
        list.recentErrors = count.isEmpty() ? 0 : count.first().value(0).toInt();
    } catch (const AppError &) {
        list.recentErrors = -1;
    }
    try {
        list.rows = readRows(db, listStatement(conditions, true));
        return list;
    } catch (const AppError &) {
        list.withGoodsLines = false;
    }
    try {
        list.rows = readRows(db, listStatement(conditions, false));
    } catch (const AppError &) {
        list.error = QString::fromUtf8(kReadFailed);
    }
    return list;
}

SendResultList searchOn(
    const ConnectionTarget &target, const SendResultConditions &conditions, const QDateTime &now)
{
    // Outlives the queries made inside search, which are gone before this connection is destroyed.
    CycleConnection connection(QStringLiteral("SendResultList"), target);
    if (!connection.answers()) {
        SendResultList list;
        list.error = QString::fromUtf8(kReadFailed);
        return list;
    }
    return search(connection.database(), conditions, now);
}

ButtonStates buttonStates(const QSqlRecord *row, bool browseMode)
{
    ButtonStates states;
    if (!row || fieldText(row->value(QStringLiteral("MASTER_SER"))).isEmpty())
        return states;
    // One negative total is enough: -5000 and 0 leave only confirm on. A null total reads as 0 and
    // does not make a cancellation.
    const bool cancellation = row->value(QStringLiteral("GENERALTOTAL")).toLongLong() < 0
        || row->value(QStringLiteral("CONSUMTOTAL")).toLongLong() < 0;
    states.confirm = true;
    states.cancel = states.reuse = !cancellation && !browseMode;
    return states;
}

QStringList viewerLines(QSqlDatabase db, const QSqlRecord &row)
{
    QStringList lines;
    const QString separator = QStringLiteral("---------国税庁サーバー 返信内容---------");
    const QString state = fieldText(row.value(QStringLiteral("HTTP_STATUS_MES")));
    try {
        if (fieldText(row.value(QStringLiteral("HTTP_STATUS"))).trimmed() == QStringLiteral("470")) {
            lines << QStringLiteral("【購入記録情報は、免税販売管理システムで受け付けされていません。】")
                  << QStringLiteral(
                         "「データ確認・修正」ボタンからデータを呼び出し、下記エラー項目を修正のうえ"
                         "再登録してください。");
        }
        QSqlQuery answer(db);
        SqlPrepare(answer,
            QStringLiteral("SELECT FIRST 1 REC_MASTER_SER, RECEIVENO FROM REC_HEADER_TABLE "
                           "WHERE SEND_MASTER_SER = ? ORDER BY REC_MASTER_SER DESC"));
        answer.addBindValue(row.value(QStringLiteral("MASTER_SER")));
        SqlExec(answer);
        // Without an answer the state comes before the separator, with one it comes after. This
        // return also skips the error-text lookup.
        if (!answer.next()) {
            lines << state << separator;
            return lines;
        }
        const QVariant answerKey = answer.value(0);
        const QString receiveNo = TrimCharPadding(answer.value(1).toString());
        lines << separator << state
              << QStringLiteral("受付番号:")
                + (receiveNo.left(4) == QStringLiteral("null") ? QStringLiteral("未受付") : receiveNo);
        QSqlQuery details(db);
        SqlPrepare(details,
            QStringLiteral(
                "SELECT ERR_CODE FROM REC_DETAILS_TABLE WHERE REC_MASTER_SER = ? ORDER BY DETAILNO"));
        details.addBindValue(answerKey);
        SqlExec(details);
        while (details.next())
            lines << QStringLiteral("処理結果コード↓↓↓") << details.value(0).toString().trimmed();

        QSqlQuery message(db);
        SqlPrepare(message,
            QStringLiteral("SELECT FIRST 1 ERR_MESS FROM ERROR_TABLE WHERE ERR_CODE LIKE ? ESCAPE '\\'"));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // The first 13 characters must match literally, while the unescaped underscores stand
            // for exactly two more characters of any kind.
            message.addBindValue(escapedLike(lines.at(i).left(13)) + QStringLiteral("__"));
            SqlExec(message);
            if (message.next())
                lines[i] += u':' + message.value(0).toString().trimmed();
            message.finish();
        }
    } catch (const AppError &) {
        // the memo keeps what was found before the error
    }
    return lines;
}

QString fieldText(const QVariant &value)
{
    // Without this a null number would be shown as 0, since that is what its toString gives.
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    default:
        return TrailingBlanksTrimmed(value.toString());
    }
}

} // namespace SendResultQuery
