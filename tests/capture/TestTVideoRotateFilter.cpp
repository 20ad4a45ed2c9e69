/*
 * Pushes frames whose pixels carry their own coordinates through TVideoRotateFilter and checks
 * where they land, along with the rules for changing the rotation, accepting formats and sizing
 * buffers. Tests that call Transform first accept a format with CheckInputType and connect the
 * input; SetRotate, where used, may come before or after those two. rgb() describes the input,
 * markedFrame() builds its bytes, transform() sizes the output buffer and runs the filter, and
 * expectedAt() gives the position to compare with. Each test makes its own filter, so rotation and
 * format don't carry over to the next.
 */
#include "testsupport/TestRegistry.h"

#include "capture/TVideoRotateFilter.h"

#include <QTest>
#include <vector>

// Lets a VideoFormat be a column value in the inputCheck_data table.
Q_DECLARE_METATYPE(VideoFormat)

namespace {

// A frame whose every pixel says where it stood in the upright picture: bytes x, y, then 0xA5 (and 0x5A
// for the fourth byte of 32 bits). Rows are stored top-down or bottom-up, `line` bytes apart.
std::vector<uchar> markedFrame(int w, int h, int bpp, bool bottomUp, qsizetype line)
{
    // Padding keeps 0xEE, so a filter that took padding for pixels would fail the 0xA5 check on
    // the third byte.
    std::vector<uchar> data(size_t(line * h), 0xEE);
    for (int y = 0; y < h; ++y) {
        // With h = 2, bottom-up storage puts picture row 0 at offset 1 * line and row 1 at offset
        // 0.
        uchar *row = data.data() + (bottomUp ? h - 1 - y : y) * line;
        for (int x = 0; x < w; ++x) {
            uchar *pixel = row + x * bpp;
            // Coordinates wrap at 256: x 639 is stored as 127 and y 478 as 222. Marks are
            // therefore unique just in pictures of up to 256 x 256, and the 640 x 480 tests have
            // to compare wrapped values.
            pixel[0] = uchar(x);
            pixel[1] = uchar(y);
            pixel[2] = 0xA5;
            if (bpp == 4)
                pixel[3] = 0x5A;
        }
    }
    return data;
}

VideoFormat rgb(int w, int h, int bpp, bool bottomUp)
{
    VideoFormat format;
    format.subtype = bpp == 3 ? VideoFormat::Subtype::RGB24 : VideoFormat::Subtype::RGB32;
    format.bitCount = bpp * 8;
    format.width = w;
    // The sign of the height carries the row order, as in a Windows bitmap header: positive for
    // bottom-up, negative for top-down.
    format.height = bottomUp ? h : -h;
    return format;
}

// Where the table puts the pixel (x, y) of a W x H picture.
QPoint expectedAt(TRotationType rotation, int x, int y, int w, int h)
{
    // Quarter turns are clockwise for ROTATE_90. In a 3 x 2 picture it sends (0, 0) to (1, 0) and
    // (2, 1) to (0, 2), inside an output 2 wide and 3 high; ROTATE_270 sends (0, 0) to (0, 2).
    switch (rotation) {
    case ROTATE_NONE:
        return { x, y };
    case ROTATE_90:
        return { h - 1 - y, x };
    case ROTATE_180:
        return { w - 1 - x, h - 1 - y };
    case ROTATE_270:
        return { y, w - 1 - x };
    case FLIP_HORZ:
        return { w - 1 - x, y };
    case FLIP_VERT:
        return { x, h - 1 - y };
    }
    return {};
}

// Owns the bytes the filter wrote. `line` is the distance between output rows in bytes, whereas
// the filter's own stride() counts spare pixels.
struct Output {
    std::vector<uchar> data;
    qsizetype line = 0;
    std::uint32_t result = 0;
};

// Runs one frame through the filter the way a caller would: ask for the size, allocate, transform.
// The input format must already be accepted and the input connected, because DecideBufferSize's
// result isn't looked at here. `extra` makes the buffer longer than asked for, which is what gives
// the filter a stride.
Output transform(
    TVideoRotateFilter &filter, const std::vector<uchar> &input, qsizetype inLine, qsizetype extra = 0)
{
    Output out;
    qsizetype size = 0;
    filter.DecideBufferSize(size);
    // Zero filling makes unwritten pixels show up, since a written one has 0xA5 in its third byte.
    out.data.assign(size_t(size + extra), 0);
    InputSample in { input.data(), qsizetype(input.size()), inLine, {} };
    in.properties.startTime = 100;
    in.properties.syncPoint = true;
    OutputSample sample { out.data.data(), qsizetype(out.data.size()), 0, {} };
    out.result = filter.Transform(in, sample);
    // Read after Transform, because the stride follows from the size of the buffer that call was
    // given.
    out.line = qsizetype(filter.outWidth() + filter.stride()) * filter.bytesPerPixel();
    return out;
}

} // namespace

class TestTVideoRotateFilter : public QObject {
    Q_OBJECT

private slots:
    void mappings_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("bpp");
        QTest::addColumn<bool>("bottomUp");
        QTest::addColumn<int>("line"); // 0: rows padded to 4 bytes

        // Indexed by the enum's value, so the order here must be that of TRotationType.
        const char *names[] = { "none", "90", "180", "270", "flip-horz", "flip-vert" };
        for (int r = ROTATE_NONE; r <= FLIP_VERT; ++r) {
            // A line of 9 is 3 pixels * 3 bytes with no padding; the padded row below has 12 bytes
            // for the same pixels, and the wide rgb32 row has 16 where 12 would do.
            QTest::addRow("%s rgb24 top-down", names[r]) << r << 3 << false << 9;
            QTest::addRow("%s rgb24 bottom-up padded", names[r]) << r << 3 << true << 0;
            QTest::addRow("%s rgb32 top-down", names[r]) << r << 4 << false << 0;
            QTest::addRow("%s rgb32 bottom-up wide rows", names[r]) << r << 4 << true << 16;
        }
    }

    void mappings()
    {
        QFETCH(int, rotation);
        QFETCH(int, bpp);
        QFETCH(bool, bottomUp);
        QFETCH(int, line);
        const int w = 3, h = 2;
        TVideoRotateFilter filter;
        // Set before any format is known; other tests set it afterwards, and both orders have to
        // work.
        QCOMPARE(filter.SetRotate(rotation), RotateResult::S_OK);
        QCOMPARE(filter.CheckInputType(rgb(w, h, bpp, bottomUp)), RotateResult::S_OK);
        filter.setInputConnected(true);
        const bool swapped = rotation == ROTATE_90 || rotation == ROTATE_270;
        QCOMPARE(filter.outWidth(), swapped ? h : w);
        QCOMPARE(filter.outHeight(), swapped ? w : h);

        // For 3 pixels of 24 bits, (9 + 3) & ~3 gives 12. The frame is built with this real
        // distance while the filter is handed `line`, so for 0 it must arrive at the same padding
        // by itself.
        const qsizetype stored = line > 0 ? line : ((w * bpp + 3) & ~3);
        const Output out = transform(filter, markedFrame(w, h, bpp, bottomUp, stored), line);
        QCOMPARE(out.result, RotateResult::S_OK);
        QCOMPARE(filter.stride(), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Goes over the upright picture and looks up where each pixel went. The mapping is
                // one to one and both pictures have w * h pixels, so the whole output gets
                // checked. Rows are looked up top-down even when the input was bottom-up.
                const QPoint at = expectedAt(TRotationType(rotation), x, y, w, h);
                const uchar *pixel = out.data.data() + at.y() * out.line + at.x() * bpp;
                QCOMPARE(QPoint(pixel[0], pixel[1]), QPoint(x, y));
                QCOMPARE(pixel[2], uchar(0xA5));
                if (bpp == 4)
                    QCOMPARE(pixel[3], uchar(0x5A));
            }
    }

    void flipHorzOfBottomUpVga()
    {
        TVideoRotateFilter filter;
        QCOMPARE(filter.CheckInputType(rgb(640, 480, 3, true)), RotateResult::S_OK);
        QVERIFY(filter.bottomUp());
        filter.setInputConnected(true);
        filter.SetRotate(FLIP_HORZ);
        VideoFormat output;
        QCOMPARE(filter.GetMediaType(0, output), RotateResult::S_OK);
        QCOMPARE(output.width, 640);
        QCOMPARE(output.height, -480); // top-down
        // A row of 640 * 3 = 1920 bytes is already a multiple of 4, so an input line of 0 means
        // this same distance.
        const Output out = transform(filter, markedFrame(640, 480, 3, true, 640 * 3), 0);
        QCOMPARE(out.result, RotateResult::S_OK);
        // The first output row is the picture's top row, mirrored (x 639 stored as 639 mod 256).
        QCOMPARE(out.data[0], uchar(639 & 0xFF));
        // A y of 0 shows that the row order was turned as well: had the bottom row come first,
        // this byte would be 479 - 256 = 223.
        QCOMPARE(out.data[1], uchar(0));
        QCOMPARE(out.data[639 * 3], uchar(0));
    }

    // Both ends are connected but the filter isn't running, so a turn that swaps width and height
    // is still allowed, and the size asked for afterwards already follows it.
    void rotate90BeforePlaying()
    {
        TVideoRotateFilter filter;
        filter.CheckInputType(rgb(640, 480, 4, false));
        filter.setInputConnected(true);
        filter.setOutputConnected(true);
        QCOMPARE(filter.SetRotate(ROTATE_90), RotateResult::S_OK);
        QCOMPARE(filter.outWidth(), 480);
        QCOMPARE(filter.outHeight(), 640);
        qsizetype size = 0;
        filter.DecideBufferSize(size);
        QCOMPARE(size, qsizetype(480 * 640 * 4));
        const Output out = transform(filter, markedFrame(640, 480, 4, false, 640 * 4), 0);
        // The picture's (0, 0) belongs at (480 - 1 - 0, 0), the last pixel of the first output
        // row.
        const uchar *topRight = out.data.data() + 479 * 4;
        QCOMPARE(topRight[0], uchar(0));
        QCOMPARE(topRight[1], uchar(0));
        // Both coordinates are 0 here, just like an untouched buffer, so this byte is what proves
        // that the pixel was written.
        QCOMPARE(topRight[2], uchar(0xA5));
    }

    void setRotate_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("running");
        QTest::addColumn<quint32>("result");
        QTest::addColumn<int>("after");

        const quint32 ok = RotateResult::S_OK;
        // A change is refused when it would swap width and height while the output is connected
        // and the filter runs. From 1 to 3 both pictures are 480 wide, so it passes; from 3 to 5
        // the width would go from 480 to 640, so it doesn't. Lifting either condition, as two rows
        // below do, lets the swap through.
        QTest::newRow("90 while running") << 0 << 1 << true << true << RotateResult::E_UNEXPECTED << 0;
        QTest::newRow("180 while running") << 0 << 2 << true << true << ok << 2;
        QTest::newRow("mirror while running") << 0 << 4 << true << true << ok << 4;
        QTest::newRow("90 to 270 while running") << 1 << 3 << true << true << ok << 3;
        QTest::newRow("270 to flip while running")
            << 3 << 5 << true << true << RotateResult::E_UNEXPECTED << 3;
        QTest::newRow("90 when stopped") << 0 << 1 << true << false << ok << 1;
        QTest::newRow("90 unconnected") << 0 << 1 << false << true << ok << 1;
        QTest::newRow("6") << 0 << 6 << true << true << RotateResult::E_INVALIDARG << 0;
        // Starts from 2 so that a refusal which reset the rotation to 0 would be noticed.
        QTest::newRow("-1") << 2 << -1 << false << false << RotateResult::E_INVALIDARG << 2;
        QTest::newRow("the same again") << 4 << 4 << true << true << ok << 4;
    }

    void setRotate()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, connected);
        QFETCH(bool, running);
        QFETCH(quint32, result);
        QFETCH(int, after);
        TVideoRotateFilter filter;
        filter.CheckInputType(rgb(640, 480, 4, false));
        filter.setInputConnected(true);
        // Done before the output is connected and the filter runs, so that a starting rotation of
        // 90 or 270 is accepted.
        QCOMPARE(filter.SetRotate(from), RotateResult::S_OK);
        filter.setOutputConnected(connected);
        filter.setRunning(running);
        QCOMPARE(filter.SetRotate(to), result);
        // Checked after refusals too, since an early return has to give the lock back as well.
        QVERIFY(filter.lockIsFree());
        TRotationType now = ROTATE_NONE;
        QCOMPARE(filter.GetRotate(now), RotateResult::S_OK);
        QCOMPARE(int(now), after);
        QVERIFY(filter.lockIsFree());
        // The width follows the rotation in force, not the one asked for: a refused 90 leaves it
        // at 640.
        const bool swapped = after == ROTATE_90 || after == ROTATE_270;
        QCOMPARE(filter.outWidth(), swapped ? 480 : 640);
    }

    void inputCheck_data()
    {
        QTest::addColumn<VideoFormat>("format");
        QTest::addColumn<quint32>("result");

        const VideoFormat base = rgb(320, 240, 4, true);
        // Copies the accepted format and applies a change to the copy, so a refusal can be put
        // down to that change.
        const auto with = [base](auto change) {
            VideoFormat format = base;
            change(format);
            return format;
        };
        const quint32 refused = RotateResult::VFW_E_TYPE_NOT_ACCEPTED;
        QTest::newRow("rgb32") << base << RotateResult::S_OK;
        QTest::newRow("rgb24") << rgb(320, 240, 3, false) << RotateResult::S_OK;
        QTest::newRow("videoinfo2") << with([](VideoFormat &f) {
            f.layout = VideoFormat::Layout::VideoInfo2;
        }) << RotateResult::S_OK;
        QTest::newRow("yuy2") << with([](VideoFormat &f) {
            f.subtype = VideoFormat::Subtype::YUY2;
            f.bitCount = 16;
        }) << refused;
        // The bit count stays at 32, so the subtype alone must cause the refusal.
        QTest::newRow("nv12") << with([](VideoFormat &f) { f.subtype = VideoFormat::Subtype::NV12; })
                              << refused;
        // Subtype and bit count have to agree; a known subtype isn't enough.
        QTest::newRow("rgb32 of 16 bits") << with([](VideoFormat &f) { f.bitCount = 16; }) << refused;
        QTest::newRow("rgb24 of 8 bits") << with([](VideoFormat &f) {
            f.subtype = VideoFormat::Subtype::RGB24;
            f.bitCount = 8;
        }) << refused;
        QTest::newRow("audio") << with([](VideoFormat &f) { f.major = VideoFormat::Major::Other; })
                               << refused;
        QTest::newRow("other layout")
            << with([](VideoFormat &f) { f.layout = VideoFormat::Layout::Other; }) << refused;
        QTest::newRow("no format block") << with([](VideoFormat &f) { f.hasFormatBlock = false; }) << refused;
    }

    void inputCheck()
    {
        QFETCH(VideoFormat, format);
        QFETCH(quint32, result);
        TVideoRotateFilter filter;
        QCOMPARE(filter.CheckInputType(format), result);
        if (result == RotateResult::S_OK) {
            QCOMPARE(filter.inWidth(), 320);
            QCOMPARE(filter.inHeight(), 240);
            // The height is given as 240 or -240. Its sign ends up in bottomUp(), while inHeight()
            // is 240 for both.
            QCOMPARE(filter.bottomUp(), format.height > 0);
            QCOMPARE(filter.bytesPerPixel(), format.bitCount / 8);
        } else {
            // A refused format must leave nothing behind in a new filter.
            QCOMPARE(filter.inWidth(), 0);
        }
    }

    void strideOfWiderBuffer_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<int>("stride");
        // The picture takes 640 * 480 * 4 bytes, and the stride is the number of whole spare
        // pixels for each of the 480 rows. 2560 bytes are 640 pixels, 1.33 a row, giving 1; 1919
        // bytes fall one short of the 1920 needed for one pixel a row, giving 0.
        QTest::newRow("exact") << 0 << 0;
        QTest::newRow("2560 more") << 2560 << 1;
        QTest::newRow("less than a pixel a row") << 1919 << 0;
        QTest::newRow("16 pixels a row") << 16 * 480 * 4 << 16;
    }

    void strideOfWiderBuffer()
    {
        QFETCH(int, extra);
        QFETCH(int, stride);
        TVideoRotateFilter filter;
        filter.CheckInputType(rgb(640, 480, 4, false));
        filter.setInputConnected(true);
        filter.SetRotate(FLIP_VERT);
        const Output out = transform(filter, markedFrame(640, 480, 4, false, 640 * 4), 0, extra);
        QCOMPARE(out.result, RotateResult::S_OK);
        QCOMPARE(filter.stride(), stride);
        // Rows are 640 + stride pixels apart: the second output row starts with the picture's row 478.
        QCOMPARE(out.data[size_t(out.line) + 1], uchar(478 & 0xFF));
    }

    void shortInputRefused()
    {
        TVideoRotateFilter filter;
        filter.CheckInputType(rgb(4, 4, 4, false));
        filter.setInputConnected(true);
        // One byte less than the 64 the picture needs, while the output is large enough, so the
        // input must be what fails.
        std::vector<uchar> input(4 * 4 * 4 - 1);
        std::vector<uchar> output(4 * 4 * 4);
        OutputSample sample { output.data(), qsizetype(output.size()), 0, {} };
        QCOMPARE(
            filter.Transform({ input.data(), qsizetype(input.size()), 0, {} }, sample), RotateResult::E_FAIL);
    }

    void propertiesAndLength()
    {
        TVideoRotateFilter filter;
        filter.CheckInputType(rgb(3, 2, 4, false));
        filter.setInputConnected(true);
        const std::vector<uchar> input = markedFrame(3, 2, 4, false, 12);
        // The 48 spare bytes tell the two lengths apart: the one reported is the picture's 3 * 2 *
        // 4 = 24, not the buffer's 72.
        std::vector<uchar> output(24 + 48);
        InputSample in { input.data(), 24, 0, {} };
        in.properties.startTime = 7;
        in.properties.stopTime = 9;
        in.properties.discontinuity = true;
        OutputSample out { output.data(), qsizetype(output.size()), 0, {} };
        QCOMPARE(filter.Transform(in, out), RotateResult::S_OK);
        QCOMPARE(out.actualLength, qsizetype(24));
        QCOMPARE(out.properties.startTime, std::optional<std::int64_t>(7));
        QCOMPARE(out.properties.stopTime, std::optional<std::int64_t>(9));
        QVERIFY(out.properties.discontinuity);
    }

    void mediaTypePositions()
    {
        TVideoRotateFilter filter;
        VideoFormat format;
        // With no input yet there is no size or format to derive an output from.
        QCOMPARE(filter.GetMediaType(0, format), RotateResult::E_UNEXPECTED);
        qsizetype size = 0;
        QCOMPARE(filter.DecideBufferSize(size), RotateResult::E_UNEXPECTED);
        filter.CheckInputType(rgb(8, 6, 3, true));
        filter.setInputConnected(true);
        // There is one output format, at position 0. A negative position is an error, while a
        // position past the end is the normal end of the list.
        QCOMPARE(filter.GetMediaType(-1, format), RotateResult::E_INVALIDARG);
        QCOMPARE(filter.GetMediaType(1, format), RotateResult::VFW_S_NO_MORE_ITEMS);
        filter.SetRotate(ROTATE_270);
        QCOMPARE(filter.GetMediaType(0, format), RotateResult::S_OK);
        QCOMPARE(format.width, 6);
        // Turned by 270, 8 x 6 becomes 6 x 8, and the output is top-down although this input was
        // bottom-up.
        QCOMPARE(format.height, -8);
        QCOMPARE(filter.CheckTransform(format, format), RotateResult::S_OK);
        VideoFormat other = format;
        other.subtype = VideoFormat::Subtype::RGB32;
        QCOMPARE(filter.CheckTransform(format, other), RotateResult::VFW_E_TYPES_DIFFER);
    }

    void numberedName()
    {
        TVideoRotateFilter first(QStringLiteral("kstl VideoRotate Filter"));
        TVideoRotateFilter second(QStringLiteral("kstl VideoRotate Filter"));
        // Compared with each other, not with a fixed number, so filters made by earlier tests
        // don't matter.
        QCOMPARE(second.instance(), first.instance() + 1);
        QCOMPARE(first.name(), QStringLiteral("kstl VideoRotate Filter") + QString::number(first.instance()));
    }

    void imageFrames_data()
    {
        QTest::addColumn<int>("format");
        // Five pixels of 3 bytes make 15, and QImage pads its rows to 16, so reading the rows as
        // packed would shift the picture.
        QTest::newRow("rgb888 of 5 columns (padded rows)") << int(QImage::Format_RGB888);
        QTest::newRow("rgb32") << int(QImage::Format_RGB32);
        QTest::newRow("grey, taken as rgb32") << int(QImage::Format_Grayscale8);
    }

    void imageFrames()
    {
        QFETCH(int, format);
        QImage picture(5, 3, QImage::Format(format));
        // A new QImage holds undefined pixels until it is filled.
        picture.fill(Qt::black);
        picture.setPixelColor(0, 0, Qt::white);
        // Black, white and this grey come through Grayscale8 unchanged, so one set of expected
        // colours serves the three formats.
        picture.setPixelColor(4, 2, QColor(128, 128, 128));
        TVideoRotateFilter filter;
        filter.SetRotate(ROTATE_90);
        const QImage turned = filter.transformImage(picture);
        QCOMPARE(turned.size(), QSize(3, 5));
        // In the 5 x 3 picture (0, 0) goes to (3 - 1 - 0, 0) and (4, 2) goes to (3 - 1 - 2, 4).
        QCOMPARE(turned.pixelColor(2, 0), QColor(Qt::white));
        QCOMPARE(turned.pixelColor(0, 4), QColor(128, 128, 128));
        // The same filter is used again, so the output size must go back from 3 x 5 to 5 x 3.
        filter.SetRotate(FLIP_HORZ);
        const QImage mirrored = filter.transformImage(picture);
        QCOMPARE(mirrored.size(), QSize(5, 3));
        QCOMPARE(mirrored.pixelColor(4, 0), QColor(Qt::white));
    }
};

KESTREL_TEST(TestTVideoRotateFilter)
#include "TestTVideoRotateFilter.moc"
