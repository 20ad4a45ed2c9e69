#pragma once

// The kept kstl.gdb files the database benchmarks read, and their timing helpers.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <functional>

namespace BenchRecords {

inline constexpr int kPerDay = 1000;
inline constexpr int kWaiting = 150;
inline constexpr int kToCorrectEvery = 500; // one record in this many is "470"
inline const QDate kFirstDay(2022, 1, 1);
inline const QString kConnection = QStringLiteral("bench");

QDate dayOf(int record);
qint64 keyOf(int record);

// Runs one statement outside any transaction of ours; raises AppError with the statement.
void run(QSqlDatabase db, const QString &statement);

// Attaches the file on the connection kConnection.
QSqlDatabase attach(const QString &path);

struct Files {
    QString recomputed; // index statistics recomputed after the fill
    QString asFilled; // the same rows with the statistics the indexes got on the empty tables
};

// The kept files of this many records in `folder`, made first when there are none. Their names
// carry a hash of the table script and of the filler, so a changed one makes new files.
//
// Each record has one to three goods lines; every "201" and "470" record has its answer (a "470"
// two error codes of ERROR_TABLE); about kWaiting records wait, spread over the file; kPerDay
// records a day from kFirstDay on. The generators stand above every key the fill used.
Files databaseFiles(const QString &folder, int records);

// Recomputes the statistics of every index of the file's tables.
void recomputeStatistics(QSqlDatabase db);

// Pages the attachment has read from the operating system so far (not found in its page cache).
qint64 pageReads(QSqlDatabase db);

// Where the kept files live: "--data FOLDER" taken out of the arguments, else a temporary folder
// that lives as long as this. The Firebird environment is prepared below it; raises AppError.
class DataFolder {
public:
    explicit DataFolder(QStringList &arguments);
    QString path() const { return m_path; }

private:
    QTemporaryDir m_temporary;
    QString m_path;
};

// The value of "--records N" taken out of the arguments, else `fallback`: a trial on a small file.
int takeRecords(QStringList &arguments, int fallback);

// The median of `runs` timings of `call` in milliseconds, after one untimed call; `after` runs
// untimed after every call.
double medianMs(int runs, const std::function<void()> &call, const std::function<void()> &after = {});

} // namespace BenchRecords
