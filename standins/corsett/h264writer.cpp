// H.264 of the stand-in through FFmpeg's libraries: x264 at its fastest preset and a constant
// bit rate for the pictures, libavformat for the MP4.
#include "h264writer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QMutexLocker>
#include <cstdio>

#include "corsett.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace corsett {

namespace {

// A static initialiser runs the level change once per process; it only lowers verbosity, so a
// stricter level set elsewhere is kept.
void quietLibraries()
{
    // x264 tells its settings at the info level on every open.
    static const bool once = [] {
        if (av_log_get_level() > AV_LOG_ERROR)
            av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)once;
}

} // namespace

H264Writer::~H264Writer()
{
    // Flushes and closes an open stream; for a writer never opened or already finished it only
    // clears the path and returns false.
    finish();
}

bool H264Writer::open(const QString &path, int width, int height, OnFailure onFailure)
{
    QMutexLocker lock(&m_mutex);
    // Reopening discards any previous encoder and closes its file without flushing the encoder.
    release();
    quietLibraries();
    // YUV 4:2:0 halves chroma in both directions, so sizes are rounded down to even: 641 x 481
    // becomes 640 x 480, and write scales each picture to that size.
    width &= ~1;
    height &= ~1;
    // Falls back to any H.264 encoder; the option results below are not checked.
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec || width <= 0 || height <= 0)
        return false;
    m_codec = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_codec || !m_frame || !m_packet) {
        release();
        return false;
    }
    m_codec->width = width;
    m_codec->height = height;
    m_codec->pix_fmt = AV_PIX_FMT_YUV420P;
    m_codec->time_base = AVRational{1, kVideoFps};
    m_codec->framerate = AVRational{kVideoFps, 1};
    // A keyframe every two seconds; with no B-frames, packets come out in presentation order.
    m_codec->gop_size = 2 * kVideoFps;
    m_codec->max_b_frames = 0;
    m_codec->thread_count = 1;
    // Equal bit rate, minimum, maximum and buffer size hold the rate constant.
    m_codec->bit_rate = kVideoBitRate;
    m_codec->rc_max_rate = kVideoBitRate;
    m_codec->rc_min_rate = kVideoBitRate;
    m_codec->rc_buffer_size = kVideoBitRate;
    av_opt_set(m_codec->priv_data, "preset", "ultrafast", 0);
    av_opt_set(m_codec->priv_data, "tune", "zerolatency", 0);
    // Filler keeps the rate constant, so a stream's size follows from its length.
    av_opt_set(m_codec->priv_data, "nal-hrd", "cbr", 0);
    m_frame->format = AV_PIX_FMT_YUV420P;
    m_frame->width = width;
    m_frame->height = height;
    // The frame buffer can only be allocated once format, width and height are set.
    if (avcodec_open2(m_codec, codec, nullptr) < 0 || av_frame_get_buffer(m_frame, 0) < 0) {
        release();
        return false;
    }
    m_sws = sws_getContext(width, height, AV_PIX_FMT_RGB32, width, height, AV_PIX_FMT_YUV420P,
                           SWS_BILINEAR, nullptr, nullptr, nullptr);
    // Packets go to this file one after another as a raw H.264 stream, which h264ToMp4 can wrap;
    // "wb" truncates any existing file.
    m_file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!m_sws || !m_file) {
        release();
        return false;
    }
    // Reached only when every resource opened, so a failed open leaves m_codec null and write
    // refuses.
    m_path = path;
    m_frames = 0;
    m_failed = false;
    m_onFailure = onFailure;
    m_wholeBytes = 0;
    m_bytes = 0;
    return true;
}

bool H264Writer::write(const QImage &picture)
{
    QMutexLocker lock(&m_mutex);
    // After any failure, every write refuses until open is called again.
    if (!m_codec || m_failed)
        return false;
    QImage image = picture.format() == QImage::Format_RGB32 ? picture
                                                             : picture.convertToFormat(QImage::Format_RGB32);
    if (image.width() != m_codec->width || image.height() != m_codec->height)
        image = image.scaled(m_codec->width, m_codec->height);
    // The encoder may still reference the previous picture's buffers; this gives the frame its own
    // buffers before they are overwritten.
    if (av_frame_make_writable(m_frame) < 0) {
        m_failed = true;
        return false;
    }
    const uint8_t *planes[1] = {image.constBits()};
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(m_sws, planes, strides, 0, m_codec->height, m_frame->data, m_frame->linesize);
    // One tick of the 1/fps time base per frame; the counter also counts a frame whose send then
    // fails.
    m_frame->pts = m_frames++;
    // On disk at once: a recording grows while it runs, a download as it reports.
    if (avcodec_send_frame(m_codec, m_frame) < 0 || !drain() || std::fflush(m_file) != 0) {
        m_failed = true;
        if (m_onFailure == KeepWholeFrames)
            closeFailed();
        return false;
    }
    // Only after a successful flush does the byte count mark a complete frame boundary, the point
    // closeFailed cuts back to.
    m_wholeBytes = m_bytes;
    return true;
}

// The picture that did not fit is cut off; what came before it stays as it was written.
void H264Writer::closeFailed()
{
    // Runs under the caller's lock. If the first picture already failed, m_wholeBytes is 0 and the
    // file is left empty.
    if (m_file)
        std::fclose(m_file); // its buffer may hold part of the picture: the cut below drops it
    m_file = nullptr;
    release();
    QFile::resize(m_path, m_wholeBytes);
}

bool H264Writer::drain()
{
    for (;;) {
        const int r = avcodec_receive_packet(m_codec, m_packet);
        // EAGAIN means the encoder wants more input, and EOF that it is fully drained after
        // finish; both end the loop without error.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        const bool written = std::fwrite(m_packet->data, 1, size_t(m_packet->size), m_file)
                             == size_t(m_packet->size);
        // Counted even after a short write, but m_wholeBytes only takes this total once the whole
        // frame has succeeded.
        m_bytes += m_packet->size;
        // Unreferenced before the check, so a failed write still frees the packet data.
        av_packet_unref(m_packet);
        if (!written)
            return false;
    }
}

bool H264Writer::finish()
{
    QMutexLocker lock(&m_mutex);
    if (!m_codec) { // never opened, finished, or closed by a failed write
        m_path.clear();
        return false;
    }
    // A null frame puts the encoder into draining mode, and drain then writes every packet it
    // still holds.
    bool ok = !m_failed && avcodec_send_frame(m_codec, nullptr) >= 0 && drain() && std::fflush(m_file) == 0;
    if (!ok && m_onFailure == KeepWholeFrames) {
        closeFailed();
        m_path.clear();
        return false;
    }
    // fclose can report a failed final write, which also counts as failure.
    if (m_file && std::fclose(m_file) != 0)
        ok = false;
    m_file = nullptr;
    release();
    // Flushed whole, a recording keeps its pictures even when the close fails.
    if (!ok && !m_path.isEmpty() && m_onFailure != KeepWholeFrames)
        QFile::remove(m_path);
    // With the path cleared, a second finish cannot touch the file again.
    m_path.clear();
    return ok;
}

int H264Writer::frames() const
{
    QMutexLocker lock(&m_mutex);
    // Frames handed to the encoder since the last open.
    return m_frames;
}

void H264Writer::release()
{
    // Works from any partial state: each pointer is freed if set and left null. Path, counters and
    // flags are left to the caller.
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    sws_freeContext(m_sws);
    m_sws = nullptr;
}

bool savePicture(const QImage &image, const QString &path, const char *format)
{
    QByteArray kind = format ? QByteArray(format) : QFileInfo(path).suffix().toLower().toLatin1();
    if (!QImageWriter::supportedImageFormats().contains(kind))
        kind = "PNG";
    // Encoding into memory first means an image that fails to encode leaves any existing file at
    // path untouched.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, kind);
        if (!writer.write(image))
            return false;
    }
    // Unbuffered, so that the write itself reports a disk that is full (a buffered file's failed
    // flush would still let commit() replace the picture with an empty file).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // QSaveFile writes to a temporary file, and only commit replaces the target, so a failed write
    // leaves the old picture in place.
    return file.commit();
}

int h264ToMp4(const QString &source, const QString &target)
{
    quietLibraries();
    const QByteArray src = QFile::encodeName(source), dst = QFile::encodeName(target);
    AVFormatContext *in = nullptr;
    // libavformat probes the format itself; a missing source gives a different code than an
    // unreadable one.
    if (avformat_open_input(&in, src.constData(), nullptr, nullptr) < 0)
        return QFile::exists(source) ? P_CLIENT_ERR_FAILED : P_CLIENT_ERR_NOT_FOUND;
    int video = -1;
    if (avformat_find_stream_info(in, nullptr) >= 0) {
        for (unsigned i = 0; i < in->nb_streams; ++i) {
            const AVCodecParameters *par = in->streams[i]->codecpar;
            // Takes the first H.264 video stream with a known width; packets of other streams are
            // skipped while copying.
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->codec_id == AV_CODEC_ID_H264 && par->width > 0) {
                video = int(i);
                break;
            }
        }
    }
    if (video < 0) {
        avformat_close_input(&in);
        return P_CLIENT_ERR_FAILED;
    }
    AVStream *inStream = in->streams[video];
    // Tries the average rate, then the stream's base rate, then kVideoFps.
    AVRational rate = inStream->avg_frame_rate.num > 0 ? inStream->avg_frame_rate : inStream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = AVRational{kVideoFps, 1};
    // One frame's duration in stream time-base ticks: at 25 fps and a 1/1200000 time base this is
    // 48000. At least 1, so generated timestamps always advance.
    const int64_t frameTicks = qMax<int64_t>(1, av_rescale_q(1, av_inv_q(rate), inStream->time_base));

    AVFormatContext *out = nullptr;
    int packets = 0;
    bool ok = avformat_alloc_output_context2(&out, nullptr, "mp4", dst.constData()) >= 0 && out;
    AVStream *outStream = ok ? avformat_new_stream(out, nullptr) : nullptr;
    ok = ok && outStream && avcodec_parameters_copy(outStream->codecpar, inStream->codecpar) >= 0;
    if (ok) {
        // Tag 0 lets the MP4 muxer choose its own codec tag instead of keeping the input's.
        outStream->codecpar->codec_tag = 0;
        outStream->time_base = inStream->time_base;
        outStream->avg_frame_rate = rate;
        // Writing the header may replace the output time base, which is why each packet is
        // rescaled below.
        ok = avio_open(&out->pb, dst.constData(), AVIO_FLAG_WRITE) >= 0
             && avformat_write_header(out, nullptr) >= 0;
    }
    AVPacket *pkt = ok ? av_packet_alloc() : nullptr;
    ok = ok && pkt;
    while (ok && av_read_frame(in, pkt) >= 0) {
        if (pkt->stream_index != video) {
            av_packet_unref(pkt);
            continue;
        }
        // An elementary stream may come without times: frames follow at the stream's rate.
        if (pkt->pts == AV_NOPTS_VALUE && pkt->dts == AV_NOPTS_VALUE)
            pkt->pts = pkt->dts = packets * frameTicks;
        else if (pkt->pts == AV_NOPTS_VALUE)
            pkt->pts = pkt->dts;
        else if (pkt->dts == AV_NOPTS_VALUE)
            pkt->dts = pkt->pts;
        // A packet without a duration gets one frame's worth. Packet n with neither timestamp got
        // n * frameTicks, so the fourth packet at 48000 ticks per frame gets 144000.
        if (pkt->duration <= 0)
            pkt->duration = frameTicks;
        av_packet_rescale_ts(pkt, inStream->time_base, outStream->time_base);
        pkt->stream_index = 0;
        // The input byte position means nothing in the output file.
        pkt->pos = -1;
        ok = av_interleaved_write_frame(out, pkt) >= 0;
        av_packet_unref(pkt);
        ++packets;
    }
    // An input without video packets fails, and no trailer is written.
    ok = ok && packets > 0 && av_write_trailer(out) >= 0;
    av_packet_free(&pkt);
    if (out) {
        if (out->pb)
            avio_closep(&out->pb);
        avformat_free_context(out);
    }
    avformat_close_input(&in);
    if (!ok) {
        // Removes any partial output, so a failed conversion leaves no target file behind.
        QFile::remove(target);
        return P_CLIENT_ERR_FAILED;
    }
    return 0;
}

} // namespace corsett
