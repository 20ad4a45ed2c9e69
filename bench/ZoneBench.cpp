// The camera window's zone reading on photo-like pictures: made-up valid zones held to a webcam (one to
// three name parts, short and long; 640x480 and 1280x720; tilt up to 3 degrees, slight perspective,
// blur, noise, JPEG, uneven light), each seen in a few successive frames. Every frame goes the way the
// window sends it: its band to the frame readers, the text shaped, two agreeing frames accepted. The
// zone model "mrz" against the packaged English model on the same frames.
//
// Usage: kestrel_zone_bench [zones (240)] [--save folder] [--compare file]
//   --save: the pictures, to look at; --compare: another zone model's traineddata read beside the
//   shipped one (a new model against the old before it replaces it).
#include "bench/ZonePhotos.h"
#include "capture/FrameReaders.h"
#include "capture/PassportZone.h"
#include "capture/ZoneAgreement.h"
#include "capture/ZoneLineFinder.h"
#include "capture/ZoneScanText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kFrames = 4; // two seconds of the window's ticks
constexpr int kTickMs = 500;

const QString kSpecimen = QStringLiteral("P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<"
                                         "L898902C36UTO7408122F1204159ZE184226B<<<<<10");
const QString kDemonstration = QStringLiteral("P<D<<MUSTERMANN<<ERIKA<<<<<<<<<<<<<<<<<<<<<<"
                                              "C01X00T478D<<6408125F2702283<<<<<<<<<<<<<<<4");

struct Model {
    Model(QString model, std::unique_ptr<TesseractZBarReaders> reader)
        : name(std::move(model))
        , readers(std::move(reader))
    {
    }
    QString name;
    std::unique_ptr<TesseractZBarReaders> readers;
    int exactFrames = 0;
    int doubtfulFrames = 0; // with a character the recogniser was unsure of: never taken, exact or not
    int frames = 0;
    int acceptedRight = 0;
    int wrongAccepts = 0;
    int exactBySize[2] = { 0, 0 };
    int framesBySize[2] = { 0, 0 };
    std::vector<double> times;
};

double percent(int part, int whole)
{
    return whole ? 100.0 * part / whole : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    int zones = 240;
    QString save;
    QString compare;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--save") && i + 1 < args.size())
            save = args.at(++i);
        else if (args.at(i) == QLatin1String("--compare") && i + 1 < args.size())
            compare = args.at(++i);
        else
            zones = std::max(2, args.at(i).toInt());
    }
    if (!save.isEmpty())
        QDir().mkpath(save);

    std::vector<Model> models;
    models.emplace_back(QStringLiteral("mrz"), std::make_unique<TesseractZBarReaders>());
    if (!compare.isEmpty())
        models.emplace_back(
            QFileInfo(compare).completeBaseName(), TesseractZBarReaders::withZoneModelFile(compare));
    models.emplace_back(QStringLiteral("eng"), std::make_unique<TesseractZBarReaders>(QStringLiteral("eng")));
    for (Model &model : models)
        if (!model.readers->zoneReaderReady()) {
            std::fprintf(stderr, "zone bench: the model %s does not load\n", qPrintable(model.name));
            return 1;
        }

    const PassportZoneReader reader([] { return QDate(2026, 12, 17); });
    std::vector<double> findTimes; // finding and levelling the lines alone, part of every frame's time
    QRandomGenerator random(2049); // apart from the training's seeds
    const QSize sizes[] = { { 640, 480 }, { 1280, 720 } };
    for (int z = 0; z < zones; ++z) {
        const QString zone = z == 0 ? kSpecimen : z == 1 ? kDemonstration : ZonePhotos::randomZone(random);
        const int sizeIndex = z % 2;
        const ZonePhotos::Scene scene = ZonePhotos::randomScene(random, zone, sizes[sizeIndex]);
        std::vector<ZoneAgreement> agreements(models.size());
        std::vector<bool> decided(models.size(), false);
        for (int f = 0; f < kFrames; ++f) {
            const QImage frame = ZonePhotos::photo(scene, quint32(f));
            QElapsedTimer finding;
            finding.start();
            ZoneLineFinder::find(FrameReaders::zoneBandImage(frame));
            findTimes.push_back(double(finding.nsecsElapsed()) / 1e6);
            if (!save.isEmpty() && f == 0)
                frame.save(
                    QStringLiteral("%1/zone%2.jpg").arg(save).arg(z, 3, 10, QLatin1Char('0')), "JPEG", 92);
            for (size_t m = 0; m < models.size(); ++m) {
                Model &model = models[m];
                QElapsedTimer timer;
                timer.start();
                const QString text = ZoneScanText::fromRecognised(
                    model.readers->readZone(FrameReaders::zoneBandImage(frame), {}));
                model.times.push_back(double(timer.nsecsElapsed()) / 1e6);
                // Exact: the recogniser's best reading, unsure characters and all.
                const bool exact = ZoneScanText::fromRecognised(model.readers->lastUnmarked()) == zone;
                ++model.frames;
                ++model.framesBySize[sizeIndex];
                model.exactFrames += exact;
                model.doubtfulFrames += text.contains(QLatin1Char(ZoneScanText::kDoubtful));
                model.exactBySize[sizeIndex] += exact;
                // Taken as the window takes it: two agreeing frames, then the zone reader's own checks.
                if (!decided[m] && agreements[m].offer(text) && reader.read(text).ok) {
                    decided[m] = true;
                    if (text == zone)
                        ++model.acceptedRight;
                    else {
                        ++model.wrongAccepts;
                        std::printf("  %s wrong accept: %s\n              for: %s\n", qPrintable(model.name),
                            qPrintable(text), qPrintable(zone));
                    }
                }
            }
        }
        if ((z + 1) % 40 == 0) {
            std::printf("  %d zones:", z + 1);
            for (const Model &model : models)
                std::printf(" %s %d/%d frames exact, %d accepted right, %d wrong;", qPrintable(model.name),
                    model.exactFrames, model.frames, model.acceptedRight, model.wrongAccepts);
            std::printf("\n");
        }
        std::fflush(stdout);
    }

    std::printf(
        "Zone reading on %d photo-like zones, %d successive frames each (640x480 and 1280x720 alike)\n",
        zones, kFrames);
    std::printf("%-8s %12s %10s %10s %10s %16s %13s %9s %9s %9s\n", "model", "exact frames", "640x480",
        "1280x720", "doubtful", "accepted right", "wrong accepts", "ms mean", "ms p95", "ms max");
    for (Model &model : models) {
        std::sort(model.times.begin(), model.times.end());
        double sum = 0;
        for (double t : model.times)
            sum += t;
        const double mean = model.times.empty() ? 0 : sum / double(model.times.size());
        const double p95 = model.times.empty() ? 0 : model.times[model.times.size() * 95 / 100];
        const double max = model.times.empty() ? 0 : model.times.back();
        std::printf("%-8s %11.1f%% %9.1f%% %9.1f%% %9.1f%% %15.1f%% %13d %9.1f %9.1f %9.1f\n",
            qPrintable(model.name), percent(model.exactFrames, model.frames),
            percent(model.exactBySize[0], model.framesBySize[0]),
            percent(model.exactBySize[1], model.framesBySize[1]), percent(model.doubtfulFrames, model.frames),
            percent(model.acceptedRight, zones), model.wrongAccepts, mean, p95, max);
    }
    std::sort(findTimes.begin(), findTimes.end());
    std::printf("finding and levelling the two lines: %.1f ms median of the frame's time\n",
        findTimes.empty() ? 0.0 : findTimes[findTimes.size() / 2]);
    const Model &english = models.back();
    const auto median
        = [](const Model &model) { return model.times.empty() ? 0.0 : model.times[model.times.size() / 2]; };
    for (size_t m = 0; m + 1 < models.size(); ++m)
        std::printf("%s / eng: exact frames x%.2f, time per frame x%.2f; the window's tick is %d ms\n",
            qPrintable(models[m].name),
            english.exactFrames ? double(models[m].exactFrames) / english.exactFrames : 0.0,
            median(english) > 0 ? median(models[m]) / median(english) : 0.0, kTickMs);
    return 0;
}
