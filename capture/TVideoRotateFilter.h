#pragma once

#include <QImage>
#include <QMutex>
#include <QString>
#include <cstdint>
#include <optional>

// The six orientations, in their stored order (0 to 5).
enum TRotationType : int {
    ROTATE_NONE = 0,
    ROTATE_90 = 1, // clockwise
    ROTATE_180 = 2,
    ROTATE_270 = 3, // 90 degrees counter-clockwise
    FLIP_HORZ = 4, // mirror left-right
    FLIP_VERT = 5, // mirror top-bottom
};

// The result codes of the filter, as the video framework numbers them.
namespace RotateResult {
inline constexpr std::uint32_t S_OK = 0x00000000;
inline constexpr std::uint32_t VFW_S_NO_MORE_ITEMS = 0x00040103;
inline constexpr std::uint32_t E_INVALIDARG = 0x80070057;
inline constexpr std::uint32_t E_UNEXPECTED = 0x8000FFFF;
inline constexpr std::uint32_t E_FAIL = 0x80004005;
inline constexpr std::uint32_t VFW_E_TYPE_NOT_ACCEPTED = 0x8004022A;
inline constexpr std::uint32_t VFW_E_TYPES_DIFFER = 0x80040248; // input and output subtypes differ
inline bool failed(std::uint32_t code)
{
    return (code & 0x80000000u) != 0;
}
} // namespace RotateResult

// A video frame format as offered to the filter's input or given by its output.
struct VideoFormat {
    enum class Major { Video, Other };
    enum class Layout { VideoInfo, VideoInfo2, Other }; // which header carries the bitmap header
    enum class Subtype { RGB24, RGB32, YUY2, NV12, Other };
    static constexpr int BI_RGB = 0;
    static constexpr int BI_BITFIELDS = 3;

    Major major = Major::Video;
    Layout layout = Layout::VideoInfo;
    Subtype subtype = Subtype::RGB32;
    bool hasFormatBlock = true;
    // The bitmap header: a positive height means rows stored bottom-up.
    int width = 0;
    int height = 0;
    int bitCount = 32;
    int compression = BI_RGB;

    // An uncompressed RGB format of a QImage's frame (top-down rows).
    static VideoFormat ofImage(const QImage &image);
};

// What a frame carries besides its pixels; copied from input to output unchanged.
struct SampleProperties {
    std::optional<std::int64_t> startTime, stopTime;
    std::optional<std::int64_t> mediaStart, mediaStop;
    bool syncPoint = false;
    bool preroll = false;
    bool discontinuity = false;
};

struct InputSample {
    const uchar *data = nullptr;
    qsizetype length = 0; // bytes of pixel data
    // Bytes from one stored row to the next; 0: rows padded to 4 bytes, as uncompressed bitmaps are.
    qsizetype bytesPerLine = 0;
    SampleProperties properties;
};

struct OutputSample {
    uchar *data = nullptr;
    qsizetype bufferSize = 0;
    qsizetype actualLength = 0;
    SampleProperties properties;
};

// Rotates or flips uncompressed RGB frames (24 or 32 bits a pixel). Frames pass on the thread that
// delivers them; the rotation is set from another under the lock, which guards it and the output size.
// Output rows are always top-down.
class TVideoRotateFilter {
public:
    static inline const QString kDefaultName = QStringLiteral("Video Rotate Filter");

    explicit TVideoRotateFilter(const QString &objectName = kDefaultName);
    ~TVideoRotateFilter();
    TVideoRotateFilter(const TVideoRotateFilter &) = delete;
    TVideoRotateFilter &operator=(const TVideoRotateFilter &) = delete;

    // The object name followed by the instance number (1 for the first filter of the process).
    QString name() const { return m_name; }
    int instance() const { return FThisInstance; }

    std::uint32_t SetRotate(int rotation);
    std::uint32_t GetRotate(TRotationType &rotation) const;

    // Accepts video in the VideoInfo or VideoInfo2 layout, RGB24 or RGB32, with a format block of 24 or 32
    // bits a pixel, and takes its sizes; anything else is VFW_E_TYPE_NOT_ACCEPTED.
    std::uint32_t CheckInputType(const VideoFormat &format);
    std::uint32_t CheckTransform(const VideoFormat &input, const VideoFormat &output) const;
    // Position 0: the input format at the output size, rows top-down when uncompressed.
    std::uint32_t GetMediaType(int position, VideoFormat &format) const;
    // The output buffer for one frame: out_w x out_h x bytesPerPixel.
    std::uint32_t DecideBufferSize(qsizetype &bufferSize) const;
    std::uint32_t Transform(const InputSample &input, OutputSample &output);

    // The graph's state as far as the rotation rule needs it: the output connected, the stream not stopped.
    void setInputConnected(bool connected);
    void setOutputConnected(bool connected);
    void setRunning(bool running);

    // A QImage frame (RGB888 or RGB32 and alike) through the filter; the input type is taken from it when
    // it differs from the last. A null image when the frame is refused.
    QImage transformImage(const QImage &frame);

    // Sizes of the accepted input and of the output.
    int inWidth() const { return in_w; }
    int inHeight() const { return in_h; }
    int outWidth() const;
    int outHeight() const;
    bool bottomUp() const { return bottom_up; }
    int bytesPerPixel() const { return m_bytesPerPixel; }
    int stride() const { return m_nStride; }

    static inline const char *kSetRotateError = "Error in TVideoRotateFilter.SetRotate call...";
    static inline const char *kGetRotateError = "Error in TVideoRotateFilter.GetRotate call...";
    static inline const char *kCreateError = "Error in TVideoRotateFilter.Create call...";
    static inline const char *kDestroyError = "Error in TVideoRotateFilter.Destroy call...";

    // Whether the lock is free (tests).
    bool lockIsFree() const;

private:
    static bool swapsSides(int rotation) { return rotation == ROTATE_90 || rotation == ROTATE_270; }
    void setOutputSize(int rotation);
    static void copyPixels(const uchar *in, qsizetype inLine, bool bottomUp, int w, int h, int bpp,
        uchar *out, qsizetype outLine, TRotationType rotation);

    int FThisInstance = 0;
    QString m_name;
    mutable QMutex FRotateLock;
    TRotationType FRotation = ROTATE_NONE;

    int m_nStride = 0;
    bool bottom_up = false;
    int in_w = 0;
    int in_h = 0;
    int out_w = 0;
    int out_h = 0;
    int m_bytesPerPixel = 0;
    VideoFormat m_inputFormat;
    bool m_inputConnected = false;
    bool m_outputConnected = false;
    bool m_running = false;
};
