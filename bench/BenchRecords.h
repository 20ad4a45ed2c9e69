#pragma once

// The kept kstl.gdb files the database benchmarks read, and their timing helpers.

#include "bench/BenchDatabase.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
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

// The kept files of "--records N" records (else `fallback`: a trial on a smaller file) in the
// BenchDataFolder of "--data FOLDER", both taken out of the arguments; made first when there are none.
class KeptRecords {
public:
    KeptRecords(QStringList &arguments, int fallback);
    int records() const { return m_records; }
    QString folder() const { return m_folder.path(); }
    QString recomputedFile() const { return m_files.recomputed; }

    // Runs `bench` on the file as filled and then on the recomputed one, each with its label; the
    // connection kConnection is removed after each.
    void benchBoth(const std::function<void(const QString &label, const QString &path)> &bench) const;

private:
    int m_records;
    BenchDataFolder m_folder;
    Files m_files;
};

// The median of `runs` timings of `call` in milliseconds, after one untimed call; `after` runs
// untimed after every call.
double medianMs(int runs, const std::function<void()> &call, const std::function<void()> &after = {});

} // namespace BenchRecords
