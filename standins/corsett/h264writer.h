#pragma once
// H.264 of the stand-in: the test pictures encoded into an elementary stream (Annex B) for
// downloads and local recordings, and the stream muxed into an MP4.
#include <QMutex>
#include <QString>

class QImage;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace corsett {

// Constant bit rate of every encoded stream, so that a recording's size follows from its length.
constexpr int kVideoBitRate = 256000;            // bit/s
constexpr int kVideoBytesPerSecond = kVideoBitRate / 8;
constexpr int kVideoFps = 10;                    // the pace of the stand-in's streams

// Size in KB the catalogue gives a recording of that many seconds.
inline int videoSizeKb(qint64 seconds)
{
    return int(seconds * kVideoBytesPerSecond / 1024);
}

// One stream into one file. Thread-safe; after finish() every call is a no-op.
class H264Writer
{
public:
    H264Writer() = default;
    ~H264Writer();
    H264Writer(const H264Writer &) = delete;
    H264Writer &operator=(const H264Writer &) = delete;

    // What a file that could not take a picture becomes.
    enum OnFailure {
        RemoveFile,     // removed: a download is whole or not at all
        KeepWholeFrames // cut back to the last whole picture and closed: a recording keeps what fitted
    };

    // Opens (truncates) the file and the encoder for pictures of this size.
    bool open(const QString &path, int width, int height, OnFailure onFailure = RemoveFile);
    // Appends one picture (any format; converted to 4:2:0); false on a write or encoder error.
    // With KeepWholeFrames the first failure closes the file at once, cut back to the pictures
    // that reached it whole.
    bool write(const QImage &picture);
    // Drains the encoder and closes the file; false when the file did not take every picture
    // whole (then removed, or cut back to its whole pictures with KeepWholeFrames).
    bool finish();
    int frames() const;

private:
    bool drain();
    void release();
    void closeFailed();

    mutable QMutex m_mutex;
    AVCodecContext *m_codec = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_sws = nullptr;
    FILE *m_file = nullptr;
    QString m_path;
    int m_frames = 0;
    bool m_failed = false;
    OnFailure m_onFailure = RemoveFile;
    qint64 m_wholeBytes = 0; // bytes on disk after the last whole picture
    qint64 m_bytes = 0;      // bytes handed to the file
};

// Writes the picture to path (format by its suffix, else PNG) through a file beside it that
// replaces path only when every byte reached the disk; false, and no file, otherwise.
bool savePicture(const QImage &image, const QString &path, const char *format = nullptr);

// Muxes the H.264 stream of `source` into the MP4 `target`: 0, P_CLIENT_ERR_NOT_FOUND (no
// readable source) or P_CLIENT_ERR_FAILED (not an H.264 stream, or the target cannot be
// written). A failed target is removed.
int h264ToMp4(const QString &source, const QString &target);

} // namespace corsett
