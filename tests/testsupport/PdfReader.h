#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Reads a PDF back with poppler's tools (pdfinfo, pdftotext), as a person would read the print.
struct PdfFacts {
    int pages = 0;
    QSizeF pageSizePt; // of the first page, in points
};

PdfFacts ReadPdfFacts(const QString &path);
// What pdfinfo prints of the document (Title, Creator, ...), or its XMP metadata.
QString ReadPdfInfo(const QString &path, bool xmp = false);
// The text of the document, or of one page (from 1), laid out as on the page, in Unicode form NFKC:
// the extracted text names some kanji by their look-alike radicals (U+2F6C for 目), and NFKC maps
// them back (full-width punctuation becomes half-width on the way).
QString ReadPdfText(const QString &path, int page = 0);

// A word of a page as poppler found it, with its box in points from the page's top left corner.
struct PdfWord {
    QRectF box;
    QString text;
};
QList<PdfWord> ReadPdfWords(const QString &path, int page);
