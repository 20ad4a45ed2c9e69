#pragma once

#include <QByteArray>
#include <QString>

class QPrinter;

// The printer of the printed lists, kept in "Kestrel.prn" in a format of our own: a first line
// naming the format, then a JSON object with the printer's name and its page set-up.

// The program's current printer (the system's default until a set-up is loaded or chosen).
QPrinter &CurrentPrinter();
// The name of the current printer; empty when the lists go to PDF files.
QString CurrentPrinterName();
// The lists are written as PDF files instead of printed: the choice "PDF ファイルに出力" of the
// printer set-up, and what a PC without any printer has until one is chosen.
bool CurrentPrinterIsPdf();
// What the settings window shows for the current printer.
QString CurrentPrinterCaption();
inline const QString kPdfPrinterCaption = QStringLiteral("PDF ファイルに出力");

// The set-up of a printer as the file holds it.
QByteArray PrinterSetupToBytes(const QPrinter &printer);
// Applies a set-up to the printer; false, leaving it unchanged, when the bytes are damaged or of
// another format, or name a printer that is no longer there.
bool PrinterSetupFromBytes(const QByteArray &bytes, QPrinter &printer);

// Writes the current printer's set-up, replacing the file; a file noted damaged is first kept as
// "Kestrel.prn.damaged". Raises AppError when it cannot be written.
void SavePrinterSetup(const QString &path);
// Makes the file's set-up current; false when the file is missing, damaged or of another format,
// which counts as no file: the current printer stays as it was. A file that is there but not of
// this program's format is noted damaged (DamagedFiles.h).
bool LoadPrinterSetup(const QString &path);
