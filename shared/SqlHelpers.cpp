/*
 * Builds SQL text and search patterns, turns driver errors into messages for the user, and asks
 * the server for a statement's plan. The functions keep no state between calls. SqlContainsTest
 * and SqlContainsPattern belong together: one writes the condition, the other the value bound to
 * its placeholder, and both rely on the same length limit.
 */
#include "shared/SqlHelpers.h"

#include "shared/FirebirdClient.h"

#include <QSqlQuery>
#include <QSqlResult>
#include <algorithm>
#include <vector>

// A count of 3 gives "?, ?, ?"; 0 gives an empty string.
QString SqlPlaceholders(qsizetype count)
{
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QString SqlInsertStatement(const QString &table, const QStringList &columns)
{
    // Table T with columns A and B gives "INSERT INTO T (A, B) VALUES (?, ?)". Names go in as
    // given, because only values can be bound; the caller binds them in column order.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), SqlPlaceholders(columns.size()));
}

namespace {

// Longer than any column a search looks into.
constexpr int kPatternChars = 1000;

} // namespace

QString SqlContainsTest(const QString &column)
{
    // Without the cast, Firebird types the parameter after the column, and a pattern longer than
    // the column would raise an error. The 2 makes room for the percent signs: 1000 + 2 = 1002.
    return column + QStringLiteral(" LIKE CAST(? AS VARCHAR(%1))").arg(kPatternChars + 2);
}

QString SearchTextCut(const QString &text)
{
    qsizetype end = std::min<qsizetype>(text.size(), kPatternChars);
    // If the 1000th code unit is the first half of a surrogate pair, the cut falls to 999 units.
    // Shorter texts pass whole.
    if (end < text.size() && text.at(end - 1).isHighSurrogate())
        --end; // never half a character
    return text.left(end);
}

QString SqlContainsPattern(const QString &text)
{
    return QLatin1Char('%') + SearchTextCut(text) + QLatin1Char('%');
}

QString TrimCharPadding(const QString &text)
{
    // Only plain spaces at the end go; leading spaces and full-width ones stay.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

bool IsLockConflictText(const QString &text)
{
    static const QStringList kConflicts { QStringLiteral("update conflicts with concurrent update"),
        QStringLiteral("deadlock"), QStringLiteral("lock conflict"), QStringLiteral("lock time-out") };
    for (const QString &conflict : kConflicts) {
        if (text.contains(conflict, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString ConnectionFailureText(const QString &driverText)
{
    // True when the driver's text contains one of the signs, in any letter case. Encryption is
    // tested first, so a text with signs of both kinds gets the encryption message. The driver's
    // own words are kept in every case.
    const auto tells = [&](std::initializer_list<const char *> signs) {
        return std::any_of(signs.begin(), signs.end(),
            [&](const char *sign) { return driverText.contains(QLatin1String(sign), Qt::CaseInsensitive); });
    };
    if (tells({ "wire encryption", "wirecrypt", "wire crypt" }))
        return QStringLiteral("データベースサーバーが通信の暗号化に対応していないため、接続しませんでした。"
                              "サーバーの設定（WireCrypt）を確認してください。\r\n")
            + driverText;
    // What the client sees when no login method of the server is one it accepts.
    if (tells({ "Error occurred during login", "No matching plugins" }))
        return QStringLiteral("データベースサーバーにログインできませんでした。サーバーが SRP 認証に対応して"
                              "いない可能性があります。サーバーの設定（AuthServer）を確認してください。\r\n")
            + driverText;
    return driverText;
}

const QString kUtf8ConnectOptions = QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
const QString kAnswerProbeStatement = QStringLiteral("SELECT 1 FROM RDB$DATABASE");
const QString kTableLookUpStatement
    = QStringLiteral("SELECT rdb$relation_name FROM rdb$relations where (rdb$relation_name=:TABLEnm)");

bool ConnectionAnswers(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    // isOpen() only tells what the client believes; fetching a row proves that the server still
    // replies.
    QSqlQuery query(db);
    return query.exec(kAnswerProbeStatement) && query.next();
}

QString SqlFailureText(const QSqlQuery &query, const QString &statement)
{
    return SqlFailureText(statement, query.lastError().text());
}

QString SqlFailureText(const QString &statement, const QString &errorText)
{
    // Both values are filled in by one arg() call, so a percent sign and digit inside the
    // statement are not taken for a placeholder.
    return QStringLiteral("データベースエラー：%1\r\n%2").arg(statement.simplified().left(80), errorText);
}

QString SqlPlanOf(QSqlDatabase db, const QString &statement)
{
    QSqlQuery query(db);
    SqlPrepare(query, statement);
    const QVariant handle = query.result()->handle();
    // The handle's type depends on the driver, so it is checked before the cast below. The query
    // still owns the statement and must outlive the info call.
    if (handle.metaType() != QMetaType::fromType<isc_stmt_handle>() || !handle.constData())
        throw AppError(QStringLiteral("no Firebird statement: ") + statement);
    isc_stmt_handle stmt = *static_cast<const isc_stmt_handle *>(handle.constData());
    const char items[] = { isc_info_sql_get_plan };
    std::vector<char> reply(32768);
    ISC_STATUS_ARRAY status {};
    if (Fbclient::isc_dsql_sql_info(
            status, &stmt, short(sizeof items), items, short(reply.size()), reply.data())
            != 0
        || reply[0] != isc_info_sql_get_plan)
        throw AppError(QStringLiteral("no plan read: ") + statement);
    // The reply holds one item byte, two length bytes with the low one first, then the text:
    // length bytes 44 and 1 mean 44 + 256 = 300 bytes from offset 3.
    const int length = int(Fbclient::isc_vax_integer(reply.data() + 1, 2));
    return QString::fromUtf8(reply.data() + 3, length).trimmed();
}

void ThrowTransactionFailure(const QSqlDatabase &db, bool starting)
{
    // The error text is copied first, before anything else can use the connection and replace its
    // last error. This function does not return normally.
    const QString text = db.lastError().text();
    NoteEngineIoFailure(db, text);
    throw AppError((starting ? QStringLiteral("データベースエラー：トランザクションを開始できません。\r\n")
                             : QStringLiteral("データベースエラー：コミットできません。\r\n"))
        + text);
}
