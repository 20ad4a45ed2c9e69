#include "testsupport/PassportZoneSamples.h"
#include "testsupport/TestRegistry.h"

#include "CameraTestPictures.h"
#include "capture/FrameReaders.h"
#include "capture/PassportZone.h"
#include "capture/ZoneAgreement.h"
#include "capture/ZoneLineFinder.h"
#include "capture/ZoneScanText.h"

#include <QTest>
#include <zbar.h>

namespace {

using PassportZoneSamples::kDemo;
using PassportZoneSamples::kGbn;
using PassportZoneSamples::kLongName;
using PassportZoneSamples::kUtopia;

// Zones of made-up data; their check digits were worked out apart from the reader.
const QString kOnePart = QStringLiteral("P<CHNWANG<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<"
                                        "EA12345676CHN8802130M3105227<<<<<<<<<<<<<<<0");
const QString kThreeParts = QStringLiteral("P<USAGARCIA<<MARIA<LUISA<<<<<<<<<<<<<<<<<<<<"
                                           "5612309712USA7909054F2901019<<<<<<<<<<<<<<<8");
// Single letters between fillers: the English model read fillers as K, C and X.
const QString kFillerHeavy = QStringLiteral("P<THAO<<K<C<X<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<<"
                                            "AA90817265THA0111300F3310115<<<<<<<<<<<<<<<6");
const QString kFullName = QStringLiteral("P<KORKIMLEEPARKCHOIJUNGKANGCHO<<YOUNGSOOKMIN"
                                         "M123456788KOR9207042M30061511234567890ABCD12");

bool reads(const QString &zone)
{
    return PassportZoneReader([] { return QDate(2026, 12, 16); }).read(zone).ok;
}

} // namespace

class TestFrameReaders : public QObject {
    Q_OBJECT

private slots:
    void band_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("band");
        QTest::newRow("640 x 480") << QSize(640, 480) << QRect(0, 200, 640, 280);
        QTest::newRow("1280 x 720") << QSize(1280, 720) << QRect(0, 300, 1280, 420);
        QTest::newRow("odd height") << QSize(320, 241) << QRect(0, 100, 320, 140); // 100.4 and 140.58 cut
    }

    void band()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, band);
        QCOMPARE(FrameReaders::zoneBand(frame), band);
        QImage picture(frame, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.setPixelColor(3, band.top(), Qt::black); // the band's first row
        picture.setPixelColor(3, band.top() - 1, Qt::red);
        const QImage cut = FrameReaders::zoneBandImage(picture);
        QCOMPARE(cut.size(), band.size());
        QCOMPARE(cut.format(), QImage::Format_Grayscale8);
        QCOMPARE(cut.pixelColor(3, 0), QColor(Qt::black));
    }

    // Outputs the recogniser gave on zones drawn in OCR-B, and what they become.
    void shaping_data()
    {
        QTest::addColumn<QString>("recognised");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<bool>("reads");

        QTest::newRow("fillers after the names as K and E") << QStringLiteral(
            "P<GBRSMITH<<JOHN<<<<<<<<KKKKKKKKKEEK\n1234567897GBN8501019M3001019<<<<<<<<<<<<<<<8\n")
                                                            << kGbn << true;
        QTest::newRow("0 for O in the nationality") << QStringLiteral(
            "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<K<KKKKKKKKKK\nL898902C36UT07408122F1204159ZE184226B<<<<<10")
                                                    << kUtopia << true;
        QTest::newRow("a short line of noise above") << QStringLiteral(
            "KEK E\nP<GBRSMITH<<JOHN<<<<<<<<<<KKKKKKKKKKKKKKK\n1234567897GBN8501019M3001019<<<<<<<<<<<<<<<8")
                                                     << kGbn << true;
        QTest::newRow("X for the filler between given names: reads, the clerk checks the name")
            << QStringLiteral("P<UTOERIKSSON<<ANNAXMARIAK<X<<<<K<<K<<K<KKKKKKKK<"
                              "\nL898902C36UT07408122F1204159ZE184226B<<<<<10")
            << QStringLiteral(
                   "P<UTOERIKSSON<<ANNAXMARIAK<X<<<<<<<<<<<<<<<<L898902C36UTO7408122F1204159ZE184226B<<<<<10")
            << true;
        QTest::newRow("O for 0 in the document number fails its check")
            << QStringLiteral("P<D<<MUSTERMANN<<ERIKA<<<<<<<<<KKKKKKKEEKKK\nCO1X00T478D<<6408125F2702283<<<<<"
                              "<<<K<<<<<<4")
            << QStringLiteral(
                   "P<D<<MUSTERMANN<<ERIKA<<<<<<<<<<<<<<<<<<<<<<CO1X00T478D<<6408125F2702283<<<<<<<<K<<<<<<4")
            << false;
        QTest::newRow("6 for G in the nationality") << QStringLiteral(
            "P<GBRSMITH<<JOHN<<<<<<<<<<KKKKKKEEEEEEKKK\n12345678976BN8501019M3001019<<<<<<<<<<<<<<<8")
                                                    << kGbn << true;
        QTest::newRow("a character too many in line 2 fails")
            << QStringLiteral("P<GBRSMITH<<JOHNK<<<<<<<K<<K<KKKKKKKKKKKKKK<<\n1234567897G6BN8501019M3001019<<"
                              "<<<<<<<<<<<<<8")
            << QStringLiteral(
                   "P<GBRSMITH<<JOHNK<<<<<<<<<<<<<<<<<<<<<<<<<<<1234567897GGBN8501019M3001019<<<<<<<<<<<<<<<")
            << false;
        QTest::newRow("one line only: taken as it is")
            << QStringLiteral("1234567897GBN8501019M3001019<<<<<<<<<<<<<<<8")
            << QStringLiteral("1234567897GBN8501019M3001019<<<<<<<<<<<<<<<8") << false;
    }

    void shaping()
    {
        QFETCH(QString, recognised);
        QFETCH(QString, zone);
        QFETCH(bool, reads);
        const QString text = ZoneScanText::fromRecognised(recognised);
        QCOMPARE(text, zone);
        QCOMPARE(::reads(text), reads);
    }

    // The recogniser's doubt: characters it was unsure of, where no check digit would catch a misread.
    void doubt_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("unsure"); // 0-based positions read below the sure confidence
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("marked");
        const QString line1 = kUtopia.left(44);
        const QString line2 = kUtopia.mid(44);
        const auto mark = [](QString line, QList<int> positions) {
            for (int p : positions)
                line[p] = QLatin1Char(ZoneScanText::kDoubtful);
            return line;
        };
        QTest::newRow("all sure") << line1 << QList<int> {} << 0 << line1;
        QTest::newRow("a letter of the name") << line1 << QList<int> { 24 } << 0 << mark(line1, { 24 });
        QTest::newRow("the issuing state and a filler")
            << line1 << QList<int> { 3, 40 } << 0 << mark(line1, { 3, 40 });
        QTest::newRow("document number: U and 0 weigh alike")
            << line2 << QList<int> { 0, 5 } << 1 << mark(line2, { 0, 5 });
        QTest::newRow("nationality and sex")
            << line2 << QList<int> { 11, 20 } << 1 << mark(line2, { 11, 20 });
        QTest::newRow("personal number") << line2 << QList<int> { 30 } << 1 << mark(line2, { 30 });
        QTest::newRow("dates and check digits: their checks decide")
            << line2 << QList<int> { 9, 13, 19, 21, 27, 42, 43 } << 1 << line2;
        QTest::newRow("the same places of line 1 are marked")
            << line1 << QList<int> { 9, 13 } << 0 << mark(line1, { 9, 13 });
        QTest::newRow("a character too many in line 1")
            << line1 + QLatin1Char('<') << QList<int> {} << 0 << mark(line1 + QLatin1Char('<'), { 0 });
        QTest::newRow("a character too few in line 2")
            << line2.left(43) << QList<int> {} << 1 << mark(line2.left(43), { 0 });
        QTest::newRow("empty") << QString() << QList<int> {} << 1 << QString();
    }

    void doubt()
    {
        QFETCH(QString, line);
        QFETCH(QList<int>, unsure);
        QFETCH(int, index);
        QFETCH(QString, marked);
        QList<float> confidences(line.size(), 97);
        for (int p : unsure)
            confidences[p] = ZoneScanText::kSure - 1;
        QCOMPARE(ZoneScanText::markDoubtful(line, confidences, index), marked);
        // A doubt, once marked, stays through the shaping and the zone does not pass.
        if (!marked.isEmpty() && marked.size() == line.size() && marked != line) {
            const QString other = index == 0 ? kUtopia.mid(44) : kUtopia.left(44);
            const QString zone = ZoneScanText::fromRecognised(
                index == 0 ? marked + QLatin1Char('\n') + other : other + QLatin1Char('\n') + marked);
            QVERIFY2(zone.contains(QLatin1Char(ZoneScanText::kDoubtful)), qPrintable(zone));
            QVERIFY(!ZoneAgreement::checkDigitsPass(zone));
        }
    }

    // Characters the recogniser gave no confidence for count as unsure.
    void doubtWithoutConfidences()
    {
        QCOMPARE(ZoneScanText::markDoubtful(kGbn.left(44), QList<float>(40, 97), 0),
            kGbn.left(40) + QStringLiteral("????"));
    }

    void cut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cut");
        QTest::newRow("line break between the lines") << QStringLiteral(
            "P<D<<MUSTERMANN<<ERIKA<<<<<<<<<<<<<<<<<<<<<<\r\nC01X00T478D<<6408125F2702283<<<<<<<<<<<<<<<4")
                                                      << kDemo;
        QTest::newRow("over 88") << QStringLiteral("  ") + kDemo + QStringLiteral("XYZ\n") << kDemo;
        QTest::newRow("short text as it is") << QStringLiteral(" P<D<<\n12 ") << QStringLiteral("P<D<<12");
    }

    void cut()
    {
        QFETCH(QString, text);
        QFETCH(QString, cut);
        QCOMPARE(ZoneScanText::cut(text), cut);
    }

    void recogniserSetUp()
    {
        TesseractZBarReaders readers;
        QCOMPARE(QString::fromLatin1(TesseractZBarReaders::kLanguage), QStringLiteral("mrz"));
        QVERIFY(readers.zoneReaderReady());
        QCOMPARE(readers.parameter("tessedit_char_whitelist"),
            QString::fromLatin1(TesseractZBarReaders::kWhitelist));
        QCOMPARE(readers.parameter("load_system_dawg"), QStringLiteral("0"));
        QCOMPARE(readers.parameter("load_freq_dawg"), QStringLiteral("0"));
        // Each line on its own, as one raw line of text.
        QCOMPARE(readers.parameter("tessedit_pageseg_mode"), QStringLiteral("13"));
    }

    // A model name that is not installed reads nothing, and says so once.
    void missingModel()
    {
        TesseractZBarReaders readers(QStringLiteral("nosuchmodel"));
        QVERIFY(!readers.zoneReaderReady());
        QCOMPARE(readers.readZone(FrameReaders::zoneBandImage(CameraTestPictures::zoneFrame(kGbn)), {}),
            QString());
    }

    void drawnZoneReads_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("tilt");
        QTest::newRow("one name part") << kOnePart << QSize(640, 480) << 0.0;
        QTest::newRow("two name parts, 1280 x 720") << kGbn << QSize(1280, 720) << 0.0;
        QTest::newRow("three name parts, tilted") << kThreeParts << QSize(640, 480) << 2.5;
        QTest::newRow("filler-heavy name") << kFillerHeavy << QSize(1280, 720) << -1.5;
        QTest::newRow("names up to the field's end") << kFullName << QSize(640, 480) << 1.0;
        QTest::newRow("given names to the last character") << kLongName << QSize(1280, 720) << 0.0;
        QTest::newRow("the specimen, 640 x 480") << kUtopia << QSize(640, 480) << 0.0;
        QTest::newRow("the specimen, 1280 x 720") << kUtopia << QSize(1280, 720) << -2.0;
        QTest::newRow("the demonstration zone") << kDemo << QSize(640, 480) << 1.5;
    }

    void drawnZoneReads()
    {
        QFETCH(QString, zone);
        QFETCH(QSize, size);
        QFETCH(qreal, tilt);
        TesseractZBarReaders readers;
        int lastProgress = -1;
        const QString recognised
            = readers.readZone(FrameReaders::zoneBandImage(CameraTestPictures::zoneFrame(zone, size, tilt)),
                [&](int percent) { lastProgress = percent; });
        const QString text = ZoneScanText::fromRecognised(recognised);
        // Whatever the model reads, a wrong zone never passes as one.
        QVERIFY2(
            text == zone || !ZoneAgreement::checkDigitsPass(text) || !ZoneAgreement::fieldsPlausible(text),
            qPrintable(text));
        QCOMPARE(text, zone);
        QCOMPARE(lastProgress, 100);
    }

    // Zones drawn soft (shrunk and grown back), of which the model reads a line unsure, at another
    // length or failing its check digits from the cut it was made on; the other cuts settle it.
    void otherCutsSettleALine_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("tilt");
        QTest::addColumn<int>("shrink");
        QTest::newRow("one name part") << kOnePart << QSize(640, 480) << 0.0 << 3;
        QTest::newRow("names up to the field's end") << kFullName << QSize(1280, 720) << 0.0 << 2;
        QTest::newRow("given names to the last character") << kLongName << QSize(640, 480) << 0.0 << 2;
        QTest::newRow("filler-heavy name, tilted") << kFillerHeavy << QSize(640, 480) << -2.5 << 3;
    }

    void otherCutsSettleALine()
    {
        QFETCH(QString, zone);
        QFETCH(QSize, size);
        QFETCH(qreal, tilt);
        QFETCH(int, shrink);
        const QImage sharp = CameraTestPictures::zoneFrame(zone, size, tilt);
        const QImage band = FrameReaders::zoneBandImage(
            sharp.scaled(size / shrink, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        const ZoneLineFinder::Lines found = ZoneLineFinder::find(band);
        QCOMPARE(found.lines.size(), 2);
        TesseractZBarReaders readers;
        QStringList firstReads;
        bool settled = true;
        for (int i = 0; i < 2; ++i) {
            // The cut the model was made on stays what the line finder gives.
            QCOMPARE(ZoneLineFinder::recut(found, i, {}), found.lines.at(i));
            const LineRead first = readers.readLine(found.lines.at(i));
            settled = settled && ZoneLineReads::settled(first, i);
            firstReads.append(ZoneScanText::markDoubtful(first.text, first.confidences, i));
        }
        QVERIFY2(!settled, qPrintable(firstReads.join(QLatin1Char('\n'))));
        QCOMPARE(ZoneScanText::fromRecognised(readers.readZone(band, {})), zone);
    }

    // No zone in the band: nothing is recognised, rather than noise.
    void noZoneInTheBand()
    {
        TesseractZBarReaders readers;
        QImage frame(640, 480, QImage::Format_RGB32);
        frame.fill(QColor(0xF2, 0xEE, 0xE4));
        QCOMPARE(readers.readZone(FrameReaders::zoneBandImage(frame), {}), QString());
    }

    void codes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::newRow("token-like at 640 x 480") << QStringLiteral(
            "eyJhbGciOiJFUzI1NiIsImtpZCI6ImVjLTI1NiJ9.eyJuYW1lIjoiWUFNQURBIFRBUk8ifQ.c2lnbmF0dXJl")
                                                 << QSize(640, 480);
        QTest::newRow("1280 x 720") << QStringLiteral("P<JPNSAMPLE") << QSize(1280, 720);
    }

    void codes()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        const QImage frame = CameraTestPictures::codeFrame(text, size);
        QVERIFY2(!frame.isNull(), "qrencode made no code");
        TesseractZBarReaders readers;
        QCOMPARE(readers.readCode(frame), std::optional<QString>(text));
    }

    // A shop's JAN barcode in view never reaches the code reader.
    void janBarcodeIgnored()
    {
        const QImage frame = CameraTestPictures::janFrame(QStringLiteral("4901234567894"));
        // With ZBar's defaults the picture decodes, so the refusal below is the reader's configuration.
        const QImage grey = frame.convertToFormat(QImage::Format_Grayscale8);
        QByteArray pixels;
        for (int y = 0; y < grey.height(); ++y)
            pixels.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
        zbar::ImageScanner defaults;
        zbar::Image image(unsigned(grey.width()), unsigned(grey.height()), "Y800", pixels.constData(),
            unsigned(pixels.size()));
        QCOMPARE(defaults.scan(image), 1);
        QCOMPARE(QString::fromStdString(image.symbol_begin()->get_data()), QStringLiteral("4901234567894"));
        TesseractZBarReaders readers;
        QCOMPARE(readers.readCode(frame), std::nullopt);
    }

    void noCode()
    {
        TesseractZBarReaders readers;
        QCOMPARE(readers.readCode(CameraTestPictures::zoneFrame(kDemo)), std::nullopt);
        QCOMPARE(readers.readCode(QImage()), std::nullopt);
    }
};

KESTREL_TEST(TestFrameReaders)
#include "TestFrameReaders.moc"
