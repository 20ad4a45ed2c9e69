#pragma once

#include "goods_editor/GoodsImportCsv.h"
#include "goods_editor/GoodsImportRows.h"
#include "shared/LiquorTaxBand.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct GoodsImportReadOptions {
    bool janAdd = true; // empty JAN cells get in-store codes
    bool janDigit = true; // data rows' check digits are tested
    bool lqAutoCalc = false; // "-1" rates and prices are computed
    std::optional<GoodsImportCsv::Encoding> encoding; // the user's choice; none: detected
};

// What reading needs from outside; each is called from the thread that reads.
struct GoodsImportReadHooks {
    // The highest in-store code stored (none: none is stored); asked at most once per file, when
    // the first empty JAN cell needs a code. An AppError stops the reading with its text.
    std::function<std::optional<qint64>()> highestInStoreCode;
    // The rate bands of a liquor item code; asked at most once per code and file. An AppError
    // counts as no band.
    std::function<QList<LiquorTaxBand>(const QString &lqCode)> lqTaxBands;
    // The check-digit warning with OK and Abort: true goes on, false stops.
    std::function<bool(const QString &message)> askCheckDigit;
    std::function<void(int done, int total)> progress;
};

struct GoodsImportReadResult {
    QStringList headings[2]; // 20 cells each; empty when the file has fewer lines
    GoodsImportRows rows; // the data rows, column 0 their number from 1
    bool complete = false; // read to the end: the rows may be registered
    QString error; // a warning for the user (the file, its encoding, a failed lookup)
    GoodsImportCsv::Encoding encoding = GoodsImportCsv::Encoding::Cp932; // the one the file was read in
    QList<int> quotedNameRows; // data rows (from 1) whose goods name holds a double quote
};

// Reads the goods import file into grid rows: the encoding and fields of GoodsImportCsv, then for
// each line in-store codes for empty JAN cells (heading lines too), the check-digit question for
// data rows and the two "-1" computations.
class GoodsImportReader {
public:
    static GoodsImportReadResult readFile(
        const QString &path, const GoodsImportReadOptions &options, const GoodsImportReadHooks &hooks);
    static GoodsImportReadResult read(
        const QByteArray &bytes, const GoodsImportReadOptions &options, const GoodsImportReadHooks &hooks);

    // "N行目 JANコードのチェックデジットが間違っています。正しくは"<code>"です", or with no corrected code
    // "N行目 JANコードが空白です".
    static QString checkDigitMessage(int rowNumber, const QString &corrected);
    // The warning on goods names with a double quote, which the sales desk's goods line refuses;
    // they are stored as they stand. Empty when there are none.
    static QString quotedNameWarning(const QList<int> &rowNumbers);

private:
    static GoodsImportReadResult readBytes(
        QByteArray bytes, const GoodsImportReadOptions &options, const GoodsImportReadHooks &hooks);
    static GoodsImportReadResult readLines(const GoodsImportCsv::DecodedLines &decoded,
        const GoodsImportReadOptions &options, const GoodsImportReadHooks &hooks);
};
