#pragma once

#include "shared/Report.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

// The purchase-record report of the send-result list: A4 portrait, one block per listed record
// with its answers and goods lines, kept on one page. No window here.
namespace SendResultReport {

struct Entry {
    QSqlRecord record; // a list row
    QList<QSqlRecord> answers; // REC_HEADER_TABLE rows, oldest first
    QList<QSqlRecord> lines; // DETAILS_TABLE rows in their order
};

// The answers and goods lines of the listed rows. Raises AppError.
QList<Entry> load(QSqlDatabase db, const QList<QSqlRecord> &rows);

// The layout filled with the entries.
Report layout(const QList<Entry> &entries);

// A value of the report: "NAME" of the record, "A<k>.RESULT" of its k-th answer, "L<k>.PRICE" of its
// k-th goods line, formatted as printed.
QString value(const Entry &entry, const QString &name);

inline const QString kPdfTitle = QStringLiteral("Kestrel 購入記録表");
inline const QString kPdfAuthor = QStringLiteral("Clockmere");
inline const QString kPdfSubject = QStringLiteral("PDF export");

// Writes the report as a PDF with its title, the business name as creator, and author and subject
// in the document's XMP metadata; false when the file cannot be written.
bool writePdf(const Report &report, const QString &path, const QString &creator);

} // namespace SendResultReport
