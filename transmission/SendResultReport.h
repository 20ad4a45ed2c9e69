#pragma once

#include "shared/Report.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

class QPrinter;

// The purchase-record report of the send-result list: one block per listed record with its
// answers and goods lines, kept on one page. No window here.
namespace SendResultReport {

struct Entry {
    QSqlRecord record; // a list row
    QList<QSqlRecord> answers; // REC_HEADER_TABLE rows, oldest first
    QList<QSqlRecord> lines; // DETAILS_TABLE rows in their order
};

// The answers and goods lines of the listed rows. Raises AppError.
QList<Entry> load(QSqlDatabase db, const QList<QSqlRecord> &rows);

// The layout filled with the entries: A4 landscape, each row's cells as wide as their captions and
// longest values need, so that identifiers, codes, dates and amounts print whole; free texts
// (names, addresses, the note) wrap in what is left.
Report layout(const QList<Entry> &entries);

// What a column of a row needs: the width of its caption and longest value; whether it may wrap,
// and then the least width it keeps (its caption's).
struct ColumnNeed {
    qreal width = 0;
    bool wraps = false;
    qreal least = 0;
};
struct Cell {
    qreal x = 0;
    qreal width = 0;
};
// The cells of one row across `width` millimetres, `gap` apart.
QList<Cell> placeColumns(const QList<ColumnNeed> &needs, qreal width, qreal gap);

// A value of the report: "NAME" of the record, "A<k>.RESULT" of its k-th answer, "L<k>.PRICE" of its
// k-th goods line, formatted as printed.
QString value(const Entry &entry, const QString &name);

inline const QString kPdfTitle = QStringLiteral("Kestrel 購入記録表");
inline const QString kPdfAuthor = QStringLiteral("Clockmere");
inline const QString kPdfSubject = QStringLiteral("PDF export");

// Writes the report as a PDF with its title, the business name as creator, and author and subject
// in the document's XMP metadata; false when the file cannot be written.
bool writePdf(const Report &report, const QString &path, const QString &creator);
// Prints on a printer as the print dialog left it: one set to a PDF file gets the PDF above, with
// all its metadata; a real printer gets the title and creator as the job's. False when it fails.
bool printOn(const Report &report, QPrinter &printer, const QString &creator);

} // namespace SendResultReport
