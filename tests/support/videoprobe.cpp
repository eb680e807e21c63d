/*
 * Opens a media file with libavformat and reads back what a player would find in it. It counts all
 * streams and the video streams, and takes the first video stream's codec, size, frame rate and
 * stated length. It then reads every packet, counts those of that stream, feeds them to a decoder,
 * and counts the frames that come back. The first decoded frame is converted to RGB with
 * libswscale. If the file fails to open or its stream info cannot be read, `opened` stays false.
 * With no video stream, only the format and stream counts are filled.
 */
#include "videoprobe.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Converts a frame at its own size into the image's RGB32 buffer; a pixel format libswscale builds
// no context for gives a null image.
QImage toImage(const AVFrame *frame)
{
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    SwsContext *sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return QImage();
    // RGB32 is packed, so one destination plane; its stride is the image's bytesPerLine, which may
    // exceed width times four.
    uint8_t *planes[1] = {image.bits()};
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    return image;
}

} // namespace

VideoProbe probeVideo(const QString &path)
{
    VideoProbe probe;
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext *in = nullptr;
    // The path goes to FFmpeg in the file system's 8-bit encoding.
    if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return probe;
    if (avformat_find_stream_info(in, nullptr) < 0) {
        avformat_close_input(&in);
        return probe;
    }
    probe.opened = true;
    probe.format = QString::fromLatin1(in->iformat->name);
    probe.streams = int(in->nb_streams);
    int video = -1;
    // Streams audio, video, video give videoStreams 2 and video 1: each video stream is counted,
    // the first is kept.
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        if (in->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        ++probe.videoStreams;
        if (video < 0)
            video = int(i);
    }
    if (video < 0) {
        avformat_close_input(&in);
        return probe;
    }
    AVStream *st = in->streams[video];
    probe.codec = QString::fromLatin1(avcodec_get_name(st->codecpar->codec_id));
    probe.width = st->codecpar->width;
    probe.height = st->codecpar->height;
    // The average rate wins when it has a numerator; a den of 0 gives frameRate 0. E.g. 30000/1001
    // gives about 29.97.
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    probe.frameRate = rate.den > 0 ? av_q2d(rate) : 0;
    // The stream's duration is in its time base (90000 at 1/90000 is 1 s); the container's is in
    // AV_TIME_BASE units. When neither is positive, containerSeconds keeps its -1.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
        probe.containerSeconds = double(st->duration) * av_q2d(st->time_base);
    else if (in->duration != AV_NOPTS_VALUE && in->duration > 0)
        probe.containerSeconds = double(in->duration) / AV_TIME_BASE;

    const AVCodec *decoder = avcodec_find_decoder(st->codecpar->codec_id);
    AVCodecContext *dec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    // A decoder that fails to take the parameters or to open is freed and dec becomes null, so
    // packets are still counted but nothing decodes.
    if (dec && (avcodec_parameters_to_context(dec, st->codecpar) < 0 || avcodec_open2(dec, decoder, nullptr) < 0))
        avcodec_free_context(&dec);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    // Drains every frame the decoder has ready after a send; only the frame counted first is
    // converted.
    auto receive = [&] {
        while (dec && avcodec_receive_frame(dec, frame) >= 0) {
            if (probe.decodedFrames++ == 0)
                probe.firstFrame = toImage(frame);
        }
    };
    while (av_read_frame(in, pkt) >= 0) {
        if (pkt->stream_index == video) {
            ++probe.packets;
            if (dec && avcodec_send_packet(dec, pkt) >= 0)
                receive();
        }
        av_packet_unref(pkt);
    }
    // A null packet flushes the decoder, so frames it held back are counted too.
    if (dec && avcodec_send_packet(dec, nullptr) >= 0)
        receive();
    // 300 packets at 25 fps give 12 s, to compare with containerSeconds.
    probe.frameSeconds = probe.frameRate > 0 ? probe.packets / probe.frameRate : 0;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&in);
    return probe;
}
