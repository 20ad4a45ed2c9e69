#include "capture/FrameReaders.h"

#include "capture/ZoneLineFinder.h"
#include "capture/ZoneLineReads.h"
#include "capture/ZoneScanText.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <omp.h>
#include <string>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>
#include <vector>
#include <zbar.h>

namespace {
QImage greyContiguous(const QImage &image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// Other cuts of a line read when the first reading is not settled, the most helpful first.
constexpr ZoneLineFinder::Cut kOtherCuts[] = { { -1, 0, 100, 1 }, { 1, 0, 100, 1 }, { 0, 1, 100, 1 },
    { 0, -1, 100, 1 }, { 0, 0, 94, 1 }, { 0, 0, 100, 4 } };
// At most this many of them in a frame, both lines together: a frame that neither line settles in
// would otherwise take some 14 readings, near the window's tick on a busy PC.
constexpr int kMostOtherReads = 6;

bool reportProgress(tesseract::ETEXT_DESC *monitor, int, int, int, int)
{
    const auto *progress = static_cast<const std::function<void(int)> *>(monitor->cancel_this);
    if (progress && *progress)
        (*progress)(monitor->progress);
    return false;
}
} // namespace

// The zone model's bytes: the file in the folder next to the program when one is there, else the copy
// built into the program.
static QByteArray zoneModel(const QString &language)
{
    const QString name = language + QStringLiteral(".traineddata");
    QFile installed(
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QString::fromLatin1(TesseractZBarReaders::kModelFolder) + QLatin1Char('/') + name));
    if (installed.open(QIODevice::ReadOnly))
        return installed.readAll();
    Q_INIT_RESOURCE(ZoneModel);
    QFile builtIn(QStringLiteral(":/tessdata/") + name);
    return builtIn.open(QIODevice::ReadOnly) ? builtIn.readAll() : QByteArray();
}

struct TesseractZBarReaders::Engines {
    QString language;
    QString modelFile; // in place of the shipped zone model, when set
    QString unmarked; // the last zone read before its unsure characters were marked
    QByteArray model; // kept while the engine uses it
    tesseract::TessBaseAPI ocr;
    bool ocrTried = false;
    bool ocrReady = false;
    zbar::ImageScanner codes;

    bool initOcr()
    {
        if (ocrTried)
            return ocrReady;
        ocrTried = true;
        // Dictionaries are loaded at start-up only: zone text is no English.
        const std::vector<std::string> names { "load_system_dawg", "load_freq_dawg" };
        const std::vector<std::string> values { "0", "0" };
        const std::string name = language.toStdString();
        int failed = 0;
        if (language == QLatin1String(kLanguage)) {
            if (modelFile.isEmpty()) {
                model = zoneModel(language);
            } else if (QFile file(modelFile); file.open(QIODevice::ReadOnly)) {
                model = file.readAll();
            }
            failed = model.isEmpty()
                ? -1
                : ocr.Init(model.constData(), int(model.size()), name.c_str(), tesseract::OEM_LSTM_ONLY,
                    nullptr, 0, &names, &values, false, nullptr);
        } else {
            failed = ocr.Init(
                nullptr, name.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false);
        }
        if (failed != 0) {
            qWarning("text recognition: the model \"%s\" could not be loaded", name.c_str());
            return false;
        }
        ocr.SetVariable("tessedit_char_whitelist", kWhitelist);
        // Each line is given on its own: no layout analysis to go wrong on fillers and noise.
        ocr.SetPageSegMode(tesseract::PSM_RAW_LINE);
        ocrReady = true;
        return true;
    }

    // One line picture read character by character, with how sure the recogniser was of each. Its
    // other choices stay empty: asking the LSTM engine for them (lstm_choice_mode) changes what it
    // reads; the alternatives come from reading other cuts.
    LineRead readLine(const QImage &line, const std::function<void(int)> *progress)
    {
        ocr.SetImage(line.constBits(), line.width(), line.height(), 1, int(line.bytesPerLine()));
        tesseract::ETEXT_DESC monitor;
        monitor.progress_callback2 = &reportProgress;
        monitor.cancel_this = const_cast<std::function<void(int)> *>(progress);
        LineRead read;
        if (ocr.Recognize(&monitor) == 0) {
            const std::unique_ptr<tesseract::ResultIterator> symbols(ocr.GetIterator());
            for (bool more = symbols && !symbols->Empty(tesseract::RIL_SYMBOL); more;
                 more = symbols->Next(tesseract::RIL_SYMBOL)) {
                const std::unique_ptr<char[]> utf8(symbols->GetUTF8Text(tesseract::RIL_SYMBOL));
                const QString symbol
                    = utf8 ? QString::fromUtf8(utf8.get()).simplified().remove(QLatin1Char(' ')) : QString();
                read.text += symbol;
                for (qsizetype c = 0; c < symbol.size(); ++c)
                    read.confidences.append(symbols->Confidence(tesseract::RIL_SYMBOL));
            }
        }
        ocr.Clear();
        return read;
    }
};

TesseractZBarReaders::TesseractZBarReaders(const QString &language)
    : m_engines(std::make_unique<Engines>())
{
    m_engines->language = language;
    // Only QR codes: a shop's JAN barcodes in view would otherwise reach the code reader.
    m_engines->codes.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    m_engines->codes.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
}

std::unique_ptr<TesseractZBarReaders> TesseractZBarReaders::withZoneModelFile(const QString &file)
{
    auto readers = std::make_unique<TesseractZBarReaders>();
    readers->m_engines->modelFile = file;
    return readers;
}

TesseractZBarReaders::~TesseractZBarReaders()
{
    if (m_engines->ocrReady)
        m_engines->ocr.End();
}

bool TesseractZBarReaders::zoneReaderReady()
{
    return m_engines->initOcr();
}

QString TesseractZBarReaders::lastUnmarked() const
{
    return m_engines->unmarked;
}

LineRead TesseractZBarReaders::readLine(const QImage &line)
{
    if (line.isNull() || !m_engines->initOcr())
        return {};
    return m_engines->readLine(line, nullptr);
}

QString TesseractZBarReaders::parameter(const char *name)
{
    if (!m_engines->initOcr())
        return {};
    std::string value;
    if (!m_engines->ocr.GetVariableAsString(name, &value))
        return {};
    return QString::fromStdString(value);
}

QString TesseractZBarReaders::readZone(const QImage &band, const std::function<void(int)> &progress)
{
    m_engines->unmarked.clear();
    if (band.isNull() || !m_engines->initOcr())
        return {};
    // Tesseract's parallel sections spin one thread per core; on a busy PC that made a 0.1 s band take
    // several seconds. Nested parallelism off keeps it to this thread.
    omp_set_max_active_levels(0);
    const ZoneLineFinder::Lines found = ZoneLineFinder::find(band);
    QStringList lines;
    QStringList unmarked;
    int otherReads = 0;
    for (qsizetype i = 0; i < found.lines.size(); ++i) {
        // Each line is half of the work.
        const std::function<void(int)> part = [&](int percent) {
            if (progress)
                progress(int((i * 100 + percent) / found.lines.size()));
        };
        QList<LineRead> reads { m_engines->readLine(found.lines.at(i), &part) };
        LineRead read = reads.first();
        // A line read unsure, at another length or failing its check digits is read again from other
        // cuts until the reads together settle it.
        for (const ZoneLineFinder::Cut &cut : kOtherCuts) {
            if (ZoneLineReads::settled(read, int(i)) || otherReads == kMostOtherReads)
                break;
            ++otherReads;
            reads.append(m_engines->readLine(ZoneLineFinder::recut(found, int(i), cut), nullptr));
            read = ZoneLineReads::combined(reads);
        }
        if (i == 1)
            read = ZoneLineReads::mended(read);
        lines.append(ZoneScanText::markDoubtful(read.text, read.confidences, int(i)));
        unmarked.append(read.text);
    }
    if (progress)
        progress(100);
    m_engines->unmarked = unmarked.join(QLatin1Char('\n'));
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> TesseractZBarReaders::readCode(const QImage &frame)
{
    if (frame.isNull())
        return std::nullopt;
    const QImage grey = greyContiguous(frame);
    // ZBar wants rows without padding.
    QByteArray pixels;
    pixels.reserve(qsizetype(grey.width()) * grey.height());
    for (int y = 0; y < grey.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
    zbar::Image image(
        unsigned(grey.width()), unsigned(grey.height()), "Y800", pixels.constData(), unsigned(pixels.size()));
    if (m_engines->codes.scan(image) <= 0)
        return std::nullopt;
    const auto first = image.symbol_begin();
    if (first == image.symbol_end())
        return std::nullopt;
    const std::string data = first->get_data();
    image.set_data(nullptr, 0);
    return QString::fromUtf8(data.data(), qsizetype(data.size()));
}
