// Bramlin's control calls given the fuzzer's bytes as the decoder's answer: keep-alive, audio,
// bit rate, video format, RS485, maintenance, storage source, window turning state, double-click
// windows, screen init, the layout and PIP edits, double click and the stream request.
// Byte 0 is laid out as replay::stream() reads it; its bits 1 to 7 choose the call.
//
// Built with FUZZ_STREAM, byte 0 chooses among every reader of decoder answers (the file
// readers, the queries and the calls above), byte 1 is the junk byte and the rest is the answer
// as above; after the answer the decoder keeps sending junk. A call that does not give up on it
// in time aborts the run.
#include "decoderreplies.h"

namespace {

// A canvas of two rows and two columns built here, for the calls that edit one.
HdCanvas *localCanvas()
{
    int32_t err = 0;
    return NetworkHdScreenInitSub(2, 2, 0, 0, &err);
}

void control(unsigned which, HdSocket s)
{
    uint32_t u[4] = {};
    uint8_t b[4] = {};
    int32_t err = 0;
    HdCanvas *canvas = nullptr;
    switch (which % 27) {
    case 0: NetworkHdKeepAlive(s); break;
    case 1: NetworkHdGetAudioVolume(1, s); break;
    case 2: NetworkHdGetAudioOnOff(1, s); break;
    case 3: NetworkHdGetBitRate(&b[0], &b[1], &b[2], &b[3], s); break;
    case 4: NetworkHdGetVideoFormat(&u[0], s); break;
    case 5: NetworkHdGetRS485(&u[0], &u[1], &u[2], s); break;
    case 6: NetworkHdGetSystemMaintenance(&b[0], &b[1], s); break;
    case 7: NetworkHdGetServerStorSource(&b[0], s); break;
    case 8: NetworkHdGetWindowTurningState(1, &u[0], s); break;
    case 9: NetworkHdGetDoubleClickViewWindows(&u[0], s); break;
    case 10: NetworkHdFreeCanvas(NetworkHdScreenInit(2, 2, 0, 0, &err, s)); break;
    case 11: NetworkHdFreeCanvas(NetworkHdScreenInit(3, 1, 1, 1, &err, s)); break;
    case 12: NetworkHdWindowSplit(2, 2, 1, &canvas, s); break;
    case 13: canvas = localCanvas(); NetworkHdWindowSplit(2, 2, 1, &canvas, s); break;
    case 14: canvas = localCanvas(); NetworkHdWindowJoint(1, 2, &canvas, s); break;
    case 15: canvas = localCanvas(); NetworkHdScreenReset(1, &canvas, s); break;
    case 16: canvas = localCanvas(); NetworkHdWindowSplitByScreen(2, 2, 1, &canvas, s); break;
    case 17: canvas = localCanvas(); NetworkHdWindowJointByScreen(1, 2, &u[0], &canvas, s); break;
    case 18: NetworkHdWindowSetPipByRatio(0.1f, 0.1f, 0.4f, 0.4f, &u[0], &canvas, s); break;
    case 19: canvas = localCanvas(); NetworkHdWindowSetPipByRatio(0.1f, 0.1f, 0.4f, 0.4f, &u[0], &canvas, s); break;
    case 20: canvas = localCanvas(); NetworkHdWindowMovePipByRatio(0.2f, 0.2f, 0.6f, 0.6f, 1, &canvas, s); break;
    case 21: canvas = localCanvas(); NetworkHdWindowDeletePip(1, &canvas, s); break;
    case 22: canvas = localCanvas(); NetworkHdDoubleClickRestore(&canvas, s); break;
    case 23: canvas = localCanvas(); NetworkHdDoubleClick(canvas, 1, 2, 1, 0, s); NetworkHdDoubleClickFree(); break;
    case 24: canvas = localCanvas(); NetworkHdDoubleClickExt(canvas, 1, s); NetworkHdDoubleClickRestoreExt(canvas, 1, s); break;
    case 25: NetworkHdTvInit(2, 2, 0, s); break;
    default:
        if (NetworkHdSendStreamRequest(1, s) == 0)
            NetworkHdStopStream(1, s);
        break;
    }
    NetworkHdFreeCanvas(canvas);
}

// The decoder's answer; the stream request's address is kept on the loopback with nothing
// listening, so no run connects anywhere else.
std::vector<uint8_t> answer(unsigned which, const uint8_t *data, size_t size)
{
    std::vector<uint8_t> in(data, data + size);
    if (which % 27 == 26 && size >= 1) {
        if (in.size() < 7 + 7)
            in.resize(7 + 7, 0);
        in[0] &= 0xFE;
        in[3] = std::max<uint8_t>(in[3], 1);
        const uint8_t loopback[6] = {127, 0, 0, 1, 0, 9};
        std::copy(loopback, loopback + 6, in.begin() + 8);
    }
    return replay::stream(in.data(), in.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > replay::kMaxInput)
        return 0;
#ifdef FUZZ_STREAM
    if (size < 2)
        return 0;
    const uint8_t junk = data[1];
    std::vector<uint8_t> rest(data, data + size);
    rest.erase(rest.begin() + 1);
    const unsigned which = rest[0] >> 1;
    constexpr unsigned readers = 6 + 14 + 27;
    const unsigned pick = which % readers;
    const std::vector<uint8_t> bytes = pick >= 20 ? answer(pick - 20, rest.data(), rest.size())
                                                  : replay::stream(rest.data(), rest.size());
    decoderreplies::feed(bytes, true, junk, [&](HdSocket s) {
        int32_t err = 0;
        switch (pick) {
        case 0: NetworkHdFreeCanvas(NetworkHdGetWindowConfigFile(&err, s)); break;
        case 1: NetworkHdFreeMode(NetworkHdGetModeConfigFile(&err, s)); break;
        case 2: NetworkHdFreeInputList(NetworkHdGetInputConfigFile(&err, s)); break;
        case 3: NetworkHdFreeInputGroupList(NetworkHdGetInputGroupConfigFile(&err, s)); break;
        case 4: NetworkHdFreeLocalInputList(NetworkHdGetLocalInputConfigFile(&err, s)); break;
        case 5: NetworkHdFreeWinList(NetworkHdGetRelationConfigFile(&err, s)); break;
        default:
            if (pick < 20)
                replay::query(uint8_t(pick - 6), s);
            else
                control(pick - 20, s);
            break;
        }
    });
#else
    const unsigned which = size ? data[0] >> 1 : 0;
    decoderreplies::feed(answer(which, data, size), false, 0, [&](HdSocket s) { control(which, s); });
#endif
    return 0;
}
