/*
 * Stores purchase records, each a HEADER_TABLE row with its DETAILS_TABLE lines, in the local
 * Firebird database and finds the next one to send. A new record is checked for required values,
 * gets its key and send number from two generators, is inserted and read back, all before a single
 * commit; a corrected one is rewritten only while its status is not 201. storeNew and
 * storeModified work on a copy and assign it to the caller's record after the commit, so a failure
 * leaves that record as it was. The changing methods refuse the headquarters browse mode first.
 * The two key expressions used in searches have to match the indexes defined in the database
 * script.
 */
#include "core/PurchaseRecordStore.h"

#include "core/KestrelDatabase.h"
#include "shared/AppError.h"
#include "shared/DatabaseScript.h"
#include "shared/KeptStatements.h"
#include "shared/SqlHelpers.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString kBrowseRefusal = QStringLiteral("本部閲覧モードのため、データの登録・修正は行えません。");
const QString kAccepted = QStringLiteral("送信済みデータのためデータ訂正が行えませんでした。\r\n"
                                         "データ訂正中に送信された可能性があります\r\n"
                                         "データ訂正が必要な場合は、取消データを改めて作成してください。");

// Widths of the CHAR columns. Qt's driver pads a CHAR value to its width in bytes (four per
// character in UTF8); a record read back carries the blanks of the column's width in characters.
const QHash<QString, int> &charWidths()
{
    // Built at the first call and shared afterwards; the language guarantees a single
    // initialisation even when several threads arrive at once.
    static const QHash<QString, int> widths = {
        { QStringLiteral("SENDERID"), 21 },
        { QStringLiteral("SENDERIDTYPE"), 1 },
        { QStringLiteral("SENDNO"), 17 },
        { QStringLiteral("PROCEDURESID"), 1 },
        { QStringLiteral("VERSION_"), 3 },
        { QStringLiteral("NATION"), 3 },
        { QStringLiteral("STATUS"), 2 },
        { QStringLiteral("DOCTYPE"), 1 },
        { QStringLiteral("PORTTYPE"), 1 },
        { QStringLiteral("PORT"), 3 },
        { QStringLiteral("SHOPID"), 21 },
        { QStringLiteral("SHOPTYPE"), 1 },
        { QStringLiteral("SUMORNOT"), 1 },
        { QStringLiteral("RECEIPTNO"), 10 },
        { QStringLiteral("TRANSORNOT"), 1 },
        { QStringLiteral("LQEXEMPTORNOT"), 1 },
        { QStringLiteral("HTTP_STATUS"), 3 },
        { QStringLiteral("RECENT_RESULT"), 8 },
        { QStringLiteral("COPY"), 1 },
        { QStringLiteral("GOODSTYPE"), 1 },
        { QStringLiteral("JANCODE"), 13 },
        { QStringLiteral("REDUCED"), 1 },
        { QStringLiteral("LQINDIVIDUAL"), 1 },
        { QStringLiteral("LQCODE"), 3 },
    };
    return widths;
}

// NOT NULL columns that the caller fills (Qt's driver would write an empty value for a missing one).
const QStringList kRequiredHeader = QStringLiteral(
    "SENDERID SENDERIDTYPE PROCEDURESID VERSION_ NAME NATION BIRTH STATUS LANDDATE DOCTYPE SHOPID SHOPNAME "
    "SHOPPLACE BIZNAME BIZPLACE SELLDATE TRANSORNOT GENERALTOTAL CONSUMTOTAL LQEXEMPTORNOT")
                                        .split(QLatin1Char(' '));
// MASTER_SER and SENDNO are not required of a line, because insertDetails takes both from the
// header.
const QStringList kRequiredDetail
    = QStringLiteral("SERIAL GOODSTYPE GOODS_NAME NUMBER PRICE REDUCED LQINDIVIDUAL").split(QLatin1Char(' '));

// A column missing from the map and one holding a null variant count the same, since value()
// returns an invalid variant for an unknown name. An empty, non-null string passes. The first
// column found without a value ends the check.
void requireValues(const QVariantMap &row, const QStringList &columns)
{
    for (const QString &column : columns) {
        if (row.value(column).isNull())
            throw AppError(QStringLiteral("必須項目「%1」が設定されていません。").arg(column));
    }
}

// A record without any lines passes, as the loop then has nothing to check.
void requireRecord(const PurchaseRecord &record)
{
    requireValues(record.header, kRequiredHeader);
    for (const QVariantMap &line : record.details)
        requireValues(line, kRequiredDetail);
}

// Column names are put in upper case, because the rest of the code looks values up under
// upper-case names and QVariantMap keys are case-sensitive.
QVariantMap rowOf(const QSqlQuery &query)
{
    QVariantMap row;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i).toUpper();
        QVariant value = query.value(i);
        // -1 marks a column that is not in the width table, such as NAME; its value goes through
        // unchanged.
        const int width = charWidths().value(name, -1);
        if (width >= 0 && value.typeId() == QMetaType::QString && !value.isNull()) {
            const QString text = value.toString();
            // Cuts only when everything beyond the width is blank, so no real text is lost. NATION
            // is 3 wide: "JP" followed by ten blanks becomes "JP" with one blank, the padding of
            // the column itself.
            if (text.size() > width && QStringView(text).mid(width).trimmed().isEmpty())
                value = text.left(width);
        }
        row.insert(name, value);
    }
    return row;
}

// Written in upper case, because Firebird stores unquoted names that way and the look-up in
// RDB$INDICES compares them as text.
const QString kWaitingIndex = QStringLiteral("HEADER_WAITING_IDX");
const QString kVisitorIndex = QStringLiteral("HEADER_VISITOR_IDX");
// The statements kept on the connection beside those built from the column lists.
const QString kStatusStatement = QStringLiteral("select HTTP_STATUS from HEADER_TABLE where MASTER_SER = ?");
// Bound with "HEADER_TABLE" and "NOTE".
const QString kNoteWidthStatement
    = QStringLiteral("SELECT RDB$CHARACTER_LENGTH FROM rdb$relation_fields rf JOIN rdb$fields f ON "
                     "f.rdb$field_name = rf.rdb$field_source WHERE rf.rdb$relation_name = ? "
                     "and rf.rdb$FIELD_NAME = ?");

// The header row's version beside its columns, under a name no column has.
const QString kRecordVersion = QStringLiteral("HEADER_RECORD_VERSION");

// The index's statement as the script that makes new files has it, so both files get the same.
QString indexStatement(const QString &index)
{
    const QStringList statements = SplitSqlScript(DatabaseScriptText(QStringLiteral("kstl.sql")));
    for (const QString &statement : statements) {
        // simplified() turns line breaks and runs of blanks into single blanks, so the layout of
        // the script does not matter. The blank after the name keeps a longer index name with the
        // same beginning from matching.
        if (statement.simplified().startsWith(QStringLiteral("CREATE INDEX ") + index + QLatin1Char(' ')))
            return statement;
    }
    throw AppError(QStringLiteral("索引「%1」の定義が見つかりません。").arg(index));
}

// The number is filled in first and the description last, so a percent sign in the description is
// not taken for a place marker.
QString notWholeText(qint64 masterSer, const QString &what)
{
    return QStringLiteral(
        "登録した記録 %1 を読み返すと、%2\r\n"
        "書き込みは取り消しました。この登録は保存されていません。もう一度登録してください。")
        .arg(masterSer)
        .arg(what);
}

} // namespace

// Keeps a reference to the database and asks it for the connection name and mode at every use, so
// a change of mode takes effect at once. The KestrelDatabase must therefore outlive the store.
PurchaseRecordStore::PurchaseRecordStore(const KestrelDatabase &database, Clock clock)
    : m_connection([&database] { return database.localConnectionName(); })
    , m_mode([&database] { return database.mode(); })
    , m_clock(std::move(clock))
{
    // Without a clock from the caller the local time of the PC is used. The clock dates both the
    // keys and the send numbers.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

// Holds its own copies of the connection name and mode, so it needs no KestrelDatabase and its
// mode stays fixed.
PurchaseRecordStore::PurchaseRecordStore(const QString &connectionName, DbMode mode, Clock clock)
    : m_connection([connectionName] { return connectionName; })
    , m_mode([mode] { return mode; })
    , m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

// The order here is also the order in which values are bound. insertRecord and rewriteRecord
// remove columns from a copy and then use that same copy for the statement and for the binding,
// which keeps each value at its column.
const QStringList &PurchaseRecordStore::headerColumns()
{
    static const QStringList columns = QStringLiteral(
        "MASTER_SER SENDERID SENDERIDTYPE SENDNO PROCEDURESID VERSION_ NAME NATION BIRTH STATUS LANDDATE "
        "DOCTYPE PASSPORTNO LANDINGPERMITNO PORTTYPE DEPARTDATE PORT VEHICLE SHOPID SHOPTYPE SUMORNOT "
        "SHOPNAME SHOPPLACE BIZNAME BIZPLACE SELLDATE SELLTIME RECEIPTNO TRANSORNOT TRANSNAME GENERALTOTAL "
        "CONSUMTOTAL LQEXEMPTORNOT LQTOTAL LQTOTALNUM NOTE HTTP_STATUS HTTP_TIMESTAMP RECENT_RESULT COPY")
                                           .split(QLatin1Char(' '));
    return columns;
}

const QStringList &PurchaseRecordStore::detailColumns()
{
    static const QStringList columns = QStringLiteral(
        "MASTER_SER SERIAL GOODSTYPE GOODS_NAME JANCODE NUMBER UNIT UNITPRICE PRICE REDUCED LQINDIVIDUAL "
        "LQCODE LQALCOHOL LQTAXRATE LQCAPACITY LQNUMBER SENDNO")
                                           .split(QLatin1Char(' '));
    return columns;
}

// Counts days from 30 December 1899, so 1 January 2024 gives 45292. An invalid date gives 0.
qint64 PurchaseRecordStore::daySerial(const QDate &date)
{
    return QDate(1899, 12, 30).daysTo(date);
}

// Puts the day before the last seven digits of the generator: day 45292 and value 12345678 give
// 452922345678. Keys of a later day are larger, and a number could repeat only after ten million
// draws within one day.
qint64 PurchaseRecordStore::masterSerOf(qint64 daySerial, qint64 generatorValue)
{
    return (daySerial % 1000000) * 10000000 + (generatorValue % 10000000);
}

QString PurchaseRecordStore::sendNoOf(const QDateTime &now, std::optional<qint64> generatorValue)
{
    QString sendNo = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    // Adding 1000 keeps the leading zeros of the last three digits: 7 becomes 1007 and gives
    // "007", 1234 becomes 2234 and gives "234". With the 14 digits of the time this fills the 17
    // characters of SENDNO.
    if (generatorValue)
        sendNo += QString::number(*generatorValue + 1000).right(3);
    return sendNo;
}

// Gives MASTER_SER for a record still to be sent and NULL for one with status 201 or 470, so a
// range search over this key leaves out the finished records.
QString PurchaseRecordStore::waitingKey()
{
    // A record without a status has never been answered either: NULL IN (...) is not true, so it
    // gets its key. The engine matches an index expression only when a query repeats it exactly.
    return QStringLiteral("(CASE WHEN HTTP_STATUS IN ('201', '470') THEN NULL ELSE MASTER_SER END)");
}

// The bound is the smallest 64-bit number, so each real key passes, while a comparison with NULL
// is never true.
QString PurchaseRecordStore::pendingCondition()
{
    // Every key, NULL aside; "IS NOT NULL" would not be served by the index.
    return QStringLiteral("(") + waitingKey() + QStringLiteral(" >= -9223372036854775808)");
}

// Takes the passport number, or the landing permit number with a blank in front when there is no
// passport. A trimmed passport number cannot begin with a blank, so permit "A123" and passport
// "A123" stay two visitors.
QString PurchaseRecordStore::visitorKey()
{
    // Repeated exactly by the day check: the engine uses an expression index only then.
    return QStringLiteral("(CASE WHEN COALESCE(TRIM(PASSPORTNO), '') = '' THEN ' ' || TRIM(LANDINGPERMITNO) "
                          "ELSE TRIM(PASSPORTNO) END)");
}

QSqlDatabase PurchaseRecordStore::db() const
{
    // The false keeps Qt from opening a closed connection, so it has to be open already. It is
    // looked up by name at each call instead of being held as a member, which Qt advises against.
    return QSqlDatabase::database(m_connection(), false);
}

// The public methods call this before they begin a transaction, so a refused call draws no number
// and touches no row. The overloads that take a transaction check again because they can be called
// directly.
void PurchaseRecordStore::refuseInBrowseMode() const
{
    if (m_mode() == DbMode::HqBrowse)
        throw AppError(kBrowseRefusal);
}

qint64 PurchaseRecordStore::drawMasterSer()
{
    refuseInBrowseMode();
    return InKeptTransaction(db(), [&](KeptTransaction &transaction) { return drawMasterSer(transaction); });
}

// A Firebird generator stands outside transactions: a number drawn is not given back by a
// rollback, so gaps in the keys are normal, and two PCs drawing at once get different numbers.
qint64 PurchaseRecordStore::drawMasterSer(KeptTransaction &transaction)
{
    refuseInBrowseMode();
    KeptQuery &query
        = transaction.query(QStringLiteral("select gen_id(gen_master_ser, 1) from rdb$database"));
    query.exec();
    if (!query.next())
        throw AppError(SqlFailureText(QStringLiteral("gen_master_ser"), QString()));
    // The value is taken before finish(), which gives up the result so that the kept statement can
    // be run again.
    const qint64 value = query.value(0).toLongLong();
    query.finish();
    return masterSerOf(daySerial(m_clock().date()), value);
}

QString PurchaseRecordStore::NextSendNo()
{
    refuseInBrowseMode();
    return InKeptTransaction(db(), [&](KeptTransaction &transaction) { return NextSendNo(transaction); });
}

QString PurchaseRecordStore::NextSendNo(KeptTransaction &transaction)
{
    refuseInBrowseMode();
    KeptQuery &query = transaction.query(QStringLiteral("select gen_id(gen_sendNo, 1) from rdb$database"));
    query.exec();
    std::optional<qint64> value;
    // A missing row is no error here, unlike in drawMasterSer; the send number is then just the 14
    // digits of the time.
    if (query.next())
        value = query.value(0).toLongLong();
    query.finish();
    return sendNoOf(m_clock(), value);
}

// One statement is executed again for each line. MASTER_SER and SENDNO come from the header,
// whatever the line itself holds, so the lines cannot disagree with it. The header must have both
// before this is called.
void PurchaseRecordStore::insertDetails(const PurchaseRecord &record, KeptTransaction &transaction)
{
    const QStringList &columns = detailColumns();
    KeptQuery &query = transaction.query(SqlInsertStatement(QStringLiteral("DETAILS_TABLE"), columns));
    for (const QVariantMap &line : record.details) {
        for (const QString &column : columns) {
            if (column == QLatin1String("MASTER_SER") || column == QLatin1String("SENDNO"))
                query.addBindValue(record.header.value(column));
            else
                query.addBindValue(line.value(column));
        }
        query.exec();
    }
}

void PurchaseRecordStore::insertRecord(PurchaseRecord &record)
{
    refuseInBrowseMode();
    InKeptTransaction(db(), [&](KeptTransaction &transaction) { insertRecord(record, transaction); });
}

void PurchaseRecordStore::insertRecord(PurchaseRecord &record, KeptTransaction &transaction)
{
    refuseInBrowseMode();
    requireRecord(record);
    QVariantMap &header = record.header;
    // A key the caller has set is kept, and only a missing one is drawn. For the send number an
    // empty string counts as missing too.
    const bool drawKey = header.value(QStringLiteral("MASTER_SER")).isNull();
    const bool drawSendNo = header.value(QStringLiteral("SENDNO")).toString().isEmpty();
    if (drawKey && drawSendNo) {
        // Both generators in one statement, the key first as drawMasterSer and NextSendNo draw them.
        KeptQuery &keys = transaction.query(
            QStringLiteral("select gen_id(gen_master_ser, 1), gen_id(gen_sendNo, 1) from rdb$database"));
        keys.exec();
        if (!keys.next())
            throw AppError(SqlFailureText(QStringLiteral("gen_master_ser"), QString()));
        header.insert(QStringLiteral("MASTER_SER"),
            masterSerOf(daySerial(m_clock().date()), keys.value(0).toLongLong()));
        header.insert(QStringLiteral("SENDNO"), sendNoOf(m_clock(), keys.value(1).toLongLong()));
        keys.finish();
    } else if (drawKey) {
        header.insert(QStringLiteral("MASTER_SER"), drawMasterSer(transaction));
    } else if (drawSendNo) {
        header.insert(QStringLiteral("SENDNO"), NextSendNo(transaction));
    }
    // Overwrites any status the caller passed in. "---" is neither 201 nor 470, so the new record
    // has a waiting key, and without a timestamp nextToSend can return it straight away.
    header.insert(QStringLiteral("HTTP_STATUS"), QStringLiteral("---"));
    header.insert(QStringLiteral("COPY"), QStringLiteral("0"));
    header.insert(QStringLiteral("HTTP_TIMESTAMP"), QVariant());
    header.insert(QStringLiteral("RECENT_RESULT"), QVariant());

    QStringList columns = headerColumns();
    // A column left out of the insert is NULL unless the table gives it a default. Both were set
    // to null in the map above, so the caller's record shows no answer from an earlier sending.
    columns.removeAll(QStringLiteral("HTTP_TIMESTAMP"));
    columns.removeAll(QStringLiteral("RECENT_RESULT"));
    KeptQuery &query = transaction.query(SqlInsertStatement(QStringLiteral("HEADER_TABLE"), columns));
    for (const QString &column : columns)
        query.addBindValue(header.value(column));
    query.exec();
    insertDetails(record, transaction);
}

void PurchaseRecordStore::checkWrittenWhole(const PurchaseRecord &record)
{
    InKeptTransaction(db(), [&](KeptTransaction &transaction) { checkWrittenWhole(record, transaction); });
}

// Run in the transaction that wrote the record, it sees the rows before they are committed, so a
// throw can still prevent the commit. It compares the send number, the two totals and the number
// of lines, not the other columns.
void PurchaseRecordStore::checkWrittenWhole(const PurchaseRecord &record, KeptTransaction &transaction)
{
    const QVariantMap &header = record.header;
    const qint64 key = header.value(QStringLiteral("MASTER_SER")).toLongLong();
    KeptQuery &query = transaction.query(QStringLiteral(
        "select h.SENDNO, h.GENERALTOTAL, h.CONSUMTOTAL, (select count(*) from DETAILS_TABLE d "
        "where d.MASTER_SER = h.MASTER_SER) from HEADER_TABLE h where h.MASTER_SER = ?"));
    query.addBindValue(key);
    query.exec();
    if (!query.next())
        throw AppError(notWholeText(key, QStringLiteral("見出しがありませんでした。")));
    // SENDNO comes back with the blanks of its CHAR column, so both sides are trimmed. A null
    // total reads as 0 on either side.
    const bool headerSame = TrimCharPadding(query.value(0).toString())
            == header.value(QStringLiteral("SENDNO")).toString().trimmed()
        && query.value(1).toLongLong() == header.value(QStringLiteral("GENERALTOTAL")).toLongLong()
        && query.value(2).toLongLong() == header.value(QStringLiteral("CONSUMTOTAL")).toLongLong();
    const qint64 lines = query.value(3).toLongLong();
    // Finished before the checks below, so that a throw does not leave the kept statement with an
    // open result.
    query.finish();
    if (!headerSame)
        throw AppError(notWholeText(key, QStringLiteral("見出しの内容が書き込んだものと違いました。")));
    if (lines != record.details.size())
        throw AppError(notWholeText(key,
            QStringLiteral("明細が %1 件（%2 件のはず）でした。").arg(lines).arg(record.details.size())));
}

void PurchaseRecordStore::rewriteRecord(PurchaseRecord &record)
{
    refuseInBrowseMode();
    InKeptTransaction(db(), [&](KeptTransaction &transaction) { rewriteRecord(record, transaction); });
}

void PurchaseRecordStore::rewriteRecord(PurchaseRecord &record, KeptTransaction &transaction)
{
    refuseInBrowseMode();
    requireRecord(record);
    requireValues(record.header, { QStringLiteral("MASTER_SER"), QStringLiteral("SENDNO") });
    QVariantMap &header = record.header;
    const QVariant key = header.value(QStringLiteral("MASTER_SER"));

    // Reading the status first tells a record that does not exist from one already accepted; the
    // update alone would report zero rows for both.
    KeptQuery &status = transaction.query(kStatusStatement);
    status.addBindValue(key);
    status.exec();
    if (!status.next())
        throw AppError(QStringLiteral("修正するデータが見つかりません。"));
    const QString stored = status.value(0).toString().trimmed();
    status.finish();
    // Only 201 blocks a correction. A record with status 470 may be rewritten.
    if (stored == QLatin1String("201"))
        throw AppError(kAccepted);

    // "R--" gives the record a waiting key again, even if it had ended with 470. HTTP_TIMESTAMP is
    // left as stored, so the time limit of nextToSend still counts from the last try.
    header.insert(QStringLiteral("HTTP_STATUS"), QStringLiteral("R--"));
    header.insert(QStringLiteral("COPY"), QStringLiteral("0"));
    QStringList columns = headerColumns();
    columns.removeAll(QStringLiteral("MASTER_SER"));
    columns.removeAll(QStringLiteral("HTTP_TIMESTAMP"));
    columns.removeAll(QStringLiteral("RECENT_RESULT"));
    QStringList assignments;
    for (const QString &column : columns)
        assignments << column + QStringLiteral(" = ?");
    // The status test again in the statement: an acceptance written meanwhile by the sender wins.
    KeptQuery &update = transaction.query(
        QStringLiteral("update HEADER_TABLE set %1 where MASTER_SER = ? and (HTTP_STATUS is null or "
                       "HTTP_STATUS <> '201')")
            .arg(assignments.join(QStringLiteral(", "))));
    for (const QString &column : columns)
        update.addBindValue(header.value(column));
    update.addBindValue(key);
    update.exec();
    // Zero rows means that the row stopped matching after the status was read above. The throw
    // comes before the old lines are deleted.
    if (update.numRowsAffected() != 1)
        throw AppError(kAccepted);

    // The lines are replaced as a whole instead of being matched one by one, so a correction from
    // five lines to three leaves no fourth or fifth behind.
    KeptQuery &remove = transaction.query(QStringLiteral("delete from details_table where master_ser = ?"));
    remove.addBindValue(key);
    remove.exec();
    insertDetails(record, transaction);
}

// Serves the index and column changes, which run plain QSqlQuery objects instead of kept
// statements.
template <typename F> void PurchaseRecordStore::inTransaction(F &&work)
{
    refuseInBrowseMode();
    RunInTransaction(db(), std::forward<F>(work));
}

// Saves all records or none: if the third of three fails, the first two are not committed either.
// The caller's list then still lacks the drawn keys, so a new attempt draws fresh ones.
void PurchaseRecordStore::storeNew(QList<PurchaseRecord> &records)
{
    refuseInBrowseMode();
    QList<PurchaseRecord> working = records;
    KeptTransaction transaction(db());
    for (PurchaseRecord &record : working)
        insertRecord(record, transaction);
    // All records are read back before the commit, since afterwards a mismatch could no longer be
    // undone with the transaction.
    for (const PurchaseRecord &record : working)
        checkWrittenWhole(record, transaction);
    transaction.commit();
    records = working;
}

// Goes through the list version so that a single record gets the same read-back check; if that
// throws, the last assignment is not reached.
void PurchaseRecordStore::storeNew(PurchaseRecord &record)
{
    QList<PurchaseRecord> records { record };
    storeNew(records);
    record = records.first();
}

// The status "R--" and the other changes are made on the copy, so the caller sees them only once
// they are committed.
void PurchaseRecordStore::storeModified(PurchaseRecord &record)
{
    refuseInBrowseMode();
    PurchaseRecord working = record;
    KeptTransaction transaction(db());
    rewriteRecord(working, transaction);
    checkWrittenWhole(working, transaction);
    transaction.commit();
    record = working;
}

QString PurchaseRecordStore::databaseName() const
{
    return db().databaseName();
}

std::optional<PurchaseRecord> PurchaseRecordStore::read(qint64 masterSer) const
{
    return readRecord(masterSer, false);
}

// The lock on the header row lasts until the transaction ends, so it is of use only inside a
// transaction the caller has already begun on this connection. The lines are read without a lock.
std::optional<PurchaseRecord> PurchaseRecordStore::readLocked(qint64 masterSer) const
{
    refuseInBrowseMode();
    return readRecord(masterSer, true);
}

// Returns nothing when the key does not exist. It begins no transaction of its own for its two
// statements; readTogether() can put one around them.
std::optional<PurchaseRecord> PurchaseRecordStore::readRecord(qint64 masterSer, bool lock) const
{
    QSqlQuery header(db());
    header.setForwardOnly(true);
    SqlPrepare(header,
        lock ? QStringLiteral("select * from HEADER_TABLE where MASTER_SER = ? with lock")
             : QStringLiteral("select * from HEADER_TABLE where MASTER_SER = ?"));
    header.addBindValue(masterSer);
    SqlExec(header);
    if (!header.next())
        return std::nullopt;
    PurchaseRecord record;
    record.header = rowOf(header);
    header.finish();
    readDetails(record, masterSer);
    return record;
}

// Appends to the list, so the record has to come in without lines.
void PurchaseRecordStore::readDetails(PurchaseRecord &record, qint64 masterSer) const
{
    QSqlQuery details(db());
    details.setForwardOnly(true);
    SqlPrepare(details, QStringLiteral("select * from DETAILS_TABLE where MASTER_SER = ? order by SERIAL"));
    details.addBindValue(masterSer);
    SqlExec(details);
    while (details.next())
        record.details << rowOf(details);
}

// Finds a record by MASTER_SER or by SENDNO and uses the first row if several match. The header,
// count and lines are read in one transaction, and counted is called inside it, before the first
// line is read, so a slow callback keeps the transaction open.
std::optional<PurchaseRecord> PurchaseRecordStore::readByKey(
    const QString &key, bool byMasterSer, const std::function<void(int)> &counted) const
{
    return RunInTransaction(db(), [&]() -> std::optional<PurchaseRecord> {
        QSqlQuery header(db());
        header.setForwardOnly(true);
        SqlPrepare(header,
            byMasterSer ? QStringLiteral("select * from header_table where (master_ser = :p0)")
                        : QStringLiteral("select * from header_table where (sendno = :p0)"));
        header.bindValue(QStringLiteral(":p0"), key);
        SqlExec(header);
        if (!header.next())
            return std::nullopt;
        PurchaseRecord record;
        record.header = rowOf(header);
        header.finish();
        // The lines are found by the key from the header row, since the caller's key may be a send
        // number.
        const QVariant masterSer = record.header.value(QStringLiteral("MASTER_SER"));

        QSqlQuery count(db());
        SqlPrepare(count, QStringLiteral("select count(serial) from details_table where (master_ser = :p0)"));
        count.bindValue(QStringLiteral(":p0"), masterSer);
        SqlExec(count);
        const int rows = count.next() ? count.value(0).toInt() : 0;
        count.finish();
        if (counted)
            counted(rows);

        QSqlQuery details(db());
        details.setForwardOnly(true);
        SqlPrepare(
            details, QStringLiteral("select * from details_table where (master_ser = :p0) order by serial"));
        details.bindValue(QStringLiteral(":p0"), masterSer);
        SqlExec(details);
        while (details.next())
            record.details << rowOf(details);
        return record;
    });
}

qint64 PurchaseRecordStore::consumablesOfVisitor(const QDate &sellDate, const QString &nation,
    const QString &passportNo, const QString &landingPermitNo, qint64 exceptMasterSer) const
{
    const QString passport = passportNo.trimmed();
    const QString permit = landingPermitNo.trimmed();
    // Without either number the search value would be a lone blank, which could match other
    // records that have no numbers and add up strangers' purchases.
    if (passport.isEmpty() && permit.isEmpty())
        return 0;
    return InKeptTransaction(db(), [&](KeptTransaction &transaction) {
        KeptQuery &query = transaction.query(visitorConsumablesStatement());
        // Has to take the same form as visitorKey(): permit "L55" without a passport is bound as
        // "L55" with one blank in front. When there is a passport number, the permit is ignored.
        query.addBindValue(passport.isEmpty() ? QStringLiteral(" ") + permit : passport);
        query.addBindValue(sellDate);
        query.addBindValue(nation);
        // Leaves one record out of the sum, so a caller that already holds that record's figures
        // does not count them twice.
        query.addBindValue(exceptMasterSer);
        query.exec();
        // sum() over no rows still returns one row, holding NULL, which reads as 0.
        const qint64 sum = query.next() ? query.value(0).toLongLong() : 0;
        query.finish();
        return sum;
    });
}

QString PurchaseRecordStore::visitorConsumablesStatement()
{
    // HEADER_VISITOR_IDX finds the visitor's few records among all days'.
    return QStringLiteral("select sum(CONSUMTOTAL) from HEADER_TABLE where ") + visitorKey()
        + QStringLiteral(" = ? and SELLDATE = ? and NATION = ? and MASTER_SER <> ?");
}

// No value means that there is no such record, while a record whose status is NULL gives an empty
// string.
std::optional<QString> PurchaseRecordStore::httpStatusOf(qint64 masterSer) const
{
    return InKeptTransaction(db(), [&](KeptTransaction &transaction) -> std::optional<QString> {
        KeptQuery &query = transaction.query(kStatusStatement);
        query.addBindValue(masterSer);
        query.exec();
        if (!query.next())
            return std::nullopt;
        const QString status = query.value(0).toString().trimmed();
        query.finish();
        return status;
    });
}

QString PurchaseRecordStore::browseRefusalText()
{
    return kBrowseRefusal;
}

// Returns the waiting record with the smallest key that was not tried at or after triedBefore and
// that skip does not reject. With 5, 8 and 9 waiting, 5 tried too recently and skip(8) true, the
// result is 9.
std::optional<PurchaseRecord> PurchaseRecordStore::nextToSend(
    const QDateTime &triedBefore, const std::function<bool(qint64)> &skip) const
{
    QSqlQuery header(db());
    header.setForwardOnly(true);
    // Sorting by the same expression as the condition lets the engine follow the waiting index in
    // key order instead of sorting the rows.
    SqlPrepare(header,
        QStringLiteral("SELECT HEADER_TABLE.*, HEADER_TABLE.RDB$RECORD_VERSION AS ") + kRecordVersion
            + QStringLiteral(" FROM HEADER_TABLE WHERE ") + pendingCondition()
            + QStringLiteral(" AND (HTTP_TIMESTAMP IS NULL OR HTTP_TIMESTAMP < ?) ORDER BY ") + waitingKey());
    header.addBindValue(triedBefore);
    SqlExec(header);
    while (header.next()) {
        const qint64 masterSer = header.value(QStringLiteral("MASTER_SER")).toLongLong();
        // Asked with the key alone, before the row is converted or any line is read, so a rejected
        // record costs little.
        if (skip && skip(masterSer))
            continue;
        PurchaseRecord record;
        record.header = rowOf(header);
        // take() also removes the version from the map, so the header holds only real columns of
        // the table.
        record.headerVersion = record.header.take(kRecordVersion).toLongLong();
        header.finish();
        readDetails(record, masterSer);
        return record;
    }
    return std::nullopt;
}

QString PurchaseRecordStore::indexLookUpStatement()
{
    return QStringLiteral("SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?");
}

// Creates the indexes that an existing file lacks and returns the names of those made. In browse
// mode it returns an empty list instead of throwing, so a caller need not check the mode first.
QStringList PurchaseRecordStore::addMissingIndexes()
{
    QStringList added;
    if (m_mode() == DbMode::HqBrowse)
        return added;
    // Whether the index look-up, prepared in `look`, finds `index`.
    const auto found = [](QSqlQuery &look, const QString &index) {
        look.addBindValue(index);
        SqlExec(look);
        const bool there = look.next();
        // Releases the result so that the same prepared query can be bound and run for the next
        // name.
        look.finish();
        return there;
    };
    // Both looked up in one transaction: on a file that has them, every start, that is all.
    QStringList missing;
    inTransaction([&] {
        QSqlQuery look(db());
        SqlPrepare(look, indexLookUpStatement());
        for (const QString &index : { kWaitingIndex, kVisitorIndex }) {
            if (!found(look, index))
                missing << index;
        }
    });
    if (missing.isEmpty())
        return added;
    // Statements compiled before an index is made would never use it.
    DropKeptStatements(db());
    // Each index gets its own transaction, so if the second cannot be made, the first one stays.
    for (const QString &index : std::as_const(missing)) {
        inTransaction([&] {
            // Looked up again in the creation's transaction: another PC may have made it since.
            QSqlQuery look(db());
            SqlPrepare(look, indexLookUpStatement());
            // Leaves only the lambda: the transaction ends without a change and the loop goes on
            // with the next index.
            if (found(look, index))
                return;
            QSqlQuery create(db());
            SqlExec(create, indexStatement(index));
            added << index;
        });
    }
    return added;
}

// Only a width of exactly 30 counts as narrow. A column of any other width, or one that is not
// found, gives false.
bool PurchaseRecordStore::noteNeedsWidening() const
{
    return InKeptTransaction(db(), [&](KeptTransaction &transaction) {
        KeptQuery &width = transaction.query(kNoteWidthStatement);
        width.addBindValue(QStringLiteral("HEADER_TABLE"));
        width.addBindValue(QStringLiteral("NOTE"));
        width.exec();
        const bool narrow = width.next() && width.value(0).toInt() == 30;
        width.finish();
        return narrow;
    });
}

// The width is read again in the transaction that changes it, so a second call, or one made after
// another PC has widened the column, changes nothing and returns false.
bool PurchaseRecordStore::widenNote()
{
    refuseInBrowseMode();
    // The kept statements on HEADER_TABLE were compiled for the narrow column.
    DropKeptStatements(db());
    bool altered = false;
    inTransaction([&] {
        QSqlQuery width(db());
        width.setForwardOnly(true);
        SqlPrepare(width, kNoteWidthStatement);
        width.addBindValue(QStringLiteral("HEADER_TABLE"));
        width.addBindValue(QStringLiteral("NOTE"));
        SqlExec(width);
        if (!width.next() || width.value(0).toInt() != 30)
            return;
        // The result on the system tables is closed before the ALTER, which changes those same
        // tables.
        width.finish();
        QSqlQuery alter(db());
        SqlExec(alter, QStringLiteral("ALTER TABLE HEADER_TABLE ALTER COLUMN NOTE TYPE VARCHAR(80)"));
        altered = true;
    });
    return altered;
}

// Puts one transaction around several reads. The callback gets no transaction object, so its reads
// have to go through this store or the same connection to be part of it.
void PurchaseRecordStore::readTogether(const std::function<void()> &reads) const
{
    InKeptTransaction(db(), [&](KeptTransaction &) { reads(); });
}
