// Control commands: the exact request of every command and the result of every kind of reply.
#include "helper_decodertest.h"

#include <QtTest>
#include <cstring>

namespace {
// Address handed to startAndLogin once for the whole test case; every test below reuses that
// session.
const char *const kControlIp = "127.0.0.22";
// Decoder id used for login and built into every expected request and scripted reply, so a frame
// carrying another id would not match.
const uint32_t kControlId = 0x0A0B0C0D;

// One row of the command table: a capture-free call that runs the command on a socket, the group
// and code bytes the request must carry, its parameters as spaced hex, and the result expected for
// each kind of reply. commandReplies_data expands every row into seven data rows.
struct Command {
    const char *name;
    Call call;
    uint8_t group;
    uint8_t code;
    const char *params;
    bool returnsStatus; // good reply gives the status byte, else 0
    int failed;         // negative transaction result (0: counts as short)
    // Result expected when the reply is a header-only 11-byte frame or a frame whose length field
    // is 0.
    int tooShort;
    // Result expected when the reply echoes another group or code; those rows also expect the
    // library to drop the connection.
    int wrongEcho;
};

// Returns the address of one shared static node, so each call overwrites the previous result and
// the pointer is only good until the next call. The name and password are stored as given, not
// copied. With the default rights, AddUser sends id, the six rights, then type 2: "05 01 00 01 00
// 01 00 02".
HdUserNode *user(uint32_t id, const char *name, const char *password, std::array<uint32_t, 6> rights = {1, 0, 1, 0, 1, 0})
{
    static HdUserNode node;
    // Resets every field first so nothing from the previous call leaks into this node.
    node = HdUserNode{};
    node.id = id;
    std::copy(rights.begin(), rights.end(), node.rights);
    node.type = 2;
    node.name = const_cast<char *>(name);
    node.password = const_cast<char *>(password);
    return &node;
}

// Builds the table afresh on each call. The lambdas capture nothing, so any object they point at
// is a function-level static that outlives the data functions and the later test runs.
std::vector<Command> commands()
{
    // Its five values go out one byte each, as "01 02 03 05 01".
    static HdWindowNo windowNo{{1, 2, 3, 5, 1}};
    // Each field is sent as one byte: 24, 12, 31, 23, 59, 59 become "18 0c 1f 17 3b 3b".
    static const uint32_t time[6] = {24, 12, 31, 23, 59, 59};
    static HdVideoOutput output{{1, 2, 3, 4, 5, 6, 7, 8}};
    // audio1 links to audio2, and the request carries each node's four raw bytes in list order:
    // "01 02 03 04" then "05 06 07 08".
    static HdAudioNode audio2{2, {5, 6, 7, 8}, 0, 0, 0, 0, nullptr};
    static HdAudioNode audio1{1, {1, 2, 3, 4}, 0, 0, 0, 0, &audio2};
    // VideoChangeMuti sends each entry as window, input and stream, 16 bits each with the high
    // byte first: entry 0 gives "0001 0003 0000".
    static const uint16_t windows[2] = {1, 2}, inputs[2] = {3, 4}, streams[2] = {0, 1};
    // Worked cases in the table: ModifyUser id 300 (0x12C) sends only the low byte 2c; CloseVideo
    // 0x10005 sends 0005; SetReservation's action character becomes the code ('2' gives 50);
    // SetCommandToPlat sends its second and third arguments swapped ("04 03"); SetAudioVolume 0, 5
    // and 27 send 0x28, 0x4f and 0xff; SetServerInterface sends port 8080 as 1f90, then "ip@u@p"
    // and a 00.
    return {
        {"AddUser", [](HdSocket s) { return NetworkHdAddUser(user(5, "bob", "pw"), s); }, 0, 2,
         "05 01 00 01 00 01 00 02 626f62 40 7077", true, 0, -2, -10},
        {"AddUser 16-character name",
         [](HdSocket s) { return NetworkHdAddUser(user(1, "abcdefghijklmnop", "p", {0, 0, 0, 0, 0, 0}), s); }, 0, 2,
         "01 00 00 00 00 00 00 02 6162636465666768696a6b6c6d6e6f70 40 70", true, 0, -2, -10},
        {"ModifyUser", [](HdSocket s) { return NetworkHdModifyUser(user(300, "bob", "pw"), s); }, 0, 3,
         "2c 01 00 01 00 01 00 02 626f62 40 7077", true, 0, -2, -10},
        {"DeleteUser", [](HdSocket s) { return NetworkHdDeleteUser(5, s); }, 0, 4, "05", true, 0, -2, -3},
        {"VideoChange", [](HdSocket s) { return NetworkHdVideoChange(0x0102, 0x0304, 2, s); }, 2, 0, "0102 0304 02",
         true, 0, -2, -3},
        {"VideoChange input and stream 0", [](HdSocket s) { return NetworkHdVideoChange(1, 0, 0, s); }, 2, 0,
         "0001 0000 00", true, 0, -2, -3},
        {"OpenVideo", [](HdSocket s) { return NetworkHdOpenVideo(0x1234, s); }, 2, 1, "1234", false, -1, -2, -3},
        {"CloseVideo", [](HdSocket s) { return NetworkHdCloseVideo(0x10005, s); }, 2, 2, "0005", false, -1, -2, -3},
        {"OpenVideoTurning", [](HdSocket s) { return NetworkHdOpenVideoTurning(7, s); }, 2, 3, "0007", false, -1, -2,
         -3},
        {"CloseVideoTurning", [](HdSocket s) { return NetworkHdCloseVideoTurning(7, s); }, 2, 4, "0007", false, -1, -2,
         -3},
        {"ModeTurnControl", [](HdSocket s) { return NetworkHdModeTurnControl(9, s); }, 2, 6, "09", false, -1, -2, -3},
        {"VideoChangeByIp",
         [](HdSocket s) { return NetworkHdVideoChangeByIp(3, "10.0.0.5", 0x10, 0x20, "u", "p", 1, s); }, 2, 7,
         "0003 0010 0020 01 31302e302e302e35 40 75 40 70", true, 0, -2, -3},
        {"VideoChangeMuti", [](HdSocket s) { return NetworkHdVideoChangeMuti(windows, inputs, streams, 2, s); }, 2, 8,
         "0001 0003 0000 0002 0004 0001", true, 0, -2, -3},
        {"SetWindowNo", [](HdSocket s) { return NetworkHdSetWindowNo(&windowNo, s); }, 3, 1, "01 02 03 05 01", true, 0,
         -4, -5},
        {"HighSpeedBallControl", [](HdSocket s) { return NetworkHdHighSpeedBallControl(112, 15, 0x0102, s); }, 5, 112,
         "0f 0102", true, 0, -3, -4},
        {"HighSpeedBallControlExt", [](HdSocket s) { return NetworkHdHighSpeedBallControlExt(17, 3, 7, 9, s); }, 5, 17,
         "03 0007 09", true, 0, -3, -4},
        {"SetReservation", [](HdSocket s) { return NetworkHdSetReservation('2', 4, 5, s); }, 5, 50, "04 0005", true, 0,
         -4, -5},
        {"SetReservationExt", [](HdSocket s) { return NetworkHdSetReservationExt('1', 4, 5, 6, s); }, 5, 49,
         "04 0005 06", true, 0, -4, -5},
        {"SetTime", [](HdSocket s) { return NetworkHdSetTime(time, s); }, 6, 0, "18 0c 1f 17 3b 3b", true, 0, -2, -3},
        {"RestoreValue", [](HdSocket s) { return NetworkHdRestoreValue(s); }, 6, 4, "", true, 0, -1, -2},
        {"Restart", [](HdSocket s) { return NetworkHdRestart(s); }, 6, 7, "", true, 0, -1, -2},
        {"SetDoubleClickViewWindows", [](HdSocket s) { return NetworkHdSetDoubleClickViewWindows(1, s); }, 6, 0x0D,
         "01", true, 0, -2, -3},
        {"SetVideoFormat", [](HdSocket s) { return NetworkHdSetVideoFormat(1, s); }, 6, 0x0F, "01", true, 0, -2, -3},
        {"SetRS485", [](HdSocket s) { return NetworkHdSetRS485(4, 9, 8, s); }, 6, 0x15, "04 09 08 00", true, 0, -2,
         -3},
        {"CallMode", [](HdSocket s) { return NetworkHdCallMode(255, s); }, 6, 0x17, "ff", true, 0, -2, -3},
        {"SetVideoOutput", [](HdSocket s) { return NetworkHdSetVideoOutput(&output, s); }, 6, 0x18,
         "01 02 03 04 05 06 07 08", false, 0, -1, -1},
        {"SetBitRate 0 0 1 1", [](HdSocket s) { return NetworkHdSetBitRate(0, 0, 1, 1, s); }, 6, 0x1F, "00 00 01 01",
         true, 0, -2, -3},
        {"SetBitRate 1 1 1 1", [](HdSocket s) { return NetworkHdSetBitRate(1, 1, 1, 1, s); }, 6, 0x1F, "01 01 01 01",
         true, 0, -2, -3},
        {"SetBitRate 0 0 0 0", [](HdSocket s) { return NetworkHdSetBitRate(0, 0, 0, 0, s); }, 6, 0x1F, "00 00 00 00",
         true, 0, -2, -3},
        {"SetCommandToPlat", [](HdSocket s) { return NetworkHdSetCommandToPlat(0x0102, 3, 4, 5, "abc", s); }, 6, 0x22,
         "0102 04 03 05 616263", true, 0, -2, -3},
        {"StopCommandToPlat", [](HdSocket s) { return NetworkHdStopCommandToPlat(s); }, 6, 0x23, "", false, 0, -2, -3},
        {"SetSystemMaintenance", [](HdSocket s) { return NetworkHdSetSystemMaintenance(1, 2, s); }, 6, 0x25, "01 02",
         true, 0, -1, -2},
        {"SetServerInterface", [](HdSocket s) { return NetworkHdSetServerInterface("1.2.3.4", 8080, "u", "p", s); }, 6,
         0x27, "1f90 312e322e332e34 40 75 40 70 00", true, 0, -1, -1},
        {"SetServerStorSource", [](HdSocket s) { return NetworkHdSetServerStorSource(3, s); }, 6, 0x2A, "03", true, 0,
         -1, -5},
        {"SetVideoOsd", [](HdSocket s) { return NetworkHdSetVideoOsd("hi", 1, 2, 0x0304, 5, 0x0607, 0x0809, s); }, 6,
         0x2C, "0304 05 01 02 0607 0809 6869", true, 0, -2, -3},
        {"ReplayPlay", [](HdSocket s) { return NetworkHdReplayPlay(1, 2, 3, "f", s); }, 8, 0, "0001 0002 0003 66",
         true, -1, -2, -3},
        {"ReplayStop", [](HdSocket s) { return NetworkHdReplayStop(9, s); }, 8, 2, "0009", false, -1, -2, -3},
        {"ReplayRew", [](HdSocket s) { return NetworkHdReplayRew(9, s); }, 8, 3, "0009", false, -1, -2, -3},
        {"ReplayFwd", [](HdSocket s) { return NetworkHdReplayFwd(9, s); }, 8, 4, "0009", false, -1, -2, -3},
        {"ReplayLast", [](HdSocket s) { return NetworkHdReplayLast(9, s); }, 8, 5, "0009", false, -1, -2, -3},
        {"ReplayNext", [](HdSocket s) { return NetworkHdReplayNext(9, s); }, 8, 6, "0009", false, -1, -2, -3},
        {"ReplayPause", [](HdSocket s) { return NetworkHdReplayPause(9, s); }, 8, 7, "0009", false, -1, -2, -3},
        {"ReplayContinue", [](HdSocket s) { return NetworkHdReplayContinue(9, s); }, 8, 8, "0009", false, -1, -2, -3},
        {"SetAudioConfig", [](HdSocket s) { return NetworkHdSetAudioConfig(&audio1, s); }, 8, 0x11,
         "01 02 03 04 05 06 07 08", false, -1, -2, -3},
        {"SetAudioVolume 0", [](HdSocket s) { return NetworkHdSetAudioVolume(7, 0, s); }, 8, 0x13, "0007 28", false,
         -1, -2, -3},
        {"SetAudioVolume 27", [](HdSocket s) { return NetworkHdSetAudioVolume(7, 27, s); }, 8, 0x13, "0007 ff", false,
         -1, -2, -3},
        {"SetAudioVolume 5", [](HdSocket s) { return NetworkHdSetAudioVolume(7, 5, s); }, 8, 0x13, "0007 4f", false,
         -1, -2, -3},
        {"GetAudioOnOff", [](HdSocket s) { return NetworkHdGetAudioOnOff(7, s); }, 8, 0x14, "0007", true, -1, -2, -3},
        {"SetAudioOnOff", [](HdSocket s) { return NetworkHdSetAudioOnOff(7, 1, s); }, 8, 0x15, "0007 01", false, -1,
         -2, -3},
    };
}

} // namespace

// Runs every test on the single logged-in session that DecoderSession provides; m_fake records
// each request and plays back the scripted answers.
class TestControl : public QObject, private DecoderSession {
    Q_OBJECT

private:

    // Compares hex text rather than raw bytes, so a failure prints both frames in a readable form.
    void expectRequest(const Bytes &expected)
    {
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(expected));
    }

private slots:
    void initTestCase() { startAndLogin(kControlIp, kControlId); }

    void cleanupTestCase() { logout(); }

    // Runs before every test function, so scripts and recorded requests never carry over between
    // tests.
    void init() { resetDecoder(); }

    void cleanup() { checkScriptTaken(true); }

    // Builds seven rows for each table command, then adds rows for stray leading bytes, three
    // SetServerInterface statuses and a reply split into three segments.
    void commandReplies_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<Bytes>("request");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("dropped"); // another command's reply: the connection is out of step
        for (const Command &c : commands()) {
            // Built once per command, since every reply kind must be preceded by the same request.
            const Bytes request = controlRequest(kControlId, c.group, c.code, c.params);
            // QTest::newRow returns a reference, so the lambda returns its address and each use
            // dereferences it. Tags read "name: kind", which keeps them unique across the table.
            auto row = [&](const char *kind) { return &QTest::newRow(qPrintable(QString("%1: %2").arg(c.name, kind))); };
            *row("good reply") << c.call << request << oneReply(FakeDecoder::reply(c.group, c.code, 7, {}, kControlId))
                               << (c.returnsStatus ? 7 : 0) << false;
            *row("11-byte reply") << c.call << request << oneReply(FakeDecoder::frame(kControlId, 0, 0, c.group, c.code))
                                  << c.tooShort << false;
            *row("L = 0") << c.call << request << oneReply(FakeDecoder::hex("82 00 00")) << c.tooShort << false;
            *row("wrong code echoed") << c.call << request
                                      << oneReply(FakeDecoder::reply(c.group, uint8_t(c.code ^ 0x40), 0, {}, kControlId))
                                      << c.wrongEcho << true;
            *row("wrong group echoed") << c.call << request
                                       << oneReply(FakeDecoder::reply(uint8_t(c.group + 1), c.code, 0, {}, kControlId))
                                       << c.wrongEcho << true;
            *row("reply larger than the buffer")
                << c.call << request << oneReply(FakeDecoder::reply(c.group, c.code, 0, Bytes(300, 0x82), kControlId))
                << (c.failed ? c.failed : c.tooShort) << false;
            *row("good reply followed by another frame")
                << c.call << request
                << oneReply(concat({FakeDecoder::reply(c.group, c.code, 0, {}, kControlId),
                                    FakeDecoder::reply(c.group, c.code, 0, {}, kControlId)}))
                << (c.failed ? c.failed : c.tooShort) << true;
        }
        // all[4] is the VideoChange row, which returns the status byte of a good reply.
        const std::vector<Command> all = commands();
        const Command &first = all[4];
        // The three bytes before the frame are skipped, and status 9 of the real reply comes back
        // with no drop.
        QTest::newRow("stray bytes before the reply")
            << first.call << controlRequest(kControlId, first.group, first.code, first.params)
            << oneReply(concat({FakeDecoder::hex("00 ff 7e"), FakeDecoder::reply(first.group, first.code, 9)})) << 9
            << false;
        // A decoder that will not take the server answers a status byte: 1 is a refusal too.
        const Command &server = *std::find_if(all.begin(), all.end(), [](const Command &c) {
            // Looks the row up by name, so reordering the table cannot pick the wrong command.
            return std::strcmp(c.name, "SetServerInterface") == 0;
        });
        // Each status, 1 and 255 included, comes back unchanged as the result.
        for (const uint8_t status : {uint8_t(0), uint8_t(1), uint8_t(255)})
            QTest::addRow("SetServerInterface: status %d", int(status))
                << server.call << controlRequest(kControlId, server.group, server.code, server.params)
                << oneReply(FakeDecoder::reply(server.group, server.code, status, {}, kControlId)) << int(status)
                << false;
        // Segments of 1, 5 and 6 bytes make one 12-byte frame: 82, length 0x0009 (the 12 bytes
        // minus the first three), six zero bytes, group 02, code 00 and status 05. The library
        // must reassemble them to return 5.
        QTest::newRow("reply over three segments")
            << first.call << controlRequest(kControlId, first.group, first.code, first.params)
            << Answer{{FakeDecoder::hex("82"), FakeDecoder::hex("00 09 00 00 00"), FakeDecoder::hex("00 00 00 02 00 05")},
                      15, false}
            << 5 << false;
    }

    // Runs one data row: scripts the answer, checks the result, the bytes sent and whether the
    // connection was dropped. It then confirms a plain OpenVideo still succeeds afterwards.
    void commandReplies()
    {
        QFETCH(Call, call);
        QFETCH(Bytes, request);
        QFETCH(Answer, answer);
        QFETCH(int, result);
        QFETCH(bool, dropped);
        // The answer must be scripted before the call, because the call sends its request and
        // reads the reply in one go.
        m_fake->script(answer);
        QCOMPARE(call(m_socket), result);
        expectRequest(request);
        QCOMPARE(droppedByLibrary(), dropped);
        // A dropped session has to be checked and logged in again, or every later test would run
        // without a connection.
        if (dropped)
            checkDroppedAndLoginAgain(kControlId);
        // The next exchange starts cleanly.
        QCOMPARE(NetworkHdOpenVideo(1, m_socket), 0);
    }

    // Each row gives a call with one bad argument and the exact negative code it must return;
    // argumentsCheckedBeforeSending then also requires that nothing was sent.
    void argumentsCheckedBeforeSending_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("result");
        // The zero in the middle of w is the bad window, and it is only reached when all three
        // entries are checked.
        static const uint16_t w[3] = {1, 0, 2}, i[3] = {1, 1, 1}, s[3] = {0, 0, 0};
        // 1001 entries is one more than the 1000 that videoChangeMutiOfThousandEntries sends
        // successfully.
        static std::vector<uint16_t> many(1001, 1);
        // A fourth value of 3 fails with -2. badFifth's fourth value 7 must pass that check so
        // that its fifth value 2 can fail with -3.
        static HdWindowNo badFourth{{1, 1, 1, 3, 0}}, badFifth{{1, 1, 1, 7, 2}};
        // Copies the six values into the returned Call, so t.data() still points at live data when
        // the row runs after this function has returned.
        auto time = [](std::array<uint32_t, 6> t) {
            return Call([t](HdSocket sock) { return NetworkHdSetTime(t.data(), sock); });
        };
        // Captured by value below, because these locals are gone by the time the rows run.
        const std::string long110(110, 'x'), long111(111, 'x'), long19(19, 'x'), long1004(1004, 'x');
        // Keeps each row to one line: tag, call and expected result.
        auto add = [](const char *name, Call c, int r) { QTest::newRow(name) << c << r; };
        // Field errors count from -3 for id 0, and right k above 1 gives -(3 + k): right 1 gives
        // -4, right 3 gives -6, right 6 gives -9.
        add("AddUser id 0", [](HdSocket x) { return NetworkHdAddUser(user(0, "a", "b"), x); }, -3);
        add("AddUser right 1 above 1", [](HdSocket x) { return NetworkHdAddUser(user(1, "a", "b", {2, 0, 0, 0, 0, 0}), x); }, -4);
        add("AddUser right 3 above 1", [](HdSocket x) { return NetworkHdAddUser(user(1, "a", "b", {0, 0, 2, 0, 0, 0}), x); }, -6);
        add("AddUser right 6 above 1", [](HdSocket x) { return NetworkHdAddUser(user(1, "a", "b", {0, 0, 0, 0, 0, 9}), x); }, -9);
        // An empty name, a 17-character password, a null name or a null node all return -1. The
        // table shows a 16-character name being sent.
        add("AddUser empty name", [](HdSocket x) { return NetworkHdAddUser(user(1, "", "b"), x); }, -1);
        add("AddUser 17-character password", [](HdSocket x) { return NetworkHdAddUser(user(1, "a", "abcdefghijklmnopq"), x); }, -1);
        add("AddUser null name", [](HdSocket x) { return NetworkHdAddUser(user(1, nullptr, "b"), x); }, -1);
        add("AddUser null", [](HdSocket x) { return NetworkHdAddUser(nullptr, x); }, -1);
        // Both the name and the id are bad here, and -1 shows that the name is checked first.
        add("ModifyUser name checked before id", [](HdSocket x) { return NetworkHdModifyUser(user(0, "", "b"), x); }, -1);
        add("ModifyUser id 0", [](HdSocket x) { return NetworkHdModifyUser(user(0, "a", "b"), x); }, -3);
        add("ModifyUser right 2 above 1", [](HdSocket x) { return NetworkHdModifyUser(user(1, "a", "b", {0, 5, 0, 0, 0, 0}), x); }, -5);
        add("DeleteUser id 0", [](HdSocket x) { return NetworkHdDeleteUser(0, x); }, -1);
        add("VideoChange window 0", [](HdSocket x) { return NetworkHdVideoChange(0, 1, 1, x); }, -1);
        // 106 characters of address plus "@u@p" make 110, one over the 109 allowed for the
        // combined text.
        add("VideoChangeByIp text over 109", [long110](HdSocket x) {
            return NetworkHdVideoChangeByIp(1, long110.substr(0, 106).c_str(), 0, 0, "u", "p", 0, x); }, -1);
        add("VideoChangeByIp null user", [](HdSocket x) { return NetworkHdVideoChangeByIp(1, "ip", 0, 0, nullptr, "p", 0, x); }, -1);
        add("VideoChangeMuti 1001 entries", [](HdSocket x) {
            return NetworkHdVideoChangeMuti(many.data(), many.data(), many.data(), 1001, x); }, -1);
        add("VideoChangeMuti 0 entries", [](HdSocket x) { return NetworkHdVideoChangeMuti(w, i, s, 0, x); }, -1);
        add("VideoChangeMuti null array", [](HdSocket x) { return NetworkHdVideoChangeMuti(w, nullptr, s, 1, x); }, -1);
        add("VideoChangeMuti window 0 inside", [](HdSocket x) { return NetworkHdVideoChangeMuti(w, i, s, 3, x); }, -4);
        add("SetWindowNo fourth value 3", [](HdSocket x) { return NetworkHdSetWindowNo(&badFourth, x); }, -2);
        add("SetWindowNo fifth value 2", [](HdSocket x) { return NetworkHdSetWindowNo(&badFifth, x); }, -3);
        // Commands 17 and 112 are accepted in the table; 19 is refused. Speed 15 is accepted,
        // while 16 returns -2.
        add("HighSpeedBallControl command 19", [](HdSocket x) { return NetworkHdHighSpeedBallControl(19, 1, 1, x); }, -1);
        add("HighSpeedBallControl speed 16", [](HdSocket x) { return NetworkHdHighSpeedBallControl(112, 16, 1, x); }, -2);
        // The row ignores the test socket and passes 0, which returns -13 before anything is sent.
        add("HighSpeedBallControlExt socket 0", [](HdSocket) { return NetworkHdHighSpeedBallControlExt(112, 1, 1, 0, 0); }, -13);
        // Actions 49 and 50 ('1' and '2') are sent in the table; 48 and 52 lie just outside and
        // are refused.
        add("SetReservation action 52", [](HdSocket x) { return NetworkHdSetReservation(52, 1, 1, x); }, -1);
        add("SetReservation action 48", [](HdSocket x) { return NetworkHdSetReservation(48, 1, 1, x); }, -1);
        add("SetReservationExt socket 0", [](HdSocket) { return NetworkHdSetReservationExt('1', 1, 1, 0, 0); }, -13);
        // Each SetTime row breaks one bound: year must stay below 100, month 1 to 12, day 1 to 31,
        // hour below 24, and minute and second below 60.
        add("SetTime month 0", time({24, 0, 1, 0, 0, 0}), -1);
        add("SetTime month 13", time({24, 13, 1, 0, 0, 0}), -1);
        add("SetTime year 100", time({100, 1, 1, 0, 0, 0}), -1);
        add("SetTime day 0", time({24, 1, 0, 0, 0, 0}), -1);
        add("SetTime day 32", time({24, 1, 32, 0, 0, 0}), -1);
        add("SetTime hour 24", time({24, 1, 1, 24, 0, 0}), -1);
        add("SetTime minute 60", time({24, 1, 1, 0, 60, 0}), -1);
        add("SetTime second 60", time({24, 1, 1, 0, 0, 60}), -1);
        // The table shows 1 being sent for both of these; 2 is refused.
        add("SetDoubleClickViewWindows 2", [](HdSocket x) { return NetworkHdSetDoubleClickViewWindows(2, x); }, -1);
        add("SetVideoFormat 2", [](HdSocket x) { return NetworkHdSetVideoFormat(2, x); }, -1);
        // 4 is sent in the table; 5 is refused.
        add("SetRS485 a 5", [](HdSocket x) { return NetworkHdSetRS485(5, 0, 0, x); }, -1);
        // CallMode accepts 1 to 255: the table sends 255, while 0 and 256 are refused.
        add("CallMode 0", [](HdSocket x) { return NetworkHdCallMode(0, x); }, -1);
        add("CallMode 256", [](HdSocket x) { return NetworkHdCallMode(256, x); }, -1);
        add("SetVideoOutput null", [](HdSocket x) { return NetworkHdSetVideoOutput(nullptr, x); }, -2);
        // Any argument above 1 returns -11 to -14, in argument order. Among the 0/1 combinations,
        // 0011, 1111 and 0000 are sent, and 0010, 0101 and 1011 return -15, -16 and -17.
        add("SetBitRate a 2", [](HdSocket x) { return NetworkHdSetBitRate(2, 1, 1, 1, x); }, -11);
        add("SetBitRate b 2", [](HdSocket x) { return NetworkHdSetBitRate(0, 2, 1, 1, x); }, -12);
        add("SetBitRate c 2", [](HdSocket x) { return NetworkHdSetBitRate(0, 0, 2, 1, x); }, -13);
        add("SetBitRate d 2", [](HdSocket x) { return NetworkHdSetBitRate(0, 0, 0, 2, x); }, -14);
        add("SetBitRate 0 0 1 0", [](HdSocket x) { return NetworkHdSetBitRate(0, 0, 1, 0, x); }, -15);
        add("SetBitRate 0 1 0 1", [](HdSocket x) { return NetworkHdSetBitRate(0, 1, 0, 1, x); }, -16);
        add("SetBitRate 1 0 1 1", [](HdSocket x) { return NetworkHdSetBitRate(1, 0, 1, 1, x); }, -17);
        // 19 characters are refused, and the table sends the 3-character "abc".
        add("SetCommandToPlat 19 characters", [long19](HdSocket x) {
            return NetworkHdSetCommandToPlat(1, 1, 1, 1, long19.c_str(), x); }, -1);
        add("SetSystemMaintenance socket 0", [](HdSocket) { return NetworkHdSetSystemMaintenance(1, 1, 0); }, -13);
        // 238 address characters plus "@u@p" make 242, one over the 241 allowed;
        // longestTextsAreSent sends 237.
        add("SetServerInterface text over 241", [](HdSocket x) {
            const std::string ip(238, '1');
            return NetworkHdSetServerInterface(ip.c_str(), 1, "u", "p", x); }, -1);
        add("SetVideoOsd null text", [](HdSocket x) { return NetworkHdSetVideoOsd(nullptr, 0, 0, 1, 0, 0, 0, x); }, -1);
        // 1004 characters are refused, and longestTextsAreSent sends 1003.
        add("SetVideoOsd 1004 characters", [long1004](HdSocket x) {
            return NetworkHdSetVideoOsd(long1004.c_str(), 0, 0, 1, 0, 0, 0, x); }, -1);
        // 111 characters return -4, and longestTextsAreSent sends 110.
        add("ReplayPlay 111 characters", [long111](HdSocket x) { return NetworkHdReplayPlay(1, 1, 1, long111.c_str(), x); }, -4);
        // a volume outside 0 to 27 would wrap round to another one (28 to 7)
        add("SetAudioVolume 28", [](HdSocket x) { return NetworkHdSetAudioVolume(7, 28, x); }, -4);
        // -1 lies below the accepted range 0 to 27 and is refused with the same -4.
        add("SetAudioVolume -1", [](HdSocket x) { return NetworkHdSetAudioVolume(7, -1, x); }, -4);
        add("SetAudioConfig null list", [](HdSocket x) { return NetworkHdSetAudioConfig(nullptr, x); }, -4);
        // Static because the capture-free lambda must reach the nodes when the row runs. A
        // 373-node chain returns -5, while audioConfigOf372Nodes sends 372.
        static std::vector<HdAudioNode> nodes(373);
        // Links each node to the next one; the last node keeps its initial next.
        for (size_t k = 0; k + 1 < nodes.size(); ++k)
            nodes[k].next = &nodes[k + 1];
        add("SetAudioConfig 373 nodes", [](HdSocket x) { return NetworkHdSetAudioConfig(nodes.data(), x); }, -5);
        // Each entry adds 8 bytes to a SetIpaddr request, as setIpaddrSendsUpToTheLastBlock shows,
        // so 8200 entries give over 65600 bytes, beyond 65538. The same chain feeds both the plain
        // and the Ext block.
        static std::vector<HdIpEntry> entries(8200);
        for (size_t k = 0; k + 1 < entries.size(); ++k)
            entries[k].next = &entries[k + 1];
        static HdIpData ipData{};
        ipData.entries = entries.data();
        static HdIpDataExt ipDataExt{};
        ipDataExt.entries = entries.data();
        // Marks the Ext block as having more to follow.
        ipDataExt.more = 1;
        add("SetIpaddr frame beyond 65538 bytes", [](HdSocket x) { return NetworkHdSetIpaddr(&ipData, x); }, -2);
        add("SetIpaddrExt frame beyond 65538 bytes", [](HdSocket x) { return NetworkHdSetIpaddrExt(&ipDataExt, x); }, -2);
    }

    // A request count of zero proves the check happens before anything is written to the socket.
    void argumentsCheckedBeforeSending()
    {
        QFETCH(Call, call);
        QFETCH(int, result);
        QCOMPARE(call(m_socket), result);
        QCOMPARE(m_fake->requestCount(), size_t(0));
    }

    // Sends each text at its largest accepted length and checks the exact frame size.
    void longestTextsAreSent()
    {
        const std::string osd(1003, 'o');
        QCOMPARE(NetworkHdSetVideoOsd(osd.c_str(), 0, 0, 1, 0, 0, 0, m_socket), 0);
        // 11 header bytes plus 9 fixed parameter bytes (2+1+1+1+2+2) give 20, then the 1003 text
        // bytes.
        QCOMPARE(m_fake->lastRequest().size(), size_t(20 + 1003));
        const std::string ip(237, '1');
        QCOMPARE(NetworkHdSetServerInterface(ip.c_str(), 1, "u", "p", m_socket), 0);
        // 11 header bytes, 2 port bytes, 237 address bytes, "@u@p" and the final 00 make 255.
        QCOMPARE(m_fake->lastRequest().size(), size_t(255));
        // The length field holds the frame size minus the first three bytes: 255 − 3 = 252.
        QCOMPARE(m_fake->lastRequest()[2], uint8_t(252));
        const std::string text(110, 'r');
        QCOMPARE(NetworkHdReplayPlay(1, 1, 1, text.c_str(), m_socket), 0);
        // 11 header bytes plus three 16-bit numbers give 17, then the 110 text bytes.
        QCOMPARE(m_fake->lastRequest().size(), size_t(17 + 110));
    }

    // Shows that 372 nodes is the largest chain sent, four bytes per node in list order.
    void audioConfigOf372Nodes()
    {
        std::vector<HdAudioNode> nodes(372);
        for (size_t k = 0; k < nodes.size(); ++k) {
            // Tags each node with its index, truncated to a byte, so the last node can be
            // recognised.
            nodes[k].raw[0] = uint8_t(k);
            nodes[k].next = k + 1 < nodes.size() ? &nodes[k + 1] : nullptr;
        }
        QCOMPARE(NetworkHdSetAudioConfig(nodes.data(), m_socket), 0);
        const Bytes r = m_fake->lastRequest();
        QCOMPARE(r.size(), size_t(11 + 4 * 372));
        // The last node is index 371, which is 0x173; truncated to a byte it becomes 0x73,
        // followed by its three zero raw bytes.
        QCOMPARE(hexOf(Bytes(r.end() - 4, r.end())), QString("73 00 00 00"));
    }

    // Shows that 1000 entries is the largest list sent, six bytes per entry after the 11-byte
    // header.
    void videoChangeMutiOfThousandEntries()
    {
        std::vector<uint16_t> windows(1000), inputs(1000, 0x0203), streams(1000, 1);
        for (int k = 0; k < 1000; ++k)
            windows[size_t(k)] = uint16_t(k + 1);
        QCOMPARE(NetworkHdVideoChangeMuti(windows.data(), inputs.data(), streams.data(), 1000, m_socket), 0);
        const Bytes r = m_fake->lastRequest();
        // 11 + 6 × 1000 = 6011.
        QCOMPARE(r.size(), size_t(6011));
        // Starts from a header-only frame, whose length field is 8, and swaps in 0x1778 = 6008 =
        // 6011 − 3. The match includes 0a, the first id byte, so only the length field is
        // replaced.
        QCOMPARE(hexOf(Bytes(r.begin(), r.begin() + 11)), hexOf(FakeDecoder::frame(kControlId, 0, 0, 2, 8)).replace("00 08 0a", "17 78 0a"));
        // The last entry is window 1000 (03e8), input 0203 and stream 0001.
        QCOMPARE(hexOf(Bytes(r.end() - 6, r.end())), QString("03 e8 02 03 00 01"));
    }

    // Each row picks a getter through which (the switch in getters), gives its request and reply,
    // and sets the expected result and the printed outputs. "untouched" means the outputs must
    // keep their marker values; an empty string means nothing is compared.
    void getters_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<Bytes>("request");
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("values");
        // Builds a reply frame carrying the given hex data after the 11-byte header.
        auto r = [](uint8_t g, uint8_t c, const std::string &data) {
            const Bytes d = FakeDecoder::hex(data);
            return FakeDecoder::frame(kControlId, 0, 0, g, c, d);
        };
        const QString untouched = "untouched";
        QTest::newRow("GetWindowNo") << 0 << controlRequest(kControlId, 3, 2, "") << r(3, 2, "01 02 03 05 01") << 0 << "1 2 3 5 1";
        // Error codes are not uniform across getters: GetVideoFormat and GetWindowTurningState
        // return -2 when short and -1 on a wrong echo, the reverse of most of the others.
        QTest::newRow("GetWindowNo 12-byte reply") << 0 << controlRequest(kControlId, 3, 2, "") << r(3, 2, "01") << -1 << untouched;
        QTest::newRow("GetWindowNo wrong echo") << 0 << controlRequest(kControlId, 3, 2, "") << r(3, 3, "01 02 03 05 01") << -2 << untouched;
        QTest::newRow("GetDoubleClickViewWindows") << 1 << controlRequest(kControlId, 6, 14, "") << r(6, 14, "01") << 0 << "1";
        QTest::newRow("GetDoubleClickViewWindows short") << 1 << controlRequest(kControlId, 6, 14, "") << r(6, 14, "") << -1 << untouched;
        QTest::newRow("GetDoubleClickViewWindows wrong echo") << 1 << controlRequest(kControlId, 6, 14, "") << r(6, 13, "01") << -2 << untouched;
        QTest::newRow("GetVideoFormat") << 2 << controlRequest(kControlId, 6, 16, "") << r(6, 16, "01") << 0 << "1";
        QTest::newRow("GetVideoFormat short") << 2 << controlRequest(kControlId, 6, 16, "") << r(6, 16, "") << -2 << untouched;
        QTest::newRow("GetVideoFormat wrong echo") << 2 << controlRequest(kControlId, 6, 16, "") << r(6, 17, "01") << -1 << untouched;
        QTest::newRow("GetRS485") << 3 << controlRequest(kControlId, 6, 22, "") << r(6, 22, "03 09 08") << 0 << "3 9 8";
        // A short reply still succeeds and fills the missing fields with 0, as the 13-byte rows
        // for GetRS485 and GetBitRate show.
        QTest::newRow("GetRS485 13 bytes") << 3 << controlRequest(kControlId, 6, 22, "") << r(6, 22, "03 09") << 0 << "3 9 0";
        QTest::newRow("GetRS485 12 bytes") << 3 << controlRequest(kControlId, 6, 22, "") << r(6, 22, "03") << -1 << untouched;
        QTest::newRow("GetRS485 wrong echo") << 3 << controlRequest(kControlId, 6, 22, "") << r(6, 21, "03 09 08") << -2 << untouched;
        QTest::newRow("GetBitRate") << 4 << controlRequest(kControlId, 6, 32, "") << r(6, 32, "00 01 01 01") << 0 << "0 1 1 1";
        QTest::newRow("GetBitRate 13 bytes") << 4 << controlRequest(kControlId, 6, 32, "") << r(6, 32, "01 01") << 0 << "1 1 0 0";
        QTest::newRow("GetBitRate 12 bytes") << 4 << controlRequest(kControlId, 6, 32, "") << r(6, 32, "01") << -1 << untouched;
        QTest::newRow("GetWindowTurningState") << 5 << controlRequest(kControlId, 6, 33, "0102") << r(6, 33, "01") << 0 << "1";
        QTest::newRow("GetWindowTurningState short") << 5 << controlRequest(kControlId, 6, 33, "0102") << r(6, 33, "") << -2 << untouched;
        QTest::newRow("GetWindowTurningState wrong echo") << 5 << controlRequest(kControlId, 6, 33, "0102") << r(6, 34, "01") << -1 << untouched;
        QTest::newRow("GetSystemMaintenance") << 6 << controlRequest(kControlId, 6, 38, "") << r(6, 38, "04 05") << 0 << "4 5";
        QTest::newRow("GetSystemMaintenance 12 bytes") << 6 << controlRequest(kControlId, 6, 38, "") << r(6, 38, "04") << -1 << untouched;
        QTest::newRow("GetSystemMaintenance wrong echo") << 6 << controlRequest(kControlId, 6, 38, "") << r(6, 37, "04 05") << -2 << untouched;
        QTest::newRow("GetServerStorSource") << 7 << controlRequest(kControlId, 6, 43, "") << r(6, 43, "02") << 0 << "2";
        QTest::newRow("GetServerStorSource short") << 7 << controlRequest(kControlId, 6, 43, "") << r(6, 43, "") << -1 << untouched;
        QTest::newRow("GetServerStorSource wrong echo") << 7 << controlRequest(kControlId, 6, 43, "") << r(6, 42, "02") << -5 << untouched;
        // GetAudioVolume returns the volume itself: raw 40 gives 0, 47 gives 1, 255 gives 27, 46
        // gives 0 and 38 gives 38. Errors are negative, so values is left empty.
        QTest::newRow("GetAudioVolume raw 40") << 8 << controlRequest(kControlId, 8, 18, "0007") << r(8, 18, "28") << 0 << "";
        QTest::newRow("GetAudioVolume raw 255") << 8 << controlRequest(kControlId, 8, 18, "0007") << r(8, 18, "ff") << 27 << "";
        QTest::newRow("GetAudioVolume raw 38 unchanged") << 8 << controlRequest(kControlId, 8, 18, "0007") << r(8, 18, "26") << 38 << "";
        QTest::newRow("GetAudioVolume raw 46") << 8 << controlRequest(kControlId, 8, 18, "0007") << r(8, 18, "2e") << 0 << "";
        QTest::newRow("GetAudioVolume raw 47") << 8 << controlRequest(kControlId, 8, 18, "0007") << r(8, 18, "2f") << 1 << "";
        QTest::newRow("GetAudioVolume short") << 8 << controlRequest(kControlId, 8, 18, "0007") << r(8, 18, "") << -2 << "";
        QTest::newRow("GetAudioVolume too large") << 8 << controlRequest(kControlId, 8, 18, "0007") << r(8, 18, "01 02") << -1 << "";
        // The result is the reply frame size: 11 + 9 = 20. 0102 becomes 258, and the two following
        // bytes come back swapped as 4 and 3, matching SetCommandToPlat.
        QTest::newRow("GetCommandToPlat 20 bytes") << 9 << controlRequest(kControlId, 6, 36, "") << r(6, 36, "0102 03 04 05 61626364") << 20
                                                   << "258 4 3 5 abcd";
        // The text stops at its NUL, so only "x" is returned, and the result is the 19-byte frame
        // size.
        QTest::newRow("GetCommandToPlat text with its NUL") << 9 << controlRequest(kControlId, 6, 36, "") << r(6, 36, "0000 00 00 00 78 00 79")
                                                            << 19 << "0 0 0 0 x";
        // 20 text bytes make a 36-byte frame. The whole text is kept and must still end in a NUL
        // inside the buffer.
        QTest::newRow("GetCommandToPlat 20 characters") << 9 << controlRequest(kControlId, 6, 36, "")
                                                        << r(6, 36, "0000 00 00 00" + std::string(40, '6')) << 36
                                                        << "0 0 0 0 ffffffffffffffffffff";
        QTest::newRow("GetCommandToPlat 15 bytes") << 9 << controlRequest(kControlId, 6, 36, "") << r(6, 36, "0102 03 04") << -1 << untouched;
        QTest::newRow("GetCommandToPlat wrong echo") << 9 << controlRequest(kControlId, 6, 36, "") << r(6, 35, "0102 03 04 05") << -2 << untouched;
    }

    // Prefills every output with a marker, so a getter that fails can be shown to have written
    // nothing.
    void getters()
    {
        QFETCH(int, which);
        QFETCH(Bytes, request);
        QFETCH(Bytes, answer);
        QFETCH(int, result);
        QFETCH(QString, values);
        const uint32_t mark = 0xEEEEEEEE;
        uint32_t v[5] = {mark, mark, mark, mark, mark};
        uint8_t b[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        // Four guard bytes past HD_COMMAND_TEXT_SIZE, all 'Z', detect a write beyond the text
        // buffer.
        char text[HD_COMMAND_TEXT_SIZE + 4];
        std::memset(text, 'Z', sizeof text);
        m_fake->scriptFrame(answer);
        int32_t got = 0;
        QStringList out;
        switch (which) {
        case 0: got = NetworkHdGetWindowNo(v, m_socket); for (int k = 0; k < 5; ++k) out << QString::number(v[k]); break;
        case 1: got = NetworkHdGetDoubleClickViewWindows(v, m_socket); out << QString::number(v[0]); break;
        case 2: got = NetworkHdGetVideoFormat(v, m_socket); out << QString::number(v[0]); break;
        case 3: got = NetworkHdGetRS485(v, v + 1, v + 2, m_socket); for (int k = 0; k < 3; ++k) out << QString::number(v[k]); break;
        case 4: got = NetworkHdGetBitRate(b, b + 1, b + 2, b + 3, m_socket); for (int k = 0; k < 4; ++k) out << QString::number(b[k]); break;
        case 5: got = NetworkHdGetWindowTurningState(0x0102, v, m_socket); out << QString::number(v[0]); break;
        case 6: got = NetworkHdGetSystemMaintenance(b, b + 1, m_socket); out << QString::number(b[0]) << QString::number(b[1]); break;
        case 7: got = NetworkHdGetServerStorSource(b, m_socket); out << QString::number(b[0]); break;
        case 8: got = NetworkHdGetAudioVolume(7, m_socket); break;
        case 9:
            // The four numbers are written into v[0] to v[3] and printed in that order.
            got = NetworkHdGetCommandToPlat(v, v + 1, v + 2, v + 3, text, m_socket);
            for (int k = 0; k < 4; ++k) out << QString::number(v[k]);
            if (got >= 0) {
                // The text must be NUL-terminated within the buffer before it is read as a C
                // string.
                QVERIFY(std::memchr(text, 0, HD_COMMAND_TEXT_SIZE));
                out << QString::fromLatin1(text);
            }
            QCOMPARE(text[HD_COMMAND_TEXT_SIZE], 'Z');
            break;
        }
        QCOMPARE(got, result);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(request));
        // The "untouched" check looks only at the first slot of v and of b, which covers every
        // getter's first output.
        if (values == "untouched") {
            QVERIFY(v[0] == mark && b[0] == 0xEE);
        } else if (!values.isEmpty()) {
            QCOMPARE(out.join(' '), values);
        }
        // Another command's reply puts the connection out of step: it is dropped.
        const bool dropped = QByteArray(QTest::currentDataTag()).endsWith("wrong echo");
        QCOMPARE(droppedByLibrary(), dropped);
        if (dropped)
            checkDroppedAndLoginAgain(kControlId);
        QCOMPARE(NetworkHdOpenVideo(1, m_socket), 0);
    }

    // Every null output returns its own code, and nothing is sent.
    void nullOutArguments()
    {
        uint32_t v[3];
        // The five outputs of GetCommandToPlat map to -31 through -35, in argument order.
        QCOMPARE(NetworkHdGetCommandToPlat(nullptr, v, v, v, reinterpret_cast<char *>(v), m_socket), -31);
        QCOMPARE(NetworkHdGetCommandToPlat(v, nullptr, v, v, reinterpret_cast<char *>(v), m_socket), -32);
        QCOMPARE(NetworkHdGetCommandToPlat(v, v, nullptr, v, reinterpret_cast<char *>(v), m_socket), -33);
        QCOMPARE(NetworkHdGetCommandToPlat(v, v, v, nullptr, reinterpret_cast<char *>(v), m_socket), -34);
        QCOMPARE(NetworkHdGetCommandToPlat(v, v, v, v, nullptr, m_socket), -35);
        // With null outputs and socket 0 together, the result is the socket code -13.
        QCOMPARE(NetworkHdGetSystemMaintenance(nullptr, nullptr, 0), -13);
        QCOMPARE(NetworkHdGetWindowNo(nullptr, m_socket), -10);
        QCOMPARE(NetworkHdGetRS485(v, nullptr, v, m_socket), -10);
        QCOMPARE(m_fake->requestCount(), size_t(0));
    }

    // The reply text splits on '@' into address, user and password. Finding 0, 1 or 2 tokens
    // returns -2, -3 or -4.
    void serverInterface_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("tokens");
        QTest::newRow("three tokens") << std::string("1.2.3.4@user@pass") << 0 << "1.2.3.4|user|pass";
        QTest::newRow("runs of @ are one separator") << std::string("@@1.2.3.4@@user@@@pass@") << 0 << "1.2.3.4|user|pass";
        // Tokens of 100 and 60 characters come back whole, with no fixed-size limit.
        QTest::newRow("long tokens get blocks of their size") << std::string(100, 'a') + "@" + std::string(60, 'b') + "@c" << 0
                                                                << QString(100, 'a') + "|" + QString(60, 'b') + "|c";
        QTest::newRow("no token") << std::string("@@") << -2 << "";
        QTest::newRow("address only") << std::string("1.2.3.4") << -3 << "";
        QTest::newRow("address and user") << std::string("1.2.3.4@user") << -4 << "";
    }

    // Builds a reply of port bytes 1f90 (8080) followed by the text, then checks the three
    // returned strings or that nothing was set.
    void serverInterface()
    {
        QFETCH(std::string, text);
        QFETCH(int, result);
        QFETCH(QString, tokens);
        Bytes data{0x1f, 0x90};
        data.insert(data.end(), text.begin(), text.end());
        m_fake->scriptFrame(FakeDecoder::frame(kControlId, 0, 0, 6, 0x28, data));
        // Start null so a failure that assigns nothing can be checked, and so the free call below
        // is valid on every path.
        char *ip = nullptr, *user = nullptr, *password = nullptr;
        // -7 is only a marker for an unchanged port.
        int32_t port = -7;
        QCOMPARE(NetworkHdGetServerInterface(&ip, &port, &user, &password, m_socket), result);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(kControlId, 6, 0x28, "")));
        if (result == 0) {
            QCOMPARE(port, 8080);
            QCOMPARE(QString("%1|%2|%3").arg(ip, user, password), tokens);
        } else {
            QCOMPARE(port, -7);
            QVERIFY(!ip && !user && !password);
        }
        // The returned strings are handed back to the library's own release call.
        NetworkHdFreeServerInterface(ip, user, password);
        // All-null arguments must also be accepted by the release call.
        NetworkHdFreeServerInterface(nullptr, nullptr, nullptr);
    }

    // A header-only reply returns -1; a reply with code 0x29 instead of 0x28 returns -5, leaves
    // the outputs as they were, and drops the connection.
    void serverInterfaceReplyChecks()
    {
        char *ip = nullptr, *user = nullptr, *password = nullptr;
        int32_t port = -7;
        m_fake->scriptFrame(FakeDecoder::frame(kControlId, 0, 0, 6, 0x28));
        QCOMPARE(NetworkHdGetServerInterface(&ip, &port, &user, &password, m_socket), -1);
        m_fake->scriptFrame(FakeDecoder::frame(kControlId, 0, 0, 6, 0x29, FakeDecoder::text("xx1@2@3")));
        QCOMPARE(NetworkHdGetServerInterface(&ip, &port, &user, &password, m_socket), -5);
        QVERIFY(!ip && port == -7);
        checkDroppedAndLoginAgain(kControlId); // the reply of another command
    }

    // buffers shows the three caller buffers after the call, where '-' is the first byte set
    // beforehand. Unlike GetServerInterface, tokens found before a shortfall are still written:
    // "address only" returns -3 but fills the address.
    void serverConnectStatus_data()
    {
        QTest::addColumn<std::string>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("buffers");
        QTest::newRow("all three") << std::string("10.0.0.1@admin@pw") << 0 << "10.0.0.1|admin|pw";
        QTest::newRow("address only") << std::string("10.0.0.1") << -3 << "10.0.0.1|-|-";
        QTest::newRow("address and user") << std::string("10.0.0.1@admin") << -4 << "10.0.0.1|admin|-";
        QTest::newRow("nothing") << std::string("") << -2 << "-|-|-";
        // Tokens of 40, 31 and 32 characters are each cut to 31, leaving room for the NUL within
        // 32 bytes.
        QTest::newRow("tokens cut to the buffers") << std::string(40, 'i') + "@" + std::string(31, 'u') + "@" + std::string(32, 'p')
                                                   << 0 << QString(31, 'i') + "|" + QString(31, 'u') + "|" + QString(31, 'p');
    }

    // Replies with status 1, port 0x1f91 (8081) and the text. The library writes into the caller's
    // 32-byte buffers instead of returning new strings.
    void serverConnectStatus()
    {
        QFETCH(std::string, text);
        QFETCH(int, result);
        QFETCH(QString, buffers);
        // The status byte comes before the port in this reply.
        Bytes data{1, 0x1f, 0x91};
        data.insert(data.end(), text.begin(), text.end());
        m_fake->scriptFrame(FakeDecoder::frame(kControlId, 0, 0, 6, 0x29, data));
        // Each caller buffer is 32 bytes, followed by a guard.
        char ipBuf[40], userBuf[40], pwBuf[40];
        for (char *b : {ipBuf, userBuf, pwBuf}) {
            std::memset(b, 0, 32);
            std::memset(b + 32, '#', 8);
            // Marks an untouched buffer as "-" when printed.
            b[0] = '-';
        }
        // The pointers point at the caller's buffers; the library copies into them.
        char *ip = ipBuf, *user = userBuf, *password = pwBuf;
        int32_t port = -7;
        uint8_t status = 0xEE;
        QCOMPARE(NetworkHdGetServerConnectStatus(&ip, &port, &user, &password, &status, m_socket), result);
        QCOMPARE(QString("%1|%2|%3").arg(ipBuf, userBuf, pwBuf), buffers);
        // The 8 guard bytes must still hold '#', which proves no token ran past 32 bytes.
        for (char *b : {ipBuf, userBuf, pwBuf})
            QCOMPARE(QByteArray(b + 32, 8), QByteArray(8, '#'));
        // Port and status change only on success; otherwise they keep their markers.
        QCOMPARE(port, result == 0 ? 8081 : -7);
        QCOMPARE(status, uint8_t(result == 0 ? 1 : 0xEE));
    }

    // A null ip, port, password or status returns -10 without sending. Then a header-only reply
    // returns -1, and a reply with code 0x28 instead of 0x29 returns -5 and drops the connection.
    void serverConnectStatusArguments()
    {
        char buf[32] = {};
        char *p = buf;
        int32_t port = 0;
        uint8_t status = 0;
        QCOMPARE(NetworkHdGetServerConnectStatus(nullptr, &port, &p, &p, &status, m_socket), -10);
        QCOMPARE(NetworkHdGetServerConnectStatus(&p, nullptr, &p, &p, &status, m_socket), -10);
        QCOMPARE(NetworkHdGetServerConnectStatus(&p, &port, &p, nullptr, &status, m_socket), -10);
        QCOMPARE(NetworkHdGetServerConnectStatus(&p, &port, &p, &p, nullptr, m_socket), -10);
        QCOMPARE(m_fake->requestCount(), size_t(0));
        m_fake->scriptFrame(FakeDecoder::frame(kControlId, 0, 0, 6, 0x29));
        QCOMPARE(NetworkHdGetServerConnectStatus(&p, &port, &p, &p, &status, m_socket), -1);
        m_fake->scriptFrame(FakeDecoder::frame(kControlId, 0, 0, 6, 0x28, {1, 0, 0, 'a'}));
        QCOMPARE(NetworkHdGetServerConnectStatus(&p, &port, &p, &p, &status, m_socket), -5);
        checkDroppedAndLoginAgain(kControlId); // the reply of another command
    }

    // Blocks are sent in chain order, each as its own request, up to and including the first block
    // whose more is 0; third is never sent.
    void setIpaddrSendsUpToTheLastBlock()
    {
        HdIpEntry e2{{9, 9, 9, 9, 9, 9, 9, 9}, nullptr};
        HdIpEntry e1{{1, 2, 3, 4, 5, 6, 7, 8}, &e2};
        HdIpData third{}, second{}, first{};
        first.more = 1;
        first.address[0] = 0xA1;
        first.address[19] = 0xA2;
        first.entries = &e1;
        first.next = &second;
        second.more = 0;
        second.address[0] = 0xB1;
        second.next = &third;
        third.more = 1;
        QCOMPARE(NetworkHdSetIpaddr(&first, m_socket), 0);
        const auto r = m_fake->requests();
        QCOMPARE(r.size(), size_t(2));
        // Each request is the more byte, the 20 address bytes (a1, 18 zero bytes, a2), then 8
        // bytes per entry in list order.
        QCOMPARE(hexOf(r[0]), hexOf(controlRequest(kControlId, 6, 1, "01 a1" + std::string(36, '0') + "a2 0102030405060708 0909090909090909")));
        // second has no entries, so its request ends after the 20 address bytes.
        QCOMPARE(hexOf(r[1]), hexOf(controlRequest(kControlId, 6, 1, "00 b1" + std::string(38, '0'))));
        // A null chain returns 0 and sends nothing, so the count stays at 2.
        QCOMPARE(NetworkHdSetIpaddr(nullptr, m_socket), 0);
        QCOMPARE(m_fake->requestCount(), size_t(2));
        // A failed reply stops at once (another command's reply: the connection is dropped too).
        m_fake->scriptFrame(FakeDecoder::reply(6, 2, 0));
        QCOMPARE(NetworkHdSetIpaddr(&first, m_socket), -1);
        QCOMPARE(m_fake->requestCount(), size_t(3));
        checkDroppedAndLoginAgain(kControlId);
    }

    // Requests go out for a, c and d: b has more 0 but is followed by other blocks and is not
    // sent, while d, the last block, goes out with more 0. Each request carries the more byte and
    // 26 raw bytes, and the port does not appear in it.
    void setIpaddrExtSendsMoreBlocksThenTheLastFinal()
    {
        HdIpDataExt d{}, c{}, b{}, a{};
        a.more = 1; a.raw[0] = 0xA0; a.port = 9881; a.next = &b;
        b.more = 0; b.raw[0] = 0xB0; b.next = &c;
        c.more = 2; c.raw[25] = 0xC0; c.next = &d;
        d.more = 0; d.raw[0] = 0xD0;
        QCOMPARE(NetworkHdSetIpaddrExt(&a, m_socket), 0);
        const auto r = m_fake->requests();
        QCOMPARE(r.size(), size_t(3));
        QCOMPARE(hexOf(r[0]), hexOf(controlRequest(kControlId, 9, 0, "01 a0" + std::string(50, '0'))));
        QCOMPARE(hexOf(r[1]), hexOf(controlRequest(kControlId, 9, 0, "02" + std::string(50, '0') + "c0")));
        QCOMPARE(hexOf(r[2]), hexOf(controlRequest(kControlId, 9, 0, "00 d0" + std::string(50, '0'))));
        // The first block gets a good reply and the second only a header-only frame, so the call
        // sends two requests and returns -1, taking the total to 5.
        m_fake->scriptFrame(FakeDecoder::reply(9, 0, 0, {}, kControlId));
        m_fake->scriptFrame(FakeDecoder::frame(kControlId, 0, 0, 9, 0));
        QCOMPARE(NetworkHdSetIpaddrExt(&a, m_socket), -1);
        QCOMPARE(m_fake->requestCount(), size_t(5));
    }
};

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestControl)
#include "tst_control.moc"
