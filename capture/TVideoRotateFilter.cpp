/*
 * Rotates or flips uncompressed video frames by copying their pixels from an input buffer to a
 * separate output. CheckInputType takes the frame size and pixel width and has to succeed before
 * Transform; setOutputSize derives the output size from these and the rotation, and GetMediaType
 * and DecideBufferSize report it once the input is marked connected. SetRotate changes rotation
 * and output size together under FRotateLock, and Transform takes its copy of them under the same
 * lock before it touches pixels. transformImage serves a QImage and sets up the input type by
 * itself.
 */
#include "capture/TVideoRotateFilter.h"

#include <QDebug>
#include <QMutexLocker>
#include <atomic>
#include <cstring>
#include <exception>

namespace {
// Only counts up, so the number of a destroyed filter is not reused; atomic because filters may be
// created on several threads.
std::atomic<int> g_instances { 0 };

qsizetype paddedLine(int width, int bytesPerPixel)
{
    // Rounds up to a multiple of 4: five pixels of 3 bytes take 15 bytes and give 16.
    return (qsizetype(width) * bytesPerPixel + 3) & ~qsizetype(3);
}
} // namespace

VideoFormat VideoFormat::ofImage(const QImage &image)
{
    VideoFormat format;
    const bool rgb24 = image.depth() == 24;
    format.subtype = rgb24 ? Subtype::RGB24 : Subtype::RGB32;
    format.bitCount = rgb24 ? 24 : 32;
    format.width = image.width();
    format.height = -image.height(); // QImage rows run top-down
    return format;
}

TVideoRotateFilter::TVideoRotateFilter(const QString &objectName)
{
    try {
        FThisInstance = ++g_instances;
        m_name = objectName + QString::number(FThisInstance);
    } catch (const std::exception &) {
        qWarning("%s", kCreateError);
    }
}

TVideoRotateFilter::~TVideoRotateFilter() = default;

std::uint32_t TVideoRotateFilter::SetRotate(int rotation)
{
    QMutexLocker lock(&FRotateLock);
    try {
        if (rotation < ROTATE_NONE || rotation > FLIP_VERT)
            return RotateResult::E_INVALIDARG;
        if (rotation == FRotation)
            return RotateResult::S_OK;
        // The new rotation is stored first and put back if refused. With a connected output and a
        // running stream, going from ROTATE_NONE to ROTATE_180 passes because the size stays,
        // while ROTATE_90 gives E_UNEXPECTED.
        const TRotationType old = FRotation;
        FRotation = TRotationType(rotation);
        if (swapsSides(old) != swapsSides(rotation)) {
            // The output size changes: a connected output takes it only while the stream is stopped.
            if (m_outputConnected && m_running) {
                FRotation = old;
                return RotateResult::E_UNEXPECTED;
            }
            setOutputSize(rotation);
        }
        return RotateResult::S_OK;
    } catch (const std::exception &) {
        qWarning("%s", kSetRotateError);
        return RotateResult::E_FAIL;
    }
}

std::uint32_t TVideoRotateFilter::GetRotate(TRotationType &rotation) const
{
    QMutexLocker lock(&FRotateLock);
    rotation = FRotation;
    return RotateResult::S_OK;
}

bool TVideoRotateFilter::lockIsFree() const
{
    if (!FRotateLock.tryLock())
        return false;
    FRotateLock.unlock();
    return true;
}

// The caller holds FRotateLock; taking it again here would deadlock. A 640x480 input gives 480x640
// for ROTATE_90 and ROTATE_270.
void TVideoRotateFilter::setOutputSize(int rotation)
{
    out_w = swapsSides(rotation) ? in_h : in_w;
    out_h = swapsSides(rotation) ? in_w : in_h;
}

int TVideoRotateFilter::outWidth() const
{
    QMutexLocker lock(&FRotateLock);
    return out_w;
}

int TVideoRotateFilter::outHeight() const
{
    QMutexLocker lock(&FRotateLock);
    return out_h;
}

std::uint32_t TVideoRotateFilter::CheckInputType(const VideoFormat &format)
{
    using F = VideoFormat;
    const bool accepted = format.major == F::Major::Video
        && (format.layout == F::Layout::VideoInfo || format.layout == F::Layout::VideoInfo2)
        && (format.subtype == F::Subtype::RGB24 || format.subtype == F::Subtype::RGB32)
        && format.hasFormatBlock && (format.bitCount == 24 || format.bitCount == 32) && format.width > 0
        && format.height != 0;
    if (!accepted)
        return RotateResult::VFW_E_TYPE_NOT_ACCEPTED;
    // A refused format has stored nothing, so the last accepted one stays in force.
    QMutexLocker lock(&FRotateLock);
    m_inputFormat = format;
    in_w = format.width;
    bottom_up = format.height > 0;
    // The sign of the height only tells the row order: -480 means 480 rows, top-down.
    in_h = format.height > 0 ? format.height : -format.height;
    m_bytesPerPixel = format.bitCount / 8;
    setOutputSize(FRotation);
    return RotateResult::S_OK;
}

std::uint32_t TVideoRotateFilter::CheckTransform(const VideoFormat &input, const VideoFormat &output) const
{
    // Sizes are not compared, because a quarter turn swaps them.
    return input.subtype == output.subtype ? RotateResult::S_OK : RotateResult::VFW_E_TYPES_DIFFER;
}

std::uint32_t TVideoRotateFilter::GetMediaType(int position, VideoFormat &format) const
{
    if (!m_inputConnected)
        return RotateResult::E_UNEXPECTED;
    if (position < 0)
        return RotateResult::E_INVALIDARG;
    // Only one type is offered. This code has its high bit clear, so failed() does not count it as
    // a failure.
    if (position > 0)
        return RotateResult::VFW_S_NO_MORE_ITEMS;
    QMutexLocker lock(&FRotateLock);
    format = m_inputFormat;
    format.width = out_w;
    const bool uncompressed
        = format.compression == VideoFormat::BI_RGB || format.compression == VideoFormat::BI_BITFIELDS;
    format.height = uncompressed ? -out_h : out_h;
    return RotateResult::S_OK;
}

std::uint32_t TVideoRotateFilter::DecideBufferSize(qsizetype &bufferSize) const
{
    if (!m_inputConnected)
        return RotateResult::E_UNEXPECTED;
    QMutexLocker lock(&FRotateLock);
    // Rows are counted without padding; the cast widens the product before it can overflow an int.
    bufferSize = qsizetype(out_w) * out_h * m_bytesPerPixel;
    return RotateResult::S_OK;
}

void TVideoRotateFilter::setInputConnected(bool connected)
{
    m_inputConnected = connected;
}

void TVideoRotateFilter::setOutputConnected(bool connected)
{
    QMutexLocker lock(&FRotateLock);
    m_outputConnected = connected;
}

void TVideoRotateFilter::setRunning(bool running)
{
    QMutexLocker lock(&FRotateLock);
    m_running = running;
}

std::uint32_t TVideoRotateFilter::Transform(const InputSample &input, OutputSample &output)
{
    TRotationType rotation;
    int ow, oh;
    {
        // One frame keeps one rotation and its matching size, and the lock is free again during
        // the copy, so SetRotate need not wait for it.
        QMutexLocker lock(&FRotateLock);
        rotation = FRotation;
        ow = out_w;
        oh = out_h;
    }
    const int bpp = m_bytesPerPixel;
    if (bpp == 0 || ow == 0 || oh == 0 || !input.data || !output.data)
        return RotateResult::E_UNEXPECTED;
    // The last row needs only its pixels, not its padding: three RGB24 rows of 5 pixels need 2 x
    // 16 + 15 = 47 bytes.
    const qsizetype inLine = input.bytesPerLine > 0 ? input.bytesPerLine : paddedLine(in_w, bpp);
    // A short or torn frame is refused rather than read past its end.
    if (inLine < qsizetype(in_w) * bpp || input.length < inLine * (in_h - 1) + qsizetype(in_w) * bpp)
        return RotateResult::E_FAIL;

    output.actualLength = input.length;
    // Spare room in the output buffer is taken as wider rows, counted in pixels: a 640x480 frame
    // of 1,228,800 bytes in a buffer of 1,259,520 leaves 30,720 / (480 x 4) = 16 extra pixels a
    // row.
    m_nStride = input.length < output.bufferSize
        ? int((output.bufferSize - input.length) / (qsizetype(oh) * bpp))
        : 0;
    const qsizetype outLine = qsizetype(ow + m_nStride) * bpp;
    if (outLine * (oh - 1) + qsizetype(ow) * bpp > output.bufferSize)
        return RotateResult::E_FAIL;
    output.properties = input.properties;
    output.actualLength = qsizetype(ow) * oh * bpp;
    copyPixels(input.data, inLine, bottom_up, in_w, in_h, bpp, output.data, outLine, rotation);
    return RotateResult::S_OK;
}

// The buffers must not overlap, since memcpy does the copying. The output needs room for h rows of
// w pixels, or w rows of h pixels after a quarter turn.
void TVideoRotateFilter::copyPixels(const uchar *in, qsizetype inLine, bool bottomUp, int w, int h, int bpp,
    uchar *out, qsizetype outLine, TRotationType rotation)
{
    // Row y of the upright picture (row 0 at the top), wherever it is stored.
    const auto row = [&](int y) { return in + (bottomUp ? h - 1 - y : y) * inLine; };
    const auto put = [&](int column, int outRow) { return out + outRow * outLine + qsizetype(column) * bpp; };
    // These two cases leave the columns in place, so whole rows can be copied at once.
    switch (rotation) {
    case ROTATE_NONE:
        for (int y = 0; y < h; ++y)
            std::memcpy(put(0, y), row(y), size_t(w) * bpp);
        return;
    case FLIP_VERT:
        for (int y = 0; y < h; ++y)
            std::memcpy(put(0, h - 1 - y), row(y), size_t(w) * bpp);
        return;
    default:
        break;
    }
    for (int y = 0; y < h; ++y) {
        const uchar *source = row(y);
        for (int x = 0; x < w; ++x) {
            int column = x, outRow = y;
            switch (rotation) {
            // The top row becomes the right column: in a 640x480 frame, pixel (0, 0) goes to
            // column 479, row 0.
            case ROTATE_90:
                column = h - 1 - y;
                outRow = x;
                break;
            case ROTATE_180:
                column = w - 1 - x;
                outRow = h - 1 - y;
                break;
            // The top row becomes the left column, running upwards: in a 640x480 frame, pixel (0,
            // 0) goes to column 0, row 639.
            case ROTATE_270:
                column = y;
                outRow = w - 1 - x;
                break;
            case FLIP_HORZ:
                column = w - 1 - x;
                break;
            default:
                break;
            }
            std::memcpy(put(column, outRow), source + qsizetype(x) * bpp, size_t(bpp));
        }
    }
}

QImage TVideoRotateFilter::transformImage(const QImage &frame)
{
    if (frame.isNull())
        return {};
    QImage input = frame;
    if (input.depth() != 24 && input.depth() != 32)
        input = input.convertToFormat(QImage::Format_RGB32);
    const VideoFormat format = VideoFormat::ofImage(input);
    {
        QMutexLocker lock(&FRotateLock);
        const bool same = m_inputConnected && in_w == format.width && in_h == -format.height && !bottom_up
            && m_bytesPerPixel == format.bitCount / 8;
        // CheckInputType takes the same lock, which is not recursive, so it must be released
        // first.
        lock.unlock();
        if (!same) {
            if (RotateResult::failed(CheckInputType(format)))
                return {};
            setInputConnected(true);
        }
    }
    // Read once, so that the new image's size and the copy agree even if SetRotate runs in
    // between.
    TRotationType rotation;
    GetRotate(rotation);
    QImage output(swapsSides(rotation) ? input.height() : input.width(),
        swapsSides(rotation) ? input.width() : input.height(), input.format());
    // QImage may pad its rows, so each side passes its own line length.
    copyPixels(input.constBits(), input.bytesPerLine(), false, input.width(), input.height(), m_bytesPerPixel,
        output.bits(), output.bytesPerLine(), rotation);
    return output;
}
