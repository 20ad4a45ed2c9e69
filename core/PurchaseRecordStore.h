#pragma once

#include "core/KestrelSettingsValues.h"
#include "core/PurchaseRecord.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class KestrelDatabase;
class KeptTransaction;

// Stores and reads purchase records (HEADER_TABLE with its DETAILS_TABLE rows) on one local
// connection: the keys MASTER_SER and SENDNO from the generators, the transmission state of a new
// and of a modified record, and the widening of NOTE. Numbers drawn from the generators are never
// given back. In the headquarters-browse mode every write is refused.
//
// The writes and the reads of a registration run in KeptTransactions with statements kept prepared
// on the connection from one call to the next (shared/KeptStatements.h): none of them is compiled
// again for the next sale while the connection keeps its attachment.
class PurchaseRecordStore {
public:
    using Clock = std::function<QDateTime()>;

    // Follows the database's mode and first local connection at every call.
    explicit PurchaseRecordStore(const KestrelDatabase &database, Clock clock = {});
    // On a connection of its own (a worker thread's), in a fixed mode.
    PurchaseRecordStore(const QString &connectionName, DbMode mode, Clock clock = {});

    static const QStringList &headerColumns(); // HEADER_TABLE, in table order
    static const QStringList &detailColumns(); // DETAILS_TABLE without DETAILS_SER, in table order

    // Whole days from 30 December 1899 to the date.
    static qint64 daySerial(const QDate &date);
    // (day mod 10^6) * 10^7 + (generator mod 10^7).
    static qint64 masterSerOf(qint64 daySerial, qint64 generatorValue);
    // "yyyymmddhhnnss" and the last three digits of generator + 1000; 14 digits without a value.
    static QString sendNoOf(const QDateTime &now, std::optional<qint64> generatorValue);
    // The expression of index HEADER_WAITING_IDX: NULL for a record that is accepted ("201") or to
    // be corrected ("470"), MASTER_SER for every other one (no status included). Its index holds the
    // waiting records' keys in order, so selections by it read only those.
    static QString waitingKey();
    // Condition on HEADER_TABLE: HTTP_STATUS is neither "201" nor "470" (or NULL), as a range of
    // waitingKey() that HEADER_WAITING_IDX serves.
    static QString pendingCondition();
    // The expression of index HEADER_VISITOR_IDX, the visitor of a record as the same-visitor day
    // check compares it: the passport number trimmed, or for a record without one a blank and the
    // landing-permit number trimmed (a trimmed passport number never begins with a blank).
    static QString visitorKey();
    // addMissingIndexes' look-up of an index by its name.
    static QString indexLookUpStatement();
    // Adds the indexes of db/kstl.sql that a file made before them lacks (HEADER_WAITING_IDX,
    // HEADER_VISITOR_IDX), each committed on its own. Returns the names it added; nothing is done in
    // the headquarters-browse mode. Call it outside a transaction; raises AppError when a look-up or
    // a creation fails.
    QStringList addMissingIndexes();

    // These draw and write inside the KeptTransaction open on the connection (the caller's), or in one
    // of their own, committed at once.
    qint64 drawMasterSer();
    QString NextSendNo();
    // Inserts a new record: MASTER_SER and SENDNO are drawn unless the header holds them;
    // HTTP_STATUS "---", COPY "0", HTTP_TIMESTAMP and RECENT_RESULT NULL. Fills the keys in.
    void insertRecord(PurchaseRecord &record);
    // Rewrites the stored record of header MASTER_SER: every header column but HTTP_TIMESTAMP and
    // RECENT_RESULT, HTTP_STATUS "R--", COPY "0", its detail rows deleted and written again.
    // Raises AppError when the record is accepted ("201") or missing.
    void rewriteRecord(PurchaseRecord &record);
    // Reads the written record back inside the same transaction: its header row (key, send number,
    // totals) and the number of its detail rows. Raises AppError, with the clerk's text, when
    // anything differs from what was written, so that the caller's transaction is rolled back and
    // nothing half-stored counts as stored.
    void checkWrittenWhole(const PurchaseRecord &record);

    // The same, each in one KeptTransaction of its own: all records or none, every one read back
    // (checkWrittenWhole) before the commit. Call them outside a KeptTransaction on the connection.
    void storeNew(QList<PurchaseRecord> &records);
    void storeNew(PurchaseRecord &record);
    void storeModified(PurchaseRecord &record);

    // The database the records are stored in, as the connection names it.
    QString databaseName() const;

    // The stored record with its detail rows ordered by SERIAL; nullopt when there is none.
    std::optional<PurchaseRecord> read(qint64 masterSer) const;
    // The same, its header row locked (SELECT ... WITH LOCK, which itself writes a new version of
    // the row) until the connection's open transaction (the caller's) ends. Raises AppError.
    std::optional<PurchaseRecord> readLocked(qint64 masterSer) const;
    // The record whose MASTER_SER (or SENDNO) is `key`, bound as text, with its detail rows, read
    // whole in one transaction of its own (committed); nullopt when no header row matches.
    // `counted` gets the number of detail rows once the header is read. Raises AppError.
    std::optional<PurchaseRecord> readByKey(
        const QString &key, bool byMasterSer, const std::function<void(int rows)> &counted = {}) const;

    // The consumables (CONSUMTOTAL) of the stored records of one visitor on a sale date, leaving out
    // the record `exceptMasterSer`: same NATION and, trimmed, the same PASSPORTNO, or with no
    // passport number the same LANDINGPERMITNO among records without one; an empty number matches
    // nothing (0). Read in the KeptTransaction open on the connection or one of its own. Raises AppError.
    qint64 consumablesOfVisitor(const QDate &sellDate, const QString &nation, const QString &passportNo,
        const QString &landingPermitNo, qint64 exceptMasterSer) const;
    // Its statement, bound with the visitor's key (visitorKey of the numbers), the sale date, the
    // nationality and the record left out.
    static QString visitorConsumablesStatement();
    // HTTP_STATUS of a stored record, trimmed; nullopt when there is none; read as the consumables
    // are. Raises AppError.
    std::optional<QString> httpStatusOf(qint64 masterSer) const;

    // The refusal of every write in the headquarters-browse mode.
    static QString browseRefusalText();

    // The next record to send: the oldest by MASTER_SER that waits (pendingCondition), was not tried
    // at or after `triedBefore` and is not passed over by `skip`, with its detail rows and the
    // version of its header row (headerVersion); nullopt when none is left. Reads inside the connection's
    // open transaction (the caller's); raises AppError.
    std::optional<PurchaseRecord> nextToSend(
        const QDateTime &triedBefore, const std::function<bool(qint64 masterSer)> &skip = {}) const;

    // Widens HEADER_TABLE.NOTE from 30 to 80 characters and commits at once; any other width is
    // left alone. Returns whether it altered the table. The connection's kept statements are dropped
    // first. Call it outside a transaction.
    bool widenNote();
    // Whether HEADER_TABLE.NOTE is still 30 characters wide (widenNote would alter it), read as the
    // consumables are. Raises AppError.
    bool noteNeedsWidening() const;

    // Runs `reads` in one KeptTransaction of the connection, committed when they return and rolled
    // back when they raise: the kept statements inside (this store's reads, CodeLookups::namesOf)
    // share it instead of starting one each. Raises AppError.
    void readTogether(const std::function<void()> &reads) const;

private:
    QSqlDatabase db() const;
    void refuseInBrowseMode() const;
    template <typename F> void inTransaction(F &&work);
    qint64 drawMasterSer(KeptTransaction &transaction);
    QString NextSendNo(KeptTransaction &transaction);
    void insertRecord(PurchaseRecord &record, KeptTransaction &transaction);
    void rewriteRecord(PurchaseRecord &record, KeptTransaction &transaction);
    void insertDetails(const PurchaseRecord &record, KeptTransaction &transaction);
    void checkWrittenWhole(const PurchaseRecord &record, KeptTransaction &transaction);
    std::optional<PurchaseRecord> readRecord(qint64 masterSer, bool lock) const;
    void readDetails(PurchaseRecord &record, qint64 masterSer) const;

    std::function<QString()> m_connection;
    std::function<DbMode()> m_mode;
    Clock m_clock;
};
