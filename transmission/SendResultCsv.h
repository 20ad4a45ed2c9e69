#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// The send-result list's CSV file: 53 titles, then one line per goods line of each listed record
// (the record's 38 fields on its first line, empty fields on the others, then the line's 15), in
// the system's code page CP932, lines ended by CR LF. No window here.
namespace SendResultCsv {

const QStringList &titles(); // 53
const QStringList &recordColumns(); // 38 of HEADER_TABLE
const QStringList &lineColumns(); // 15 of DETAILS_TABLE

// A field quoted (inner quotes doubled) when it holds a comma, a quote, CR or LF; its line breaks
// become CR LF.
QString quoted(const QString &field);

// The text in CP932; a character it cannot hold becomes "?" and `changed` is set.
QByteArray toCp932(const QString &text, bool &changed);

struct Outcome {
    bool written = false;
    int lines = 0; // goods lines written
    int changedFields = 0; // fields with a character CP932 cannot hold
    QString error; // Japanese, when not written
};

// The file's bytes for the listed rows (their goods lines read from `db`). Raises AppError.
QByteArray build(QSqlDatabase db, const QList<QSqlRecord> &rows, Outcome &outcome);
// Builds and writes the file whole through QSaveFile: a failure leaves an older file as it was.
Outcome write(QSqlDatabase db, const QList<QSqlRecord> &rows, const QString &path);

} // namespace SendResultCsv
