#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

struct HeadquartersCopyOptions {
    // Records (and, separately, answers) read together in one short local transaction.
    int batchSize = 500;
    // Asked between rows: the pass ends there and keeps the marks of what reached headquarters.
    std::function<bool()> stopRequested;
    // Test seams: after a record was read locally, and after its headquarters commit.
    std::function<void(qint64 localKey)> afterRead;
    std::function<void(qint64 localKey)> afterHeadquartersCommit;
    // Test seam: the copy mark is written but not yet committed.
    std::function<void(qint64 localKey)> beforeMarkCommit;
};

struct HeadquartersCopyResult {
    int records = 0; // purchase records copied and marked
    int answers = 0; // answers copied and marked
    int failed = 0; // rows headquarters refused: rolled back there, left unmarked here
    int unmarked = 0; // copied, but saved here meanwhile or the mark met a lock: copied again next pass
    bool stopped = false;
    QString lastError;
};

// One pass of the headquarters copy: every purchase record and every answer whose COPY mark is
// NULL or "0", oldest first, moved into the shop's key range and written to headquarters.
// Each record with its goods lines (each answer with its error codes) is one headquarters
// transaction, written so that writing it again gives the same rows; its local mark is set only
// after that commit, in a short local transaction of its own, and only when the row is still the
// version that was read (a record saved or answered meanwhile keeps "0" and goes in the next
// pass). No local transaction stays open while headquarters is written.
class HeadquartersCopy {
public:
    HeadquartersCopy(QSqlDatabase local, QSqlDatabase headquarters, qint64 keyOffset,
        HeadquartersCopyOptions options = {});

    // Raises AppError when the local side cannot be read; a row that headquarters refuses is
    // counted in `failed`, one whose mark meets a conflict in `unmarked`, and the pass goes on.
    HeadquartersCopyResult CopyToServer();

    // The columns copied besides the keys and COPY, in table order.
    static const QStringList &headerColumns();
    static const QStringList &detailColumns(); // without DETAILS_SER, which each side gives itself
    static const QStringList &answerColumns();
    // A header or goods value as it is copied: texts without leading and trailing blanks, NULL
    // kept NULL, every other value as read.
    static QVariant trimmedValue(const QVariant &value);

private:
    template <typename Write>
    void copyBatches(const QString &select, const QString &mark, int &copied, Write write);
    bool markCopied(const QString &mark, qint64 key, qint64 version);
    std::vector<QSqlRecord> readLocalRows(const QString &select, qint64 key);
    void writeRecord(const QSqlRecord &header, qint64 localKey);
    void writeAnswer(const QSqlRecord &answer, qint64 localKey);

    QSqlDatabase m_local;
    QSqlDatabase m_hq;
    qint64 m_offset;
    HeadquartersCopyOptions m_options;
    HeadquartersCopyResult m_result;
};
