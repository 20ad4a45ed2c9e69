#pragma once

#include "capture/ZoneLineReads.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The two readers the camera window runs on a frame: text recognition of the passport zone's band and
// decoding of a two-dimensional code. Both are called on the recognition thread, one call at a time.
class FrameReaders {
public:
    virtual ~FrameReaders() = default;
    // The text recognised in the band (a grey picture), a line to each line of text; characters the
    // recogniser was unsure of are ZoneScanText::kDoubtful. `progress` gets 0 to 100 as it goes.
    virtual QString readZone(const QImage &band, const std::function<void(int)> &progress) = 0;
    // The data of the first code found in the frame.
    virtual std::optional<QString> readCode(const QImage &frame) = 0;

    // The part of a frame where the zone is looked for: from the top of the guide's band (200 of 480)
    // down, 280 of 480 high.
    static QRect zoneBand(const QSize &frame);
    // The band of the frame, in grey.
    static QImage zoneBandImage(const QImage &frame);
};

// Tesseract's LSTM engine on the zone's own model "mrz" (made from OCR-B by scripts/make-mrz-model),
// limited to the zone's characters and reading the two lines that ZoneLineFinder cuts out one by one;
// ZBar for QR codes.
class TesseractZBarReaders : public FrameReaders {
public:
    static inline const char *kLanguage = "mrz";
    static inline const char *kWhitelist = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<";
    // Where the model is looked for first, next to the program; else the copy built into it.
    static inline const char *kModelFolder = "tessdata";

    // `language`: another installed model in its place (the benchmark compares "eng").
    explicit TesseractZBarReaders(const QString &language = QString::fromLatin1(kLanguage));
    // The zone model read from a file in place of the shipped one (the benchmark compares another).
    static std::unique_ptr<TesseractZBarReaders> withZoneModelFile(const QString &file);
    ~TesseractZBarReaders() override;

    QString readZone(const QImage &band, const std::function<void(int)> &progress) override;
    std::optional<QString> readCode(const QImage &frame) override;

    // How the recogniser is set up, as it reports it (tests): the value of a parameter.
    QString parameter(const char *name);
    // The model could not be loaded: no text is ever recognised.
    bool zoneReaderReady();
    // What the last readZone recognised before the unsure characters were marked (the benchmark).
    QString lastUnmarked() const;
    // One line picture as the recogniser reads it, before any other cut of it is read (tests).
    LineRead readLine(const QImage &line);

private:
    struct Engines;
    std::unique_ptr<Engines> m_engines;
};
