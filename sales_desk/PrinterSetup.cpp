/*
 * Holds the one QPrinter that the program shares as its current set-up, and converts that set-up
 * to and from a small text file. Saving goes from CurrentPrinter() through PrinterSetupToBytes to
 * a file that is replaced in one step. Loading first checks the size and the outer format, then
 * PrinterSetupFromBytes checks the values before it touches the printer. A refused file therefore
 * leaves the shared printer as it was.
 */
#include "sales_desk/PrinterSetup.h"

#include "shared/AppError.h"
#include "shared/DamagedFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <optional>

namespace {

// Compared byte for byte, newline included, so a first line ending in CR LF is not recognised.
// Changing this text makes files already saved count as another format.
const QByteArray kMagic = QByteArrayLiteral("Kestrel printer setup 1\n");
constexpr qint64 kMaxFileSize = 64 * 1024;
const QString kOutputPdf = QStringLiteral("pdf");
const QString kOutputPrinter = QStringLiteral("printer");

QString orientationName(QPageLayout::Orientation orientation)
{
    return orientation == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
}

// The file as this program writes it: the first line, then one JSON object.
std::optional<QJsonObject> ourFormat(const QByteArray &bytes)
{
    // A zero byte has no place in this text format, so its presence marks the content as damaged.
    if (!bytes.startsWith(kMagic) || bytes.contains('\0'))
        return std::nullopt;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes.mid(kMagic.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QPrinter &CurrentPrinter()
{
    // Created on the first call and kept until the program ends, so the application object must
    // exist by then. Callers get a reference to this same object, and a change made through it is
    // seen everywhere.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

QString CurrentPrinterName()
{
    if (CurrentPrinterIsPdf())
        return {};
    return CurrentPrinter().printerName().left(260);
}

bool CurrentPrinterIsPdf()
{
    return CurrentPrinter().outputFormat() == QPrinter::PdfFormat;
}

QString CurrentPrinterCaption()
{
    return CurrentPrinterIsPdf() ? kPdfPrinterCaption : CurrentPrinterName();
}

QByteArray PrinterSetupToBytes(const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    // Sizes and margins are asked for in millimetres whatever unit the layout uses, because
    // loading reads them back as millimetres.
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    // Qt gives the page size in portrait terms even for a landscape layout: A4 landscape is stored
    // as 210 by 297 with "landscape" beside it. Swapping the sides here would turn the page twice.
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    // Margins are stored as left, top, right, bottom and read back by position, so the order must
    // match PrinterSetupFromBytes. Loading takes the page from its width and height, not from the
    // page size key.
    const QJsonObject object {
        { QStringLiteral("printer"),
            printer.outputFormat() == QPrinter::PdfFormat ? QString() : printer.printerName() },
        { QStringLiteral("output"),
            printer.outputFormat() == QPrinter::PdfFormat ? kOutputPdf : kOutputPrinter },
        { QStringLiteral("pageSize"), layout.pageSize().key() },
        { QStringLiteral("pageWidthMm"), size.width() },
        { QStringLiteral("pageHeightMm"), size.height() },
        { QStringLiteral("orientation"), orientationName(layout.orientation()) },
        { QStringLiteral("marginsMm"),
            QJsonArray { margins.left(), margins.top(), margins.right(), margins.bottom() } },
        { QStringLiteral("colorMode"),
            printer.colorMode() == QPrinter::Color ? QStringLiteral("color") : QStringLiteral("grayscale") },
        { QStringLiteral("duplex"), int(printer.duplex()) },
    };
    return kMagic + QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool PrinterSetupFromBytes(const QByteArray &bytes, QPrinter &printer)
{
    const std::optional<QJsonObject> object = ourFormat(bytes);
    if (!object)
        return false;
    const QJsonObject &o = *object;
    const QJsonValue name = o.value(QStringLiteral("printer"));
    const QJsonValue width = o.value(QStringLiteral("pageWidthMm"));
    const QJsonValue height = o.value(QStringLiteral("pageHeightMm"));
    const QJsonValue orientation = o.value(QStringLiteral("orientation"));
    const QJsonArray margins = o.value(QStringLiteral("marginsMm")).toArray();
    const QJsonValue duplex = o.value(QStringLiteral("duplex"));
    // Files written before the PDF choice existed name a printer only.
    const QJsonValue output = o.value(QStringLiteral("output"));
    // A missing value passes and means a printer; a value that is present must be one of the two
    // known words.
    if (!output.isUndefined() && output != kOutputPdf && output != kOutputPrinter)
        return false;
    const bool pdf = output == kOutputPdf;
    // A missing key yields an undefined value and fails its type test here, so these entries are
    // all required.
    if (!name.isString() || !width.isDouble() || !height.isDouble() || !orientation.isString()
        || margins.size() != 4 || !duplex.isDouble())
        return false;
    for (const QJsonValue &margin : margins) {
        if (!margin.isDouble() || margin.toDouble() < 0 || margin.toDouble() > 1000)
            return false;
    }
    const double w = width.toDouble();
    const double h = height.toDouble();
    // Zero is refused for either side, while 10000 mm is still accepted.
    if (!(w > 0 && w <= 10000 && h > 0 && h <= 10000))
        return false;
    // toInt gives the -1 for a number that is not whole, so 1.5 is refused just like a mode
    // outside the enum.
    const int duplexMode = duplex.toInt(-1);
    if (duplexMode < QPrinter::DuplexNone || duplexMode > QPrinter::DuplexShortSide)
        return false;

    // A printer that has gone since keeps the system's default and its page set-up.
    const QString printerName = name.toString();
    // An empty name passes, and further down it leaves the printer's own name alone.
    if (!pdf && !printerName.isEmpty() && QPrinterInfo::printerInfo(printerName).isNull())
        return false;

    // The fuzzy match allows for rounding, so 209.9 by 297 mm is still taken as A4 rather than as
    // a custom size.
    QPageSize pageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    const QPageLayout layout(pageSize,
        orientation.toString() == QLatin1String("landscape") ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(margins.at(0).toDouble(), margins.at(1).toDouble(), margins.at(2).toDouble(),
            margins.at(3).toDouble()),
        QPageLayout::Millimeter);
    if (!layout.isValid())
        return false;
    // The first change to the printer; every check that can return false must stay above this
    // line. The output is chosen before the layout, colour and duplex so that these are applied to
    // the device that will use them.
    if (pdf)
        printer.setOutputFormat(QPrinter::PdfFormat);
    else if (!printerName.isEmpty())
        printer.setPrinterName(printerName);
    printer.setPageLayout(layout);
    // Anything but "grayscale", a missing entry included, means colour.
    printer.setColorMode(o.value(QStringLiteral("colorMode")).toString() == QLatin1String("grayscale")
            ? QPrinter::GrayScale
            : QPrinter::Color);
    printer.setDuplex(QPrinter::DuplexMode(duplexMode));
    return true;
}

void SavePrinterSetup(const QString &path)
{
    KeepDamagedCopy(path); // a damaged file stays for the user to look at
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed save
    // leaves the earlier file intact. A short write counts as a failure too.
    QSaveFile file(path);
    const QByteArray bytes = PrinterSetupToBytes(CurrentPrinter());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(QStringLiteral("プリンタ設定ファイル「%1」を書き込めません。\r\n%2")
                           .arg(path, file.errorString()));
}

bool LoadPrinterSetup(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads one byte past the limit: 65537 bytes in hand prove the file too large without reading
    // the rest.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    // Only a wrong outer format or size is noted as damage. A well-formed file with a value out of
    // range, or naming a printer that has gone, is refused below without a note.
    if (bytes.size() > kMaxFileSize || !ourFormat(bytes)) {
        NoteDamagedFile(path);
        return false;
    }
    return PrinterSetupFromBytes(bytes, CurrentPrinter());
}
