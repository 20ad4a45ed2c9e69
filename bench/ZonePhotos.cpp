/*
 * Makes random passport zones as text and draws them as camera pictures. composeZone puts a zone
 * together from its fields and adds the check digits; randomScene fixes how that zone will look;
 * photo paints the page and then passes the picture through light, blur, noise and JPEG, in that
 * order. Randomness is split in two: what belongs to the page comes from the scene's seed, what
 * changes between frames from a second generator that also depends on the frame number. The pixel
 * helpers treat a row as QRgb values, so they need the 32-bit format that photo creates.
 */
#include "bench/ZonePhotos.h"

#include "capture/PassportZone.h"

#include <QBuffer>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ZonePhotos {

namespace {

// Codes go into the zone as they stand, so each must fill three characters, as "D<<" does; a
// shorter one would shift the fields after it.
const char *const kStates[] = { "JPN", "USA", "GBR", "D<<", "FRA", "CHN", "KOR", "AUS", "CAN", "ITA", "ESP",
    "NLD", "SWE", "THA", "VNM", "PHL", "IDN", "IND", "BRA", "MEX", "UTO", "TWN", "SGP", "NZL" };

double uniform(QRandomGenerator &random, double low, double high)
{
    return low + random.generateDouble() * (high - low);
}

// Alternates consonants and vowels, with an extra consonant one time in four, so that the names
// look pronounceable. The length is tested before each added letter.
QString word(QRandomGenerator &random, int length)
{
    static const char consonants[] = "BCDFGHJKLMNPRSTVWXYZ";
    static const char vowels[] = "AEIOUY";
    QString text;
    while (text.size() < length) {
        // sizeof counts the closing NUL of the array, hence the - 1; without it a NUL could be
        // drawn as a letter.
        text += QLatin1Char(consonants[random.bounded(int(sizeof consonants) - 1)]);
        if (text.size() < length)
            text += QLatin1Char(vowels[random.bounded(int(sizeof vowels) - 1)]);
        if (text.size() < length && random.bounded(4) == 0)
            text += QLatin1Char(consonants[random.bounded(int(sizeof consonants) - 1)]);
    }
    return text.left(length);
}

QString alphanumeric(QRandomGenerator &random, int length)
{
    static const char chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(chars[random.bounded(int(sizeof chars) - 1)]);
    return text;
}

QString digits(QRandomGenerator &random, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(char('0' + random.bounded(10)));
    return text;
}

// Gives YYMMDD with both end years possible: 9 March 2007 becomes "070309". The century is lost,
// as the field has two digits for the year.
QString date(QRandomGenerator &random, int fromYear, int toYear)
{
    const int year = fromYear + random.bounded(toYear - fromYear + 1);
    const int month = 1 + random.bounded(12);
    // Stopping at 28 keeps the day valid in every month without a calendar.
    const int day = 1 + random.bounded(28);
    return QStringLiteral("%1%2%3")
        .arg(year % 100, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

// Loads the font once, on first use, so a QGuiApplication must exist by then. If the file cannot
// be loaded the family list is empty and the pictures are drawn in a monospace face instead.
const QString &ocrbFamily()
{
    static const QString family = [] {
        const int id
            = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/opentype/ocr-b/OCRB.otf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("monospace") : families.first();
    }();
    return family;
}

// A separable gaussian blur of an RGB32 picture.
void blur(QImage &image, double sigma)
{
    if (sigma < 0.2)
        return;
    // The kernel is cut off at 2.5 sigma and held in whole numbers with 1024 at its centre. For
    // sigma 0.6 the radius is 2 and the weights are 4, 255, 1024, 255, 4, which total 1542;
    // dividing by that total keeps an even area at its own brightness.
    const int radius = int(std::ceil(sigma * 2.5));
    std::vector<int> kernel(size_t(2 * radius + 1));
    int total = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[size_t(i + radius)] = int(std::lround(1024 * std::exp(-(i * i) / (2 * sigma * sigma))));
        total += kernel[size_t(i + radius)];
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<QRgb> line;
    // Blurs `count` lines of `length` pixels, reached through `pixel`, so that one body serves
    // both rows and columns.
    const auto pass = [&](int count, int length, auto pixel) {
        line.resize(size_t(length));
        for (int n = 0; n < count; ++n) {
            // The line is copied first because the results overwrite it while later pixels still
            // need their neighbours' old values.
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = *pixel(n, i);
            for (int i = 0; i < length; ++i) {
                int r = 0, g = 0, b = 0;
                for (int k = -radius; k <= radius; ++k) {
                    // Beyond either end the edge pixel is repeated, so the borders do not darken.
                    const QRgb p = line[size_t(std::clamp(i + k, 0, length - 1))];
                    const int weight = kernel[size_t(k + radius)];
                    r += qRed(p) * weight;
                    g += qGreen(p) * weight;
                    b += qBlue(p) * weight;
                }
                *pixel(n, i) = qRgb(r / total, g / total, b / total);
            }
        }
    };
    pass(h, w, [&](int y, int x) { return reinterpret_cast<QRgb *>(image.scanLine(y)) + x; });
    pass(w, h, [&](int x, int y) { return reinterpret_cast<QRgb *>(image.scanLine(y)) + x; });
}

// Light falling off across the picture in one direction, and towards the corners.
void unevenLight(QImage &image, double strength, double angle)
{
    const double c = std::cos(qDegreesToRadians(angle));
    const double s = std::sin(qDegreesToRadians(angle));
    const double w = image.width();
    const double h = image.height();
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Both offsets run from -0.5 to 0.5 whatever the picture's shape, so the fall-off is
            // alike at 640x480 and 1280x720.
            const double u = (x - w / 2) / w;
            const double v = (y - h / 2) / h;
            const double across = 0.5 + (u * c + v * s); // 0 to 1 over the picture
            // With strength 0.5 and angle 0, the middle of the left edge gets 1 - 0 - 0.0875 =
            // 0.91 and that of the right edge 1 - 0.5 - 0.0875 = 0.41.
            const double factor
                = std::clamp(1.0 - strength * across - 0.35 * strength * (u * u + v * v) * 2, 0.15, 1.1);
            const QRgb p = row[x];
            row[x] = qRgb(std::min(255, int(qRed(p) * factor)), std::min(255, int(qGreen(p) * factor)),
                std::min(255, int(qBlue(p) * factor)));
        }
    }
}

// One value is added to all three channels, so the noise is grey. Three uniforms less 1.5 have a
// standard deviation of 0.5; doubling makes it 1, so `sigma` is the real one and no value goes
// beyond three times it. The clamp stops a channel from wrapping round past 0 or 255.
void addNoise(QImage &image, double sigma, QRandomGenerator &random)
{
    if (sigma <= 0)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // A sum of uniforms stands in for gaussian noise.
            const double n
                = (random.generateDouble() + random.generateDouble() + random.generateDouble() - 1.5) * 2.0
                * sigma;
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(int(qRed(p) + n), 0, 255), std::clamp(int(qGreen(p) + n), 0, 255),
                std::clamp(int(qBlue(p) + n), 0, 255));
        }
    }
}

// Encodes and decodes in memory to get the compression's artefacts; if decoding fails the picture
// is returned as it was.
QImage jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    QImage decoded;
    decoded.loadFromData(bytes, "JPEG");
    return decoded.isNull() ? image : decoded.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Falls back to "<" when the reader accepts none of the ten digits.
QChar checkDigit(const QString &text)
{
    // The reader's own test decides: the digit it takes.
    for (char digit = '0'; digit <= '9'; ++digit)
        if (PassportZoneReader::MRZCheckDigit(text, QString(QLatin1Char(digit))))
            return QLatin1Char(digit);
    return QLatin1Char('<');
}

// Gives 88 characters, two lines of 44, provided that `state` and `nationality` have three and the
// dates six: those are not padded or cut here, unlike the names and numbers. The second line adds
// up as 10 + 3 + 7 + 1 + 22 + 1.
QString composeZone(const QString &state, const QString &surname, const QString &givenNames,
    const QString &number, const QString &nationality, const QString &birth, QChar sex, const QString &expiry,
    const QString &personal)
{
    QString name = surname;
    if (!givenNames.isEmpty())
        name += QStringLiteral("<<") + givenNames;
    // "P<" and the state take five places, leaving 39 for the names; longer ones are cut.
    const QString line1 = (QStringLiteral("P<") + state + name).left(44).leftJustified(44, QLatin1Char('<'));
    const QString documentNumber = number.left(9).leftJustified(9, QLatin1Char('<'));
    const QString personalNumber = personal.left(14).leftJustified(14, QLatin1Char('<'));
    const QChar personalCheck = personal.isEmpty() ? QLatin1Char('<') : checkDigit(personalNumber);
    const QString part1 = documentNumber + checkDigit(documentNumber);
    const QString part2 = birth + checkDigit(birth);
    const QString part3 = expiry + checkDigit(expiry) + personalNumber + personalCheck;
    // The last digit covers the number, birth, expiry and personal parts with their own check
    // digits, but not nationality or sex.
    const QString line2 = part1 + nationality + part2 + sex + part3 + checkDigit(part1 + part2 + part3);
    return line1 + line2;
}

QString randomZone(QRandomGenerator &random)
{
    const QString state = QString::fromLatin1(kStates[random.bounded(int(std::size(kStates)))]);
    // Decided once per zone, so its parts are all long (7 to 14 letters) or all short (2 to 7).
    // Three long ones can exceed the 39 places and be cut.
    const bool longNames = random.bounded(3) == 0;
    const int parts = 1 + random.bounded(3);
    const auto part = [&] { return word(random, longNames ? 7 + random.bounded(8) : 2 + random.bounded(6)); };
    QString surname = part();
    QStringList given;
    for (int i = 1; i < parts; ++i)
        given.append(part());
    // Now and then the surname has two parts of its own.
    if (parts < 3 && random.bounded(5) == 0)
        surname += QLatin1Char('<') + part();
    QString number = random.bounded(4) == 0 ? alphanumeric(random, 5 + random.bounded(4))
                                            : alphanumeric(random, 2) + digits(random, 7);
    const QChar sexes[] = { QLatin1Char('M'), QLatin1Char('F'), QLatin1Char('<') };
    const QChar sex = sexes[random.bounded(10) == 0 ? 2 : random.bounded(2)];
    const QString personal = random.bounded(3) == 0 ? alphanumeric(random, 6 + random.bounded(9)) : QString();
    // Expiry years start at 2027, after the day that the zone benchmark gives its reader as today.
    return composeZone(state, surname, given.join(QLatin1Char('<')), number, state, date(random, 1940, 2012),
        sex, date(random, 2027, 2036), personal);
}

// The draws are taken from the caller's generator in a fixed sequence; adding, removing or moving
// one changes every later scene and zone of a seeded run.
Scene randomScene(QRandomGenerator &random, const QString &zone, QSize size, double maxTilt)
{
    Scene scene;
    scene.zone = zone;
    scene.size = size;
    scene.tilt = uniform(random, -maxTilt, maxTilt);
    scene.perspective = uniform(random, 0, 0.03);
    scene.textWidth = uniform(random, 0.72, 0.95);
    scene.lineOffset = uniform(random, 0.03, 0.08);
    scene.linePitch = uniform(random, 1.45, 1.8);
    scene.blur = uniform(random, 0.3, 1.4);
    scene.noise = uniform(random, 1.5, 8);
    scene.jpegQuality = 45 + random.bounded(45);
    scene.light = uniform(random, 0.0, 0.5);
    scene.lightAngle = uniform(random, 0, 360);
    scene.seed = random.generate();
    return scene;
}

QImage photo(const Scene &scene, quint32 frame)
{
    QRandomGenerator look(scene.seed);
    // The odd multiplier gives each frame number its own seed, and the + 1 keeps frame 0 from
    // repeating the sequence of `look`. Anything that must stay the same across frames has to be
    // drawn from `look`, never from here.
    QRandomGenerator shake(scene.seed ^ (frame * 2654435761u + 1));
    const double w = scene.size.width();
    const double h = scene.size.height();
    QImage image(scene.size, QImage::Format_RGB32);
    const int desk = 50 + look.bounded(60);
    image.fill(QColor(desk, desk, desk + 6));

    QFont font(ocrbFamily());
    font.setPixelSize(100);
    const QFontMetricsF metrics(font);
    const double capHeight = metrics.capHeight();
    const double advance = metrics.horizontalAdvance(QString(44, QLatin1Char('<')));
    // At 640 pixels and a text width of 0.85, the 44 characters span 544 pixels.
    const double k = scene.textWidth * w / advance; // page units (font pixels at 100) to frame pixels
    const double pitch = scene.linePitch * capHeight;

    // Page coordinates: the first line's baseline at y 0, the zone from x 0 to `advance`.
    const QRectF page(
        -0.06 * advance, -8.0 * capHeight, advance * 1.12, 8.0 * capHeight + pitch + 1.8 * capHeight);
    // Centres the zone, (640 - 544) / 2 = 48 in that case, then moves it by up to 2% of the width
    // for the scene and 0.6 pixels for the frame.
    const double frame0x
        = (w - scene.textWidth * w) / 2 + uniform(shake, -0.6, 0.6) + uniform(look, -0.02, 0.02) * w;
    // The offset leads to the top of the capitals, and the cap height from there to the baseline:
    // with 480 lines and an offset of 0.05 the capitals start at 200 + 24 = 224, before shake and
    // tilt.
    const double frame0y = h * 200 / 480 + (scene.lineOffset * h) + capHeight * k + uniform(shake, -0.6, 0.6);
    // QTransform applies the last call first: the zone's centre goes to the origin, is scaled and
    // turned there, and is then moved to its place. Tilt therefore turns the zone about its own
    // middle.
    QTransform place;
    place.translate(frame0x + advance * k / 2, frame0y + pitch * k / 2);
    place.rotate(scene.tilt + uniform(shake, -0.08, 0.08));
    place.scale(k, k);
    place.translate(-advance / 2, -pitch / 2);
    // Perspective: the page's corners pulled a little, as when the passport is not held square.
    QPolygonF corners;
    for (const QPointF &p : { page.topLeft(), page.topRight(), page.bottomRight(), page.bottomLeft() })
        corners << place.map(p);
    QPolygonF pulled = corners;
    // In frame pixels, at most 0.03 * 640 = 19 sideways and 0.6 of that up or down.
    const double pull = scene.perspective * w;
    for (QPointF &p : pulled)
        p += QPointF(uniform(look, -pull, pull), uniform(look, -pull, pull) * 0.6);
    QTransform perspective;
    QTransform::quadToQuad(corners, pulled, perspective);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // `place` comes first because the perspective was worked out between corners already in frame
    // pixels.
    painter.setTransform(place * perspective);
    const int paper = 225 + look.bounded(25);
    painter.fillRect(page, QColor(paper, paper - look.bounded(10), paper - 8 - look.bounded(14)));
    // The page's printed pattern: faint waves.
    painter.setPen(QPen(QColor(paper - 25, paper - 18, paper - 30), 1.5));
    for (int i = 0; i < 10; ++i) {
        QPainterPath wave;
        const double y = page.top() + page.height() * (i + 0.5) / 10;
        wave.moveTo(page.left(), y);
        for (double x = page.left(); x < page.right(); x += 20)
            wave.lineTo(x, y + 12 * std::sin(x / 60 + i));
        painter.drawPath(wave);
    }
    // A printed line of the visual zone above, in another face.
    QFont print(QStringLiteral("DejaVu Sans"));
    print.setPixelSize(int(capHeight * 0.9));
    painter.setFont(print);
    painter.setPen(QColor(70, 60, 90));
    // Shows the first eight characters of the names and, from 44 + 13 = 57, the six of the birth
    // date.
    painter.drawText(QPointF(advance * 0.32, -capHeight * uniform(look, 2.6, 4.0)),
        QStringLiteral("%1 / %2").arg(
            scene.zone.mid(5, 8).replace(QLatin1Char('<'), QLatin1Char(' ')), scene.zone.mid(57, 6)));
    // Has to be the font that was measured above, or the zone would not span the width `k` was
    // computed for.
    painter.setFont(font);
    const int ink = 10 + look.bounded(50);
    painter.setPen(QColor(ink, ink, ink + 8));
    painter.drawText(QPointF(0, 0), scene.zone.left(44));
    painter.drawText(QPointF(0, pitch), scene.zone.mid(44, 44));
    // The painter must release the picture before the steps below write to its pixels directly.
    painter.end();

    unevenLight(image, scene.light, scene.lightAngle);
    // Scaled to the frame's height, so a sigma of 1.4 becomes 2.1 at 720 lines. Noise follows the
    // blur, which would otherwise smooth it away, and JPEG comes last so that it compresses the
    // noise too.
    blur(image, scene.blur * h / 480);
    addNoise(image, scene.noise, shake);
    return jpeg(image, scene.jpegQuality);
}

} // namespace ZonePhotos
