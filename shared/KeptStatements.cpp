/*
 * Runs SQL over the attachment of an open Qt Firebird connection by calling the client library
 * directly, so that prepared statements outlive a transaction and are found again by their text. A
 * KeptTransaction starts the engine's transaction, and query() hands out a KeptQuery, which is
 * executed, fetched row by row and read by column. commit() ends the work; destruction without it
 * rolls back. The statements are held per thread and connection name, and are dropped when the
 * connection has a different attachment or driver.
 */
#include "shared/KeptStatements.h"

#include "shared/AppError.h"
#include "shared/EngineIoFailure.h"
#include "shared/FirebirdClient.h"
#include "shared/FirebirdEnv.h"
#include "shared/SqlHelpers.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDriver>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

// More than one sale's registration asks for (the code names' statement takes one shape per set of
// codes); the least recently used beyond it is freed.
constexpr int kMostKept = 32;

// The attachment the connection's driver has open (Qt's QIBASE driver gives its handle), 0 when the
// connection is closed or not a Firebird one.
isc_db_handle attachmentOf(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return 0;
    const QVariant handle = db.driver()->handle();
    // The driver returns its handle as an untyped variant; the type must match exactly before its
    // bytes may be read as an attachment handle.
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>() || !handle.constData())
        return 0;
    return *static_cast<const isc_db_handle *>(handle.constData());
}

// The engine's words of a failed call, as Qt's driver puts them: its messages joined by " - ", then
// what was being done.
QString statusText(const ISC_STATUS *status, const char *what)
{
    QString text;
    char buffer[512];
    const ISC_STATUS *next = status;
    // fb_interpret writes one message per call and moves the pointer on, until it returns 0 at the
    // end of the vector.
    while (Fbclient::fb_interpret(buffer, sizeof buffer, &next)) {
        if (!text.isEmpty())
            text += QLatin1String(" - ");
        text += QString::fromUtf8(buffer);
    }
    return text + QLatin1Char(' ') + QLatin1String(what);
}

// The engine reports an error as a leading 1 followed by a non-zero code. A vector that carries
// only warnings has 0 in the second place and does not count as failed.
bool failed(const ISC_STATUS *status)
{
    return status[0] == 1 && status[1] > 0;
}

// Gives a zeroed area with room for at least one variable, even for a statement without columns or
// parameters. It comes from calloc, so it must be released with std::free, not delete.
XSQLDA *newSqlda(int count)
{
    auto *sqlda = static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(std::max(count, 1))));
    sqlda->version = SQLDA_VERSION1;
    sqlda->sqln = short(std::max(count, 1));
    return sqlda;
}

// Firebird's dates count days from 17 November 1858.
constexpr qint64 kBaseDateJulianDay = 2400001;
const QDate kBaseDate = QDate::fromJulianDay(kBaseDateJulianDay);

// Stores a number as the engine keeps NUMERIC: an integer with a negative decimal scale. With
// scale -2 the value 0.126 becomes 12.6, and adding 0.5 and taking the floor stores 13. The copy
// goes through memcpy because the buffer is plain bytes.
template <typename T> void putScaled(const QVariant &value, int scale, char *data)
{
    T number;
    if (scale < 0)
        number = static_cast<T>(std::floor(0.5 + value.toDouble() * std::pow(10.0, -scale)));
    else
        number = value.value<T>();
    std::memcpy(data, &number, sizeof number);
}

// The reverse of putScaled: a stored 1234 with scale -2 comes back as the double 12.34, while an
// unscaled number keeps its integer type.
template <typename T> QVariant scaled(const char *data, int scale)
{
    T number;
    std::memcpy(&number, data, sizeof number);
    if (scale >= 0)
        return QVariant::fromValue(number);
    return double(number) * std::pow(10.0, scale);
}

// The type a NULL of the column comes back as.
QMetaType nullType(const XSQLVAR &var)
{
    // The lowest bit of sqltype only says that the value may be NULL, so it is masked off before
    // types are compared, here and in the other switches.
    switch (var.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QMetaType::fromType<QString>();
    case SQL_LONG:
    case SQL_SHORT:
        return var.sqlscale < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<int>();
    case SQL_INT64:
        return var.sqlscale < 0 ? QMetaType::fromType<double>() : QMetaType::fromType<qlonglong>();
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType::fromType<double>();
    case SQL_TIMESTAMP:
        return QMetaType::fromType<QDateTime>();
    case SQL_TYPE_TIME:
        return QMetaType::fromType<QTime>();
    case SQL_TYPE_DATE:
        return QMetaType::fromType<QDate>();
    case SQL_BOOLEAN:
        return QMetaType::fromType<bool>();
    default:
        return {};
    }
}

} // namespace

// One prepared statement with its parameter and column buffers.
struct KeptQuery::Statement {
    QString text;
    isc_stmt_handle handle = 0;
    XSQLDA *in = nullptr;
    XSQLDA *out = nullptr;
    // The variables of the two areas point into these buffers, so a buffer must not be resized
    // without laying its area out again.
    std::vector<char> inData;
    std::vector<char> outData;
    int type = 0; // isc_info_sql_stmt_*
    bool cursorOpen = false;
    quint64 lastUse = 0; // serial of the KeptTransaction that last asked for it

    // Releases memory only and makes no client call. Whoever discards a statement on a live
    // attachment must call free() first, or the engine keeps it until the attachment ends.
    ~Statement()
    {
        std::free(in);
        std::free(out);
    }
    bool isSelect() const
    {
        return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    }

    // Points every variable of the area at room of its own in `data`, with a null indicator.
    static void layOut(XSQLDA *sqlda, std::vector<char> &data)
    {
        std::vector<std::size_t> offsets;
        std::size_t size = 0;
        for (int i = 0; i < sqlda->sqld; ++i) {
            XSQLVAR &var = sqlda->sqlvar[i];
            // Each value starts on a multiple of 8 and each indicator on a multiple of 2. A
            // VARCHAR of 10 bytes at offset 0 takes 12 with its length prefix, its indicator sits
            // at 12, and the next value starts at 16.
            size = (size + 7) & ~std::size_t(7);
            offsets.push_back(size);
            // A varying text is stored with a two-byte length before its bytes, which sqllen does
            // not include.
            size += std::size_t(var.sqllen) + ((var.sqltype & ~1) == SQL_VARYING ? sizeof(short) : 0);
            size = (size + 1) & ~std::size_t(1);
            offsets.push_back(size);
            size += sizeof(short);
        }
        // The buffer gets its final size before any pointer is taken, since growing it later would
        // move it. One byte is the minimum, so that it is never empty.
        data.assign(std::max<std::size_t>(size, 1), 0);
        for (int i = 0; i < sqlda->sqld; ++i) {
            XSQLVAR &var = sqlda->sqlvar[i];
            var.sqldata = data.data() + offsets[2 * i];
            var.sqlind = reinterpret_cast<short *>(data.data() + offsets[2 * i + 1]);
            var.sqltype |= 1; // every value may be NULL, each parameter too
        }
    }

    // The engine's statement freed on its attachment. A statement of an attachment that is gone
    // is gone with it: the client then only answers that the handle is no longer valid.
    void free()
    {
        if (!handle)
            return;
        ISC_STATUS_ARRAY status {};
        ClearStaleErrno();
        Fbclient::isc_dsql_free_statement(status, &handle, DSQL_drop);
        // A zero handle marks the statement as freed, so a second call does nothing.
        handle = 0;
    }

    // Allocates the statement on the attachment, prepares and describes it: the engine's text of a
    // failure, empty when none.
    QString prepare(isc_db_handle &attachment, isc_tr_handle &transaction)
    {
        ISC_STATUS_ARRAY status {};
        ClearStaleErrno();
        Fbclient::isc_dsql_allocate_statement(status, &attachment, &handle);
        if (failed(status))
            return statusText(status, "Could not allocate statement");
        // The length 0 in the prepare call tells the client that the text ends with a NUL, which
        // constData() supplies. No column area is passed, because describe() builds it afterwards.
        const QByteArray bytes = text.toUtf8();
        Fbclient::isc_dsql_prepare(
            status, &transaction, &handle, 0, bytes.constData(), SQL_DIALECT_V6, nullptr);
        if (failed(status))
            return statusText(status, "Could not prepare statement");
        if (!describe(false, out, outData, status))
            return statusText(status, "Could not describe statement");
        if (!describe(true, in, inData, status))
            return statusText(status, "Could not describe input statement");
        const char items[] = { isc_info_sql_stmt_type };
        char reply[16] {};
        Fbclient::isc_dsql_sql_info(status, &handle, short(sizeof items), items, short(sizeof reply), reply);
        if (failed(status))
            return statusText(status, "Could not get query info");
        // The reply holds the item byte, a two-byte length and the value, low byte first. After
        // the item byte, 4 0 1 0 0 0 means length 4 and value 1.
        type = int(Fbclient::isc_vax_integer(reply + 3, short(Fbclient::isc_vax_integer(reply + 1, 2))));
        return {};
    }

    // The columns, or the parameters, described into an area wide enough (the first description
    // tells how many there are) and laid out.
    bool describe(bool parameters, XSQLDA *&sqlda, std::vector<char> &data, ISC_STATUS *status)
    {
        const auto describeInto = [&](XSQLDA *area) {
            if (parameters)
                Fbclient::isc_dsql_describe_bind(status, &handle, SQL_DIALECT_V6, area);
            else
                Fbclient::isc_dsql_describe(status, &handle, SQL_DIALECT_V6, area);
            return !failed(status);
        };
        // An area with one variable is enough to learn the count, because the engine sets sqld to
        // the real number even when it exceeds the room given.
        XSQLDA *probe = newSqlda(1);
        const bool described = describeInto(probe);
        const int count = probe->sqld;
        std::free(probe);
        if (!described)
            return false;
        // Null on the first call, which std::free accepts.
        std::free(sqlda);
        sqlda = newSqlda(count);
        if (!describeInto(sqlda))
            return false;
        layOut(sqlda, data);
        return true;
    }

    // Ends the result set but keeps the statement prepared, so it can be executed again. Without
    // an open cursor it does nothing.
    void closeCursor()
    {
        if (!cursorOpen)
            return;
        // Cleared before the call, whose result is not examined, so the cursor is not closed
        // twice.
        cursorOpen = false;
        ISC_STATUS_ARRAY status {};
        ClearStaleErrno();
        Fbclient::isc_dsql_free_statement(status, &handle, DSQL_close);
    }
};

// A connection's kept statements and the attachment they belong to.
struct KeptTransaction::Kept {
    isc_db_handle attachment = 0;
    const QSqlDriver *driver = nullptr;
    std::map<QString, std::unique_ptr<KeptQuery::Statement>> statements;
    // Counts successful prepares on this attachment, including statements dropped since to make
    // room.
    quint64 prepared = 0;
    // The KeptTransaction now alive on this connection, null when there is none. It is a plain
    // pointer that the transaction sets and clears itself.
    KeptTransaction *open = nullptr;

    // The engine's statements are freed before their buffers go, as the destructor would leave
    // them allocated in the engine. No KeptQuery may refer to them any more.
    void dropAll()
    {
        for (auto &[text, statement] : statements)
            statement->free();
        statements.clear();
    }
    // The same attachment as the connection's now, or nothing kept: every statement of another
    // attachment (closed, or replaced by a reopening) is dropped.
    void follow(const QSqlDatabase &db, isc_db_handle now)
    {
        // Both the handle and the driver object must be the same; a difference in either means
        // that the kept handles belong elsewhere.
        if (attachment == now && driver == db.driver())
            return;
        dropAll();
        attachment = now;
        driver = db.driver();
        prepared = 0;
    }
};

// Per thread, as Qt's connections are: connection name -> its kept statements. Nothing here calls
// the client when a thread ends; the statements of a connection still open then end with it.
std::map<QString, KeptTransaction::Kept> &KeptTransaction::keptOfThread()
{
    // A std::map does not move its entries when others are added, so the pointer a transaction
    // keeps to its own entry stays valid.
    thread_local std::map<QString, Kept> kept;
    return kept;
}

KeptQuery::KeptQuery(KeptTransaction &transaction, Statement &statement)
    : m_transaction(transaction)
    , m_statement(statement)
{
}

// Copies the collected values into the parameter buffer, closes the previous result and executes.
// A value that cannot be bound raises AppError before the engine is called.
void KeptQuery::exec()
{
    m_transaction.checkAttachment();
    Statement &s = m_statement;
    // The values are taken out at once, so the next execution starts with none, even when this one
    // fails.
    const QVariantList values = std::exchange(m_values, {});
    if (values.size() != s.in->sqld)
        throw AppError(SqlFailureText(s.text,
            QStringLiteral("Parameter mismatch, expected %1, got %2 parameters")
                .arg(s.in->sqld)
                .arg(values.size())));
    for (int i = 0; i < s.in->sqld; ++i) {
        XSQLVAR &var = s.in->sqlvar[i];
        const QVariant &value = values.at(i);
        // For a NULL only the indicator is set to -1; the old bytes in the value's place are
        // ignored.
        if (!value.isValid() || value.isNull()) {
            *var.sqlind = -1;
            continue;
        }
        *var.sqlind = 0;
        char *data = var.sqldata;
        switch (var.sqltype & ~1) {
        case SQL_INT64:
            putScaled<qint64>(value, var.sqlscale, data);
            break;
        case SQL_LONG:
            if (var.sqllen == 4)
                putScaled<qint32>(value, var.sqlscale, data);
            else
                putScaled<qint64>(value, 0, data);
            break;
        case SQL_SHORT:
            putScaled<qint16>(value, var.sqlscale, data);
            break;
        case SQL_FLOAT: {
            const float number = value.toFloat();
            std::memcpy(data, &number, sizeof number);
            break;
        }
        case SQL_DOUBLE: {
            const double number = value.toDouble();
            std::memcpy(data, &number, sizeof number);
            break;
        }
        case SQL_TIMESTAMP: {
            // The engine counts whole days from the base date and the time of day in
            // ten-thousandths of a second. One in the morning is 3,600,000 ms, stored as
            // 36,000,000.
            const QDateTime when = value.toDateTime();
            ISC_TIMESTAMP stamp;
            stamp.timestamp_date = ISC_DATE(kBaseDate.daysTo(when.date()));
            stamp.timestamp_time = ISC_TIME(when.time().msecsSinceStartOfDay() * 10);
            std::memcpy(data, &stamp, sizeof stamp);
            break;
        }
        case SQL_TYPE_TIME: {
            const ISC_TIME time = ISC_TIME(value.toTime().msecsSinceStartOfDay() * 10);
            std::memcpy(data, &time, sizeof time);
            break;
        }
        case SQL_TYPE_DATE: {
            const ISC_DATE date = ISC_DATE(kBaseDate.daysTo(value.toDate()));
            std::memcpy(data, &date, sizeof date);
            break;
        }
        case SQL_VARYING: {
            // As Qt's driver binds a text: its UTF-8 bytes, cut to the parameter's width in bytes.
            const QByteArray text = value.toString().toUtf8();
            const short length = short(std::min<qsizetype>(text.size(), var.sqllen));
            std::memcpy(data, &length, sizeof length);
            std::memcpy(data + sizeof length, text.constData(), std::size_t(length));
            break;
        }
        case SQL_TEXT: {
            // A fixed-width text must fill its width exactly: with width 5, "AB" gets three
            // blanks, and a longer text is cut to 5 bytes.
            const QByteArray text = value.toString().toUtf8().leftJustified(var.sqllen, ' ', true);
            std::memcpy(data, text.constData(), std::size_t(var.sqllen));
            break;
        }
        case SQL_BOOLEAN: {
            const bool flag = value.toBool();
            std::memcpy(data, &flag, sizeof flag);
            break;
        }
        default:
            throw AppError(SqlFailureText(s.text,
                QStringLiteral("parameter %1 of an unsupported type %2").arg(i).arg(var.sqltype & ~1)));
        }
    }
    // A select that still has an open cursor cannot be executed again, so rows left unread from
    // the last run are given up here.
    s.closeCursor();
    ISC_STATUS_ARRAY status {};
    ClearStaleErrno();
    Fbclient::isc_dsql_execute(
        status, &m_transaction.m_transaction, &s.handle, SQL_DIALECT_V6, s.in->sqld > 0 ? s.in : nullptr);
    if (failed(status)) {
        const QString text = statusText(status, "Unable to execute query");
        // The failure text is passed on before the exception, so that the constructor of a later
        // transaction can renew the connection when the text tells of an I/O failure.
        NoteEngineIoFailure(m_transaction.m_db, text);
        throw AppError(SqlFailureText(s.text, text));
    }
    // Only a select leaves rows to fetch; for other statements next() returns false straight away.
    s.cursorOpen = s.isSelect();
}

// Fetches one row into the statement's column buffer, where value() reads it. Each fetch
// overwrites the row before, so values must be taken first.
bool KeptQuery::next()
{
    Statement &s = m_statement;
    if (!s.cursorOpen)
        return false;
    ISC_STATUS_ARRAY status {};
    ClearStaleErrno();
    const ISC_STATUS fetched = Fbclient::isc_dsql_fetch(status, &s.handle, SQL_DIALECT_V6, s.out);
    // The client returns 100 when no row is left. That is no failure, so it is tested first. The
    // cursor is closed, and further calls return false.
    if (fetched == 100) {
        s.closeCursor();
        return false;
    }
    if (failed(status)) {
        const QString text = statusText(status, "Could not fetch next item");
        NoteEngineIoFailure(m_transaction.m_db, text);
        // Closed before the exception, so that a caller who goes on does not fetch from a broken
        // cursor.
        s.closeCursor();
        throw AppError(SqlFailureText(s.text, text));
    }
    return true;
}

// Converts a column of the current row back to a Qt type, reversing the encodings of exec(). It is
// meaningful only after next() has returned true. A column number out of range gives an invalid
// variant.
QVariant KeptQuery::value(int column) const
{
    const Statement &s = m_statement;
    if (column < 0 || column >= s.out->sqld)
        return {};
    const XSQLVAR &var = s.out->sqlvar[column];
    // layOut() set the nullable bit on each column, so the indicator exists; a non-zero one means
    // NULL. The result is a null variant that still carries the column's type.
    if ((var.sqltype & 1) && *var.sqlind)
        return QVariant(nullType(var));
    const char *data = var.sqldata;
    switch (var.sqltype & ~1) {
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, data, sizeof length);
        return QString::fromUtf8(data + sizeof length, length);
    }
    case SQL_TEXT:
        // With the blanks to the column's width in bytes, as Qt's driver gives it.
        return QString::fromUtf8(data, var.sqllen);
    case SQL_INT64:
        return scaled<qint64>(data, var.sqlscale);
    case SQL_LONG:
        return var.sqllen == 4 ? scaled<qint32>(data, var.sqlscale) : scaled<qint64>(data, 0);
    case SQL_SHORT: {
        qint16 number;
        std::memcpy(&number, data, sizeof number);
        // Widened to int, the type that nullType() gives for an unscaled SMALLINT, so that NULL
        // and non-NULL values of a column agree in type.
        return var.sqlscale < 0 ? QVariant(number * std::pow(10.0, var.sqlscale)) : QVariant(int(number));
    }
    case SQL_FLOAT: {
        float number;
        std::memcpy(&number, data, sizeof number);
        return double(number);
    }
    case SQL_DOUBLE: {
        double number;
        std::memcpy(&number, data, sizeof number);
        return number;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP stamp;
        std::memcpy(&stamp, data, sizeof stamp);
        // Ten units make a millisecond, so 36,000,000 becomes 3,600,000 ms, which is 01:00. Digits
        // below a millisecond are lost.
        return QDateTime(kBaseDate.addDays(stamp.timestamp_date),
            QTime::fromMSecsSinceStartOfDay(int(stamp.timestamp_time / 10)));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME time;
        std::memcpy(&time, data, sizeof time);
        return QTime::fromMSecsSinceStartOfDay(int(time / 10));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE date;
        std::memcpy(&date, data, sizeof date);
        return kBaseDate.addDays(date);
    }
    case SQL_BOOLEAN: {
        bool flag;
        std::memcpy(&flag, data, sizeof flag);
        return flag;
    }
    default:
        return {};
    }
}

// Asks the engine for the record counts of the last execution and picks the one for this kind of
// statement. Other kinds of statement, and a failed request, give -1.
int KeptQuery::numRowsAffected()
{
    Statement &s = m_statement;
    char countType = 0;
    switch (s.type) {
    case isc_info_sql_stmt_update:
        countType = isc_info_req_update_count;
        break;
    case isc_info_sql_stmt_delete:
        countType = isc_info_req_delete_count;
        break;
    case isc_info_sql_stmt_insert:
        countType = isc_info_req_insert_count;
        break;
    case isc_info_sql_stmt_select:
        countType = isc_info_req_select_count;
        break;
    default:
        return -1;
    }
    const char items[] = { isc_info_sql_records };
    char reply[64] {};
    ISC_STATUS_ARRAY status {};
    ClearStaleErrno();
    Fbclient::isc_dsql_sql_info(status, &s.handle, short(sizeof items), items, short(sizeof reply), reply);
    if (failed(status) || reply[0] != isc_info_sql_records)
        return -1;
    // After three header bytes come groups of a count type, a two-byte length and the number, up
    // to the end mark. Since the engine can report several kinds of count, the loop goes on until
    // the type matches. For example, the group type, 4 0, 7 0 0 0 means 7 rows.
    for (const char *at = reply + 3; at < reply + sizeof reply - 3 && *at != isc_info_end;) {
        const char type = *at++;
        const short length = short(Fbclient::isc_vax_integer(at, 2));
        at += 2;
        // A length that reaches past the buffer stops the loop before anything outside it is read.
        if (length < 0 || at + length > reply + sizeof reply)
            break;
        const int count = int(Fbclient::isc_vax_integer(at, length));
        at += length;
        if (type == countType)
            return count;
    }
    return -1;
}

void KeptQuery::finish()
{
    // The statement stays prepared, and exec() may be called again in the same transaction.
    m_statement.closeCursor();
}

// Starts the transaction after bringing the kept statements into line with the connection. The
// renewal must come before the handle is read, since it can replace the attachment.
KeptTransaction::KeptTransaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    ClearStaleErrno();
    // After an I/O failure on its file the attachment's cache may be wrong: a fresh one writes. A
    // renewal gives the connection a new attachment, which the kept statements follow below.
    if (!RenewAfterEngineIoFailure(m_db))
        ThrowTransactionFailure(m_db, true);
    const isc_db_handle attachment = attachmentOf(m_db);
    if (!attachment)
        throw AppError(QStringLiteral("データベースエラー：トランザクションを開始できません。\r\n")
            + QStringLiteral("データベースに接続していません。"));
    Kept &kept = keptOfThread()[m_db.connectionName()];
    // One transaction at a time per connection name and thread: the statements and their buffers
    // are shared, so a second one would overwrite the first one's parameters and rows.
    if (kept.open)
        throw AppError(QStringLiteral("データベースエラー：トランザクションを開始できません。\r\n")
            + QStringLiteral("接続「%1」ではもう始まっています。").arg(m_db.connectionName()));
    kept.follow(m_db, attachment);
    ISC_STATUS_ARRAY status {};
    isc_tr_handle transaction = 0;
    // The driver's own kind of transaction (no parameter block: concurrency, wait, read-write).
    Fbclient::isc_start_transaction(status, &transaction, 1, &kept.attachment, 0, nullptr);
    if (failed(status)) {
        const QString text = statusText(status, "Could not start transaction");
        NoteEngineIoFailure(m_db, text);
        throw AppError(QStringLiteral("データベースエラー：トランザクションを開始できません。\r\n") + text);
    }
    // Serials start at 1 on each thread, so the initial lastUse of 0 matches no transaction.
    static thread_local quint64 serial = 0;
    m_serial = ++serial;
    m_transaction = transaction;
    // The entry is marked open only after everything has succeeded. A constructor that throws gets
    // no destructor call, and the mark would block the connection for good.
    m_kept = &kept;
    kept.open = this;
}

// Rolls back unless commit() has succeeded, which is how an exception undoes the work. A failed
// rollback is not reported, as a destructor must not throw. Clearing the mark lets the next
// transaction start.
KeptTransaction::~KeptTransaction()
{
    closeCursors();
    if (m_transaction) {
        ISC_STATUS_ARRAY status {};
        isc_tr_handle transaction = m_transaction;
        ClearStaleErrno();
        Fbclient::isc_rollback_transaction(status, &transaction);
        m_transaction = 0;
    }
    if (m_kept)
        m_kept->open = nullptr;
}

KeptTransaction *KeptTransaction::openOn(const QSqlDatabase &db)
{
    std::map<QString, Kept> &kept = keptOfThread();
    const auto found = kept.find(db.connectionName());
    // An entry left by an earlier driver under the same connection name does not count as open on
    // this connection.
    if (found == kept.end() || !found->second.open || found->second.driver != db.driver())
        return nullptr;
    return found->second.open;
}

// The statements and the transaction belong to the attachment they were made on. When the
// connection was closed or reopened in the meantime, going on would use handles of another
// attachment, so this raises AppError instead.
void KeptTransaction::checkAttachment() const
{
    if (attachmentOf(m_db) != m_kept->attachment)
        throw AppError(QStringLiteral("データベースエラー：接続が途中で切れました。\r\n")
            + QStringLiteral("接続「%1」は開き直されています。").arg(m_db.connectionName()));
}

// Looks the statement up by its exact text, so a difference in spacing or case prepares a second
// one. A new text is prepared inside this transaction and then kept for later ones.
KeptQuery &KeptTransaction::query(const QString &statement)
{
    checkAttachment();
    Kept &kept = *m_kept;
    auto found = kept.statements.find(statement);
    if (found == kept.statements.end()) {
        // The least recently used that this transaction has not asked for makes room.
        while (int(kept.statements.size()) >= kMostKept) {
            auto oldest = kept.statements.end();
            for (auto it = kept.statements.begin(); it != kept.statements.end(); ++it) {
                // Statements with this transaction's serial are passed over, because KeptQuery
                // objects already handed out refer to them.
                if (it->second->lastUse != m_serial
                    && (oldest == kept.statements.end() || it->second->lastUse < oldest->second->lastUse))
                    oldest = it;
            }
            // When this transaction has asked for all the kept statements itself, the limit is
            // exceeded rather than a reference broken.
            if (oldest == kept.statements.end())
                break;
            oldest->second->free();
            kept.statements.erase(oldest);
        }
        auto prepared = std::make_unique<KeptQuery::Statement>();
        prepared->text = statement;
        const QString failure = prepared->prepare(kept.attachment, m_transaction);
        if (!failure.isEmpty()) {
            NoteEngineIoFailure(m_db, failure);
            // The failed statement was not added to the map, so it must be freed here; its
            // destructor would leave an allocated handle in the engine.
            prepared->free();
            throw AppError(SqlFailureText(statement, failure));
        }
        ++kept.prepared;
        found = kept.statements.emplace(statement, std::move(prepared)).first;
    }
    KeptQuery::Statement &s = *found->second;
    s.lastUse = m_serial;
    // The same text gives the same KeptQuery, with one cursor and one row buffer. Executing it
    // again inside a loop over its own rows would end that loop's result.
    for (const auto &query : m_queries) {
        if (&query->m_statement == &s)
            return *query;
    }
    // The vector holds pointers, so references returned earlier stay valid when it grows.
    m_queries.push_back(std::unique_ptr<KeptQuery>(new KeptQuery(*this, s)));
    return *m_queries.back();
}

// Covers the queries this transaction has handed out. Their statements stay prepared for the next
// transaction.
void KeptTransaction::closeCursors()
{
    for (const auto &query : m_queries)
        query->m_statement.closeCursor();
}

// Closes the cursors and makes the work permanent. The connection still counts as in use until
// this object is destroyed, so a new transaction cannot start on it before then.
void KeptTransaction::commit()
{
    closeCursors();
    ISC_STATUS_ARRAY status {};
    ClearStaleErrno();
    // The call works on a copy: after a failure m_transaction is still set, and the destructor
    // rolls back.
    isc_tr_handle transaction = m_transaction;
    Fbclient::isc_commit_transaction(status, &transaction);
    if (failed(status)) {
        const QString text = statusText(status, "Unable to commit transaction");
        NoteEngineIoFailure(m_db, text);
        throw AppError(QStringLiteral("データベースエラー：コミットできません。\r\n") + text);
    }
    // Zero tells the destructor that nothing is left to roll back.
    m_transaction = 0;
}

void DropKeptStatements(const QSqlDatabase &db)
{
    std::map<QString, KeptTransaction::Kept> &kept = KeptTransaction::keptOfThread();
    const auto found = kept.find(db.connectionName());
    // With a transaction open nothing is dropped, because its queries still refer to the
    // statements.
    if (found == kept.end() || found->second.open)
        return;
    found->second.dropAll();
}

KeptStatementCounts KeptStatementsOf(const QSqlDatabase &db)
{
    std::map<QString, KeptTransaction::Kept> &kept = KeptTransaction::keptOfThread();
    const auto found = kept.find(db.connectionName());
    const isc_db_handle now = attachmentOf(db);
    // Statements of an earlier attachment may still be in the map until the next transaction drops
    // them; they are not counted for the present one.
    if (found == kept.end() || !now || found->second.attachment != now || found->second.driver != db.driver())
        return {};
    return { int(found->second.statements.size()), found->second.prepared };
}
