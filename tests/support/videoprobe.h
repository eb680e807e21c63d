#pragma once
// Reads a video file back with FFmpeg's libraries, as a player would: its streams, the first
// video stream's codec, size and length, and how many of its frames decode.
#include <QImage>
#include <QString>

struct VideoProbe
{
    bool opened = false;
    QString format;          // demuxer name ("h264", "mov,mp4,m4a,3gp,3g2,mj2")
    int streams = 0;
    int videoStreams = 0;
    QString codec;           // of the first video stream ("h264")
    int width = 0;
    int height = 0;
    double frameRate = 0;
    int packets = 0;
    int decodedFrames = 0;   // frames the decoder gave back
    double containerSeconds = -1; // the length the file states, -1 when it states none
    double frameSeconds = 0; // packets at the frame rate
    QImage firstFrame;       // as decoded, in RGB
};

VideoProbe probeVideo(const QString &path);
