/*
 * Builds the grid rows of a goods file from its bytes. Both public entries end in readBytes, which
 * settles the encoding and decodes, and readLines then takes the lines in file order: the first
 * two become headings, the others numbered data rows. Database lookups, questions to the user and
 * progress go through the hooks, so the reader itself opens no database and no window. `complete`
 * is set only when the last line has been passed; each earlier return leaves it false.
 */
#include "goods_editor/GoodsImportReader.h"

#include "core/GoodsLineRules.h"
#include "goods_editor/GoodsDatabase.h"
#include "goods_editor/GoodsImportCsv.h"
#include "goods_editor/GoodsImportRules.h"
#include "shared/AppError.h"

#include <QFile>
#include <QHash>

using namespace GoodsImportRules;

namespace {

constexpr int kProgressStep = 1000;
// Each row built here has kColumns cells and is appended as it is, so both constants must agree.
static_assert(GoodsImportRows::kCells == kColumns);

// Returns exactly kColumns cells, so that the row can be indexed by any column without a check.
// The first field of the file lands in column 1, as column 0 is the row number. With 20 columns, a
// line of 3 fields gets 16 blanks behind it, and one of 22 loses its last 3.
QStringList gridRow(const QString &line)
{
    QStringList fields = GoodsImportCsv::splitFields(line);
    if (fields.size() > kColumns - 1)
        fields.resize(kColumns - 1);
    fields.prepend(QString(QLatin1String("")));
    while (fields.size() < kColumns)
        fields << QString(QLatin1String(""));
    return fields;
}

} // namespace

QString GoodsImportReader::checkDigitMessage(int rowNumber, const QString &corrected)
{
    if (corrected.isEmpty())
        return QString::number(rowNumber) + QStringLiteral("行目 JANコードが空白です");
    return QString::number(rowNumber)
        + QStringLiteral("行目 JANコードのチェックデジットが間違っています。正しくは\"") + corrected
        + QStringLiteral("\"です");
}

GoodsImportReadResult GoodsImportReader::readFile(
    const QString &path, const GoodsImportReadOptions &options, const GoodsImportReadHooks &hooks)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        GoodsImportReadResult result;
        result.error = QStringLiteral("ファイルを開けません。\r\n") + path + QStringLiteral("\r\n")
            + file.errorString();
        return result;
    }
    // The bytes are moved on, not shared, so that readBytes holds the only reference and can
    // really free them after decoding.
    QByteArray bytes = file.readAll();
    file.close();
    return readBytes(std::move(bytes), options, hooks);
}

GoodsImportReadResult GoodsImportReader::read(
    const QByteArray &bytes, const GoodsImportReadOptions &options, const GoodsImportReadHooks &hooks)
{
    return readBytes(bytes, options, hooks);
}

GoodsImportReadResult GoodsImportReader::readBytes(
    QByteArray bytes, const GoodsImportReadOptions &options, const GoodsImportReadHooks &hooks)
{
    const GoodsImportCsv::Encoding encoding
        = options.encoding ? *options.encoding : GoodsImportCsv::detectEncoding(bytes);
    GoodsImportCsv::DecodedLines decoded = GoodsImportCsv::decode(bytes, encoding);
    // The bytes read are let go once decoded (a UTF-8 file's lines are kept as its bytes).
    bytes = QByteArray();
    GoodsImportReadResult result = readLines(decoded, options, hooks);
    // Taken from the decoded lines, not from the request, since decode tells UTF-8 with and
    // without a mark apart by the content. It is set last because readLines returns a fresh
    // result, on errors too.
    result.encoding = decoded.encoding;
    return result;
}

QString GoodsImportReader::quotedNameWarning(const QList<int> &rowNumbers)
{
    if (rowNumbers.isEmpty())
        return {};
    constexpr int kNamed = 10;
    QStringList named;
    for (int i = 0; i < rowNumbers.size() && i < kNamed; ++i)
        named << QString::number(rowNumbers.at(i));
    QString rows = named.join(QStringLiteral("、")) + QStringLiteral("行目");
    // With 12 rows the first ten are named and the total of 12 follows.
    if (rowNumbers.size() > kNamed)
        rows += QStringLiteral("ほか（全%1行）").arg(rowNumbers.size());
    return rows
        + QStringLiteral(" 品名に「\"」が含まれています。\r\n"
                         "Kestrelではこの品名の商品行を確定できません。登録はこのまま行えます。");
}

GoodsImportReadResult GoodsImportReader::readLines(const GoodsImportCsv::DecodedLines &decoded,
    const GoodsImportReadOptions &options, const GoodsImportReadHooks &hooks)
{
    GoodsImportReadResult result;
    // One undecodable line rejects the file as a whole: the good lines before it aren't turned
    // into rows.
    if (decoded.badLine != 0) {
        result.error = decoded.error();
        return result;
    }
    const int total = int(decoded.count());
    // The fields take the lines' characters at most, plus the numbers and in-store codes.
    result.rows.reserve(qMax(0, total - 2), decoded.characters() + qsizetype(total) * 20);

    // The outer optional says whether the hook was asked, the inner one whether a code is stored.
    // With a single one, "none stored" would look like "not asked yet" and be looked up again for
    // each empty cell.
    std::optional<std::optional<qint64>> highest; // read once, when the first code is needed
    int counter = 1;
    QHash<QString, QList<LiquorTaxBand>> bands;
    // The reference points into the hash and holds only until the next insert; the call below
    // copies the list at once.
    auto bandsOf = [&](const QString &code) -> const QList<LiquorTaxBand> & {
        auto found = bands.find(code);
        if (found == bands.end()) {
            QList<LiquorTaxBand> read;
            try {
                if (hooks.lqTaxBands)
                    read = hooks.lqTaxBands(code);
            } catch (const AppError &) {
                // Without a band the "-1" stays, and the sales desk computes the values itself.
            }
            // An empty answer is remembered like any other, also after an AppError, so a failing
            // code isn't looked up again on each row.
            found = bands.insert(code, read);
        }
        return found.value();
    };

    for (int r = 0; r < total; ++r) {
        if (hooks.progress && r % kProgressStep == 0)
            hooks.progress(r, total);
        QStringList row = gridRow(decoded.line(r));
        if (r > 1)
            row[ColNumber] = QString::number(r - 1);
        // Comes before the check-digit test, so that with both options on a blank cell is tested
        // with its new code and not reported as blank.
        if (options.janAdd && row.at(ColJan).isEmpty()) {
            try {
                if (!highest)
                    highest = hooks.highestInStoreCode ? hooks.highestInStoreCode() : std::nullopt;
            } catch (const AppError &error) {
                result.error = error.message();
                return result;
            }
            // The counter moves only when a code is given out, so the cells filled get steps 1, 2,
            // 3 from the same highest code, however many rows lie between them.
            row[ColJan] = GoodsDatabase::inStoreCodeAfter(*highest, counter++);
        }
        bool goOn = true;
        if (r > 1 && options.janDigit) {
            QString corrected;
            // Without a hook a wrong check digit doesn't stop the reading.
            if (!janCodeCheck(row.at(ColJan), &corrected))
                goOn = !hooks.askCheckDigit || hooks.askCheckDigit(checkDigitMessage(r - 1, corrected));
        }
        if (goOn && options.lqAutoCalc) {
            const bool rateToCompute = row.at(ColLqTaxRate) == QLatin1String("-1");
            // The bands are needed only for the rate; a price of "-1" alone is computed with an
            // empty list and costs no lookup.
            if (rateToCompute || row.at(ColLqPrice) == QLatin1String("-1"))
                computeLiquorValues(row, rateToCompute ? bandsOf(row.at(ColLqCode)) : QList<LiquorTaxBand>());
        }
        if (r < 2) {
            result.headings[r] = row;
        } else {
            if (GoodsLineRules::nameRefused(row.at(ColGoodsName)))
                result.quotedNameRows << r - 1;
            result.rows.append(row);
        }
        // Checked after the row has been stored, so the row at which the user stopped is still
        // shown, though its "-1" values weren't computed.
        if (!goOn) {
            result.rows.squeeze();
            return result; // the rows read so far stay, without the right to be registered
        }
    }
    // The loop reports only at multiples of 1000: for 2500 lines that is 0, 1000 and 2000, and
    // this call brings it to the end.
    if (hooks.progress)
        hooks.progress(total, total);
    result.rows.squeeze();
    result.complete = true;
    return result;
}
