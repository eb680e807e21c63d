// Queries: requests, multi-packet reassembly, record grammars, returned records and their release.
#include "helper_decodertest.h"

#include <QtTest>
#include <cstring>

namespace {
// Peer the fake decoder answers on; login at start and after each dropped connection uses it.
const char *const kQueryIp = "127.0.0.23";
// Every frame carries this id after the three-byte start; the recordSearch request hex shows it
// sent high byte first as 51 52 53 54.
const uint32_t kQueryId = 0x51525354;

// One query packet: operation, object, count, index, status byte 0, then the text.
Bytes packet(uint8_t op, uint8_t object, uint8_t count, uint8_t index, const std::string &text)
{
    // The body is one byte longer than the text: its first byte is the zero status byte, and no
    // terminating zero is added, so "cam1,17" becomes an 8-byte body.
    Bytes body(text.size() + 1, 0);
    std::copy(text.begin(), text.end(), body.begin() + 1);
    // The frame length counts 8 header bytes plus the body, so an empty text gives L = 9 and a
    // 12-byte frame.
    return FakeDecoder::frame(kQueryId, op, object, count, index, body);
}

// All frames as one byte stream cut at the given offsets into separate segments.
Answer segments(const std::vector<Bytes> &frames, std::vector<size_t> cuts, int pauseMs = 10)
{
    // The frames are joined first so that a cut can fall inside a header as easily as inside a
    // text.
    Bytes stream;
    for (const Bytes &f : frames)
        stream.insert(stream.end(), f.begin(), f.end());
    Answer a;
    a.pauseMs = pauseMs;
    size_t from = 0;
    // The end of the stream is appended as the last cut so the final segment runs to the end; cuts
    // is taken by value, so the caller's vector is untouched.
    cuts.push_back(stream.size());
    // Cuts must rise and stay within the stream; {5, 20, 30} gives four segments: 0-5, 5-20, 20-30
    // and 30 to the end.
    for (size_t cut : cuts) {
        a.chunks.emplace_back(stream.begin() + long(from), stream.begin() + long(cut));
        from = cut;
    }
    return a;
}

// Renders each node as its six fields joined by colons, records joined by commas; a null list
// renders as the empty string, which failing rows expect.
QString describeStates(const HdWindowStateNode *n)
{
    QStringList out;
    for (; n; n = n->next)
        out << QString("%1:%2:%3:%4:%5:%6").arg(n->window).arg(n->input).arg(n->stream).arg(n->resolution).arg(n->state).arg(n->sixth);
    return out.join(',');
}

// Renders each input as name=number, records joined by semicolons; a null list gives the empty
// string.
QString inputs(const HdSearchInputNode *n)
{
    QStringList out;
    for (; n; n = n->next)
        out << QString("%1=%2").arg(n->name).arg(n->number);
    return out.join(';');
}

// Renders id, name, type and the rights values as one digit string; a null name prints "(null)",
// so an empty name stays distinguishable.
QString users(const HdUserNode *n)
{
    QStringList out;
    for (; n; n = n->next) {
        QString r;
        for (uint32_t v : n->rights)
            r += QString::number(v);
        out << QString("%1,%2,%3,%4").arg(n->id).arg(n->name ? n->name : "(null)").arg(n->type).arg(r);
        // No expected row contains this marker, so any user returned with a password makes the
        // comparison fail.
        if (n->password)
            out << "password set";
    }
    return out.join(';');
}

} // namespace

// Every test function shares the one logged-in session and its socket, so each must leave the
// stream in step for the next.
class TestQuery : public QObject, private DecoderSession {
    Q_OBJECT

private slots:
    // Logs in once for the whole class; every later request travels on this connection.
    void initTestCase() { startAndLogin(kQueryIp, kQueryId); }

    void cleanupTestCase() { logout(); }

    // Runs before each test function and each data row, so scripted replies and recorded requests
    // never carry over.
    void init() { resetDecoder(); }

    // Each row must use every scripted reply, leave exactly one connection open, and leave no
    // stray bytes, which the successful video open afterwards shows.
    void cleanup()
    {
        QCOMPARE(m_fake->scriptLeft(), size_t(0));
        checkOpenConnections(1);
        // The stream is still in step for the next exchange.
        QCOMPARE(NetworkHdOpenVideo(1, m_socket), 0);
    }

    void windowsState_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("records");
        auto one = [](const Bytes &b) { return Answer{{b}, 0, false}; };
        // A frame with no body is L = 8: it is an empty list, not an error.
        QTest::newRow("empty answer L = 8") << oneReply(FakeDecoder::frame(kQueryId, 3, 4, 0, 0)) << 0 << "";
        // The second record has only five fields; the missing sixth is read as 0.
        QTest::newRow("six fields, then five") << oneReply(packet(3, 4, 0, 0, "1:2:3:1920*1080:1:5,4:5:6:720*576:2")) << 0
                                               << "1:2:3:1920*1080:1:5,4:5:6:720*576:2:0";
        // A ten-character resolution is dropped to 0*0 while nine characters are kept, so the
        // field holds at most nine.
        QTest::newRow("resolution of 10 characters") << oneReply(packet(3, 4, 0, 0, "7:8:9:1234567890:3")) << 0 << "7:8:9:0*0:3:0";
        QTest::newRow("resolution of 9 characters") << oneReply(packet(3, 4, 0, 0, "7:8:9:123456789:3")) << 0 << "7:8:9:123456789:3:0";
        // A separator at the end of the text adds no empty record.
        QTest::newRow("trailing separator") << oneReply(packet(3, 4, 0, 0, "1:1:1:a:0,")) << 0 << "1:1:1:a:0:0";
        // "12:3" fills window 12 and input 3; the fields never reached read as 0, or empty for the
        // resolution.
        QTest::newRow("record cut short") << oneReply(packet(3, 4, 0, 0, "12:3")) << 0 << "12:3:0::0:0";
        // Only the start byte and a zero length arrive: the call fails with -8 and returns no
        // list.
        QTest::newRow("L = 0") << oneReply(FakeDecoder::hex("82 00 00")) << -8 << "";
        // Count 2 with indices 1 and 2 announces two packets; the first is 25 bytes, so cut 5
        // splits its header, 20 its text and 30 the second header, and "1920*10" joins "80" across
        // packets.
        QTest::newRow("two packets across four segments")
            << segments({packet(3, 4, 2, 1, "1:2:3:1920*10"), packet(3, 4, 2, 2, "80:1:5,4:5:6:720*576:2")}, {5, 20, 30})
            << 0 << "1:2:3:1920*1080:1:5,4:5:6:720*576:2:0";
        // The first packet's text starts at byte 12, so cuts 14 and 15 fall inside "1:1:1:a";
        // records split across packets ("a"+"bc", "2:2:2"+":d:3") are joined whole.
        QTest::newRow("three packets, record cut twice")
            << segments({packet(3, 4, 3, 1, "1:1:1:a"), packet(3, 4, 3, 2, "bc:1:2,2:2:2"), packet(3, 4, 3, 3, ":d:3")}, {14, 15})
            << 0 << "1:1:1:abc:1:2,2:2:2:d:3:0";
        // Packets 1.8 s apart are still waited for and joined; each ends its record, so every
        // sixth field is 0.
        QTest::newRow("three packets 1.8 s apart")
            << Answer{{packet(3, 4, 3, 1, "1:2:3:1920*1080:1,"), packet(3, 4, 3, 2, "4:5:6:720*576:2,"), packet(3, 4, 3, 3, "7:8:9:a:3")},
                      1800, false}
            << 0 << "1:2:3:1920*1080:1:0,4:5:6:720*576:2:0,7:8:9:a:3:0";
        // 2100 characters with no separator exceed what the reader holds, so the call fails with
        // -8 rather than returning a part.
        QTest::newRow("text without separator beyond the working text")
            << Answer{{packet(3, 4, 2, 1, std::string(1500, '1')), packet(3, 4, 2, 2, std::string(600, '2'))}, 0, false}
            << -8 << "";
        // A first packet of 2100 characters fails the call with -8 even though the packets after
        // it are well formed.
        QTest::newRow("first of three packets beyond the working text")
            << Answer{{packet(3, 4, 3, 1, std::string(2100, '1')), packet(3, 4, 3, 2, "1:1:1:a:1,"), packet(3, 4, 3, 3, "2:2:2:b:2")},
                      0, false}
            << -8 << "";
    }

    void windowsState()
    {
        QFETCH(Answer, answer);
        QFETCH(int, err);
        QFETCH(QString, records);
        m_fake->script(answer);
        int32_t e = 99;
        HdWindowStateNode *list = NetworkHdGetWindowsState(&e, m_socket);
        // The request is a bare frame: operation 3, object 4, count and index 0, and no body.
        QCOMPARE(hexOf(m_fake->requests().at(0)), hexOf(FakeDecoder::frame(kQueryId, 3, 4, 0, 0)));
        QCOMPARE(e, err);
        QCOMPARE(describeStates(list), records);
        // On any error no list may be returned as well.
        if (err)
            QVERIFY(!list);
        // Called on null lists too, which freeFunctionsAcceptNull covers.
        NetworkHdFreeWindowsStateList(list);
    }

    // A reply of packets that cannot be read whole fails, and its connection is dropped so that no
    // later call takes one of its packets for an answer.
    void brokenReplyDropsTheConnection_data()
    {
        QTest::addColumn<bool>("userList"); // the reader asked: the user list, else windows state
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("err");
        // First of two announced packets, well formed; each row spoils only what follows it.
        const Bytes first = packet(3, 4, 2, 1, "1:1:1:a:1,");
        // A further packet of only a zero length fails the windows-state read with -11.
        QTest::newRow("further packet of 3 bytes") << false << Answer{{first, FakeDecoder::hex("82 00 00")}, 0, false} << -11;
        QTest::newRow("further packet never comes") << false << Answer{{first}, 0, true} << -11;
        // A 30001-byte body makes L = 30009, beyond what the reader takes, again -11.
        QTest::newRow("further packet too large")
            << false << Answer{{first, FakeDecoder::frame(kQueryId, 3, 4, 2, 2, Bytes(30001, '1'))}, 0, false} << -11;
        // Sent as one segment, so the extra packet waits when the announced ones are read.
        QTest::newRow("more packets than announced")
            << false << Answer{{concat({first, packet(3, 4, 2, 2, "2:2:2:b:2,"), packet(3, 4, 2, 3, "3:3:3:c:3")})}, 0, false} << -11;
        // The user list announces two packets the same way, with object 0.
        const Bytes firstUser = packet(3, 0, 2, 1, "1,a,0,1");
        // A 30002-byte body gives L = 30010, above the 30008 the user list accepts, so it fails
        // with -1 where windows state says -11.
        QTest::newRow("user list, further packet with L above 30008")
            << true << Answer{{firstUser, packet(3, 0, 2, 2, std::string(30001, 'x'))}, 0, false} << -1;
        // Operation 9 instead of 3 does not echo the request, giving -2.
        QTest::newRow("user list, further packet with a wrong echo")
            << true << Answer{{firstUser, packet(9, 0, 2, 2, "")}, 0, false} << -2;
        // A third packet after two announced ones is reported as -2 by the user list.
        QTest::newRow("user list, more packets than announced")
            << true << Answer{{concat({firstUser, packet(3, 0, 2, 2, ";2,b,0,1"), packet(3, 0, 2, 3, ";3,c,0,1")})}, 0, false} << -2;
    }

    void brokenReplyDropsTheConnection()
    {
        QFETCH(bool, userList);
        QFETCH(Answer, answer);
        QFETCH(int, err);
        m_fake->script(answer);
        int32_t e = 99;
        if (userList)
            QVERIFY(!NetworkHdGetUserInfoConfigFile(&e, m_socket));
        else
            QVERIFY(!NetworkHdGetWindowsState(&e, m_socket));
        QCOMPARE(e, err);
        // Each row must end with the old connection closed; a new login restores the session for
        // the next row.
        checkDroppedAndLoginAgain(kQueryId);
    }

    void windowsStateFollowsWindowChanges_data()
    {
        // Number of text characters the fake puts in each packet of its reply; 2000 fits the whole
        // list in one packet, 1 sends one character per packet.
        QTest::addColumn<int>("packetText");
        QTest::newRow("one packet") << 2000;
        QTest::newRow("packets of 7 characters") << 7;
        QTest::newRow("packets of 1 character") << 1;
    }

    void windowsStateFollowsWindowChanges()
    {
        QFETCH(int, packetText);
        // Three windows, each starting with input 0, stream 0, 1920*1080 and state 1.
        m_fake->setWindows(3, size_t(packetText));
        // Window 2 takes input 0x0107, which the state list then shows as 263, with stream 1.
        QCOMPARE(NetworkHdVideoChange(2, 0x0107, 1, m_socket), 0);
        // Window 4 does not exist among the three, so the change returns 1 and leaves the list as
        // it was.
        QCOMPARE(NetworkHdVideoChange(4, 1, 1, m_socket), 1); // no such window
        int32_t e = 99;
        HdWindowStateNode *list = NetworkHdGetWindowsState(&e, m_socket);
        QCOMPARE(e, 0);
        QCOMPARE(describeStates(list), QString("1:0:0:1920*1080:1:0,2:263:1:1920*1080:1:0,3:0:0:1920*1080:1:0"));
        NetworkHdFreeWindowsStateList(list);
        // With no windows the reply has no records: a null list and e 0, not an error.
        m_fake->setWindows(0);
        list = NetworkHdGetWindowsState(&e, m_socket);
        QCOMPARE(e, 0);
        QVERIFY(!list);
    }

    void searchInput_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("records");
        auto one = [](const Bytes &b) { return Answer{{b}, 0, false}; };
        // Twelve bytes are the header and the status byte with no text; here that fails with -8,
        // unlike the empty windows-state answer.
        QTest::newRow("12-byte reply") << oneReply(packet(3, 2, 0, 0, "")) << -8 << "";
        QTest::newRow("one record") << oneReply(packet(3, 2, 0, 0, "cam1,17")) << 0 << "cam1=17";
        // "ca" and "m2" arrive in different packets and are joined into the name cam2.
        QTest::newRow("record cut by the packet boundary")
            << Answer{{packet(3, 2, 2, 1, "cam1,1;ca"), packet(3, 2, 2, 2, "m2,2;cam3,3")}, 0, false} << 0
            << "cam1=1;cam2=2;cam3=3";
        // The name field holds 15 characters, so "abcdefghijklmnopqrs" is cut to its first 15.
        QTest::newRow("name longer than 15 characters") << oneReply(packet(3, 2, 0, 0, "abcdefghijklmnopqrs,5")) << 0
                                                        << "abcdefghijklmno=5";
        // 1000 characters make a 1012-byte reply, one past the 1011 allowed, so it fails with -8.
        QTest::newRow("reply larger than 1011 bytes") << oneReply(packet(3, 2, 0, 0, std::string(1000, 'x'))) << -8 << "";
    }

    void searchInput()
    {
        QFETCH(Answer, answer);
        QFETCH(int, err);
        QFETCH(QString, records);
        m_fake->script(answer);
        int32_t e = 99;
        HdSearchInputNode *list = NetworkHdSearchInput(&e, m_socket);
        QCOMPARE(hexOf(m_fake->requests().at(0)), hexOf(FakeDecoder::frame(kQueryId, 3, 2, 0, 0)));
        QCOMPARE(e, err);
        QCOMPARE(inputs(list), records);
        NetworkHdFreeSearchInputList(list);
    }

    void searchInputExt()
    {
        // Each extended record has four comma-separated fields: name, two numbers and a last value
        // kept in a single byte.
        m_fake->scriptFrame(packet(3, 1, 0, 0, "in1,1,2,300;in2,3,4,5"));
        int32_t e = 99;
        HdSearchInputExtNode *list = NetworkHdSearchInputExt(&e, 0x42, m_socket);
        // Unlike the plain search, the request carries the caller's byte argument, 0x42, as its
        // one-byte body.
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(FakeDecoder::frame(kQueryId, 3, 1, 0, 0, {0x42})));
        QCOMPARE(e, 0);
        QVERIFY(list && list->next && !list->next->next);
        QCOMPARE(QString(list->name), QString("in1"));
        QCOMPARE(list->numberA, 1u);
        QCOMPARE(list->numberB, 2u);
        QCOMPARE(int(list->small), 255); // 300 does not fit: the most the byte holds
        QCOMPARE(QString(list->next->name), QString("in2"));
        QCOMPARE(int(list->next->small), 5);
        NetworkHdFreeSearchInputListExt(list);

        // A body of only the status byte is an empty result: null with e 0.
        m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 3, 1, 0, 0, {0}));
        QVERIFY(!NetworkHdSearchInputExt(&e, 0, m_socket));
        QCOMPARE(e, 0);
        // A frame without even the status byte fails with -8.
        m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 3, 1, 0, 0));
        QVERIFY(!NetworkHdSearchInputExt(&e, 0, m_socket));
        QCOMPARE(e, -8);
        const size_t sent = m_fake->requestCount();
        // Socket 0 fails with -13 before anything is sent, as the unchanged request count shows.
        QVERIFY(!NetworkHdSearchInputExt(&e, 0, 0));
        QCOMPARE(e, -13);
        QCOMPARE(m_fake->requestCount(), sent);
    }

    // The decoder's texts are GB18030: an input name (15 bytes) or a record file name (63 bytes)
    // longer than its field keeps the characters that fit whole.
    void textsCutBetweenCharacters_data()
    {
        QTest::addColumn<bool>("record");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kept");
        // The 2-byte and the 4-byte character of the row names.
        const QByteArray bei("\xB1\xB1");
        const QByteArray smile("\x94\x39\xFC\x36");
        // Sixteen bytes of 2-byte characters: the 15-byte limit splits the eighth, so seven
        // characters, 14 bytes, are kept.
        QTest::newRow("input name, 2-byte across 15") << false << bei.repeated(8) << 14;
        // Characters end at bytes 2, 6, 10, 14 and 18; byte 15 lies inside the fourth 4-byte
        // character, so 14 bytes remain.
        QTest::newRow("input name, 4-byte across 15") << false << "ab" + smile.repeated(4) << 14;
        // With the leading "a" characters end at odd bytes, the eighth exactly at 15, so all 15
        // bytes are kept.
        QTest::newRow("input name, 2-byte ends at 15") << false << "a" + bei.repeated(8) << 15;
        // Eighty bytes of 2-byte characters end at even bytes, so the one straddling 63 is
        // dropped, leaving 62.
        QTest::newRow("record file, 2-byte across 63") << true << bei.repeated(40) << 62;
        // After "abc" the 4-byte characters end at 7, 11, up to 63, which the 63-byte field keeps
        // in full.
        QTest::newRow("record file, 4-byte across 63") << true << "abc" + smile.repeated(20) << 63;
        // Characters end at bytes 1, 5, through 61 and 65; the one straddling 63 is dropped,
        // leaving 61.
        QTest::newRow("record file, 4-byte three bytes in") << true << "a" + smile.repeated(20) << 61;
    }

    void textsCutBetweenCharacters()
    {
        QFETCH(bool, record);
        QFETCH(QByteArray, text);
        QFETCH(int, kept);
        int32_t e = 99;
        QByteArray got;
        if (record) {
            m_fake->scriptFrame(packet(3, 3, 0, 0, text.toStdString()));
            const TimeFields t{2024, 1, 2, 3, 4, 5};
            HdRecordNode *list = NetworkHdRecordSearch(&e, 0, 1, 1, 1, t.data(), t.data(), m_socket);
            QVERIFY(list);
            got = QByteArray(list->text);
            NetworkHdFreeRecordSearch(list);
        } else {
            // ",5" completes the record so the whole text is the name field.
            m_fake->scriptFrame(packet(3, 2, 0, 0, (text + ",5").toStdString()));
            HdSearchInputNode *list = NetworkHdSearchInput(&e, m_socket);
            QVERIFY(list);
            got = QByteArray(list->name);
            NetworkHdFreeSearchInputList(list);
        }
        QCOMPARE(e, 0);
        // The kept text must be an exact prefix of what was sent, never a part of a character.
        QCOMPARE(got, text.left(kept));
    }

    void recordSearch_data()
    {
        QTest::addColumn<TimeFields>("begin");
        QTest::addColumn<TimeFields>("end");
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("request");
        using T = TimeFields;
        const T good{2024, 1, 2, 3, 4, 5};
        // Traced: L = 0x19 is 25, then the id, operation 3 and object 3, count and index 0, bytes
        // 01 02 03 04 05 from the call's 0x0102, 0x0304 and 5, then begin and end as year minus
        // 2000, month, day, hour, minute, second: 2024 gives 0x18, 12-31 23:59:59 gives 0c 1f 17
        // 3b 3b.
        QTest::newRow("sent") << good << T{2024, 12, 31, 23, 59, 59} << 0
                              << "82 00 19 51 52 53 54 03 03 00 00 01 02 03 04 05 18 01 02 03 04 05 18 0c 1f 17 3b 3b";
        // a year is one byte from 2000 on: 1999 or 2256 would be sent as another year
        QTest::newRow("end year 1999") << good << T{1999, 1, 1, 0, 0, 0} << -24 << "";
        // 2256 minus 2000 is 256, one more than a byte holds.
        QTest::newRow("end year 2256") << good << T{2256, 1, 1, 0, 0, 0} << -24 << "";
        QTest::newRow("begin year 2256") << T{2256, 1, 1, 0, 0, 0} << good << -24 << "";
        // 2255 is the last year sent, as ff; the begin time goes before the end time.
        QTest::newRow("year 2255") << T{2255, 1, 1, 0, 0, 0} << good << 0
                                   << "82 00 19 51 52 53 54 03 03 00 00 01 02 03 04 05 ff 01 01 00 00 00 18 01 02 03 04 05";
        QTest::newRow("begin year 1999") << T{1999, 1, 1, 0, 0, 0} << good << -24 << "";
        // Each remaining row pushes one field one step out of its range: month 1 to 12, day 1 to
        // 31, hour 0 to 23, minute and second 0 to 59.
        QTest::newRow("begin month 0") << T{2024, 0, 1, 0, 0, 0} << good << -24 << "";
        QTest::newRow("end month 13") << good << T{2024, 13, 1, 0, 0, 0} << -24 << "";
        QTest::newRow("begin day 0") << T{2024, 1, 0, 0, 0, 0} << good << -24 << "";
        QTest::newRow("end day 32") << good << T{2024, 1, 32, 0, 0, 0} << -24 << "";
        QTest::newRow("end hour 24") << good << T{2024, 1, 1, 24, 0, 0} << -24 << "";
        QTest::newRow("begin minute 60") << T{2024, 1, 1, 0, 60, 0} << good << -24 << "";
        QTest::newRow("end second 60") << good << T{2024, 1, 1, 0, 0, 60} << -24 << "";
    }

    void recordSearch()
    {
        QFETCH(TimeFields, begin);
        QFETCH(TimeFields, end);
        QFETCH(int, err);
        QFETCH(QString, request);
        const std::string longText(100, 'r');
        // Only valid times get a scripted reply, since rejected ones must send nothing and cleanup
        // demands every reply be used.
        if (err == 0)
            m_fake->scriptFrame(packet(3, 3, 0, 0, "rec1," + longText));
        int32_t e = 99;
        HdRecordNode *list = NetworkHdRecordSearch(&e, 0, 0x0102, 0x0304, 5, begin.data(), end.data(), m_socket);
        QCOMPARE(e, err);
        if (err) {
            QVERIFY(!list);
            // The time check runs before any request is sent.
            QCOMPARE(m_fake->requestCount(), size_t(0));
            return;
        }
        QCOMPARE(hexOf(m_fake->lastRequest()), request);
        QVERIFY(list && list->next && !list->next->next);
        QCOMPARE(QString(list->text), QString("rec1"));
        QCOMPARE(QString(list->next->text), QString(63, 'r'));
        NetworkHdFreeRecordSearch(list);
    }

    void recordSearchEmptyAnswers()
    {
        // A valid time used as both begin and end.
        const uint32_t t[6] = {2024, 1, 1, 0, 0, 0};
        int32_t e = 99;
        // Both a frame with no body and one with only the status byte give no records and e 0
        // here.
        for (const Bytes &reply : {FakeDecoder::frame(kQueryId, 3, 3, 0, 0), FakeDecoder::frame(kQueryId, 3, 3, 0, 0, {0})}) {
            m_fake->scriptFrame(reply);
            QVERIFY(!NetworkHdRecordSearch(&e, 0, 1, 1, 1, t, t, m_socket));
            QCOMPARE(e, 0);
        }
        e = 99;
        // Unlike the extended input search, socket 0 gives null with e 0 here, and e is reset
        // first so the 0 is shown written.
        QVERIFY(!NetworkHdRecordSearch(&e, 0, 1, 1, 1, t, t, 0));
        QCOMPARE(e, 0);
    }

    void userList_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("records");
        auto one = [](const Bytes &b) { return Answer{{b}, 0, false}; };
        // A user record is id, name, type and rights, records separated by semicolons.
        QTest::newRow("two users") << oneReply(packet(3, 0, 1, 1, "1,alice,2,111000;2,bob,3,100000")) << 0
                                   << "1,alice,2,111000;2,bob,3,100000";
        // Rights are six digits filled from the right: "7" reads as 000007, and "1" and "10" in
        // later rows as 000001 and 000010.
        QTest::newRow("rights of 7") << oneReply(packet(3, 0, 1, 1, "3,carol,1,7")) << 0 << "3,carol,1,000007";
        // an empty record is no user: no phantom user of id 0 without a name
        QTest::newRow("trailing separator adds no user") << oneReply(packet(3, 0, 1, 1, "1,a,0,0;2,b,0,0;")) << 0
                                                         << "1,a,0,000000;2,b,0,000000";
        QTest::newRow("empty text: no users") << oneReply(packet(3, 0, 1, 1, "")) << 0 << "";
        // An empty record between users is skipped like a trailing one.
        QTest::newRow("empty record between users") << oneReply(packet(3, 0, 1, 1, "1,a,0,0;;2,b,0,0")) << 0
                                                    << "1,a,0,000000;2,b,0,000000";
        // A leading space is passed over, an empty name is kept as an empty text, not null, and a
        // type of "x" reads as 0.
        QTest::newRow("empty fields") << oneReply(packet(3, 0, 1, 1, " 12,,x,011")) << 0 << "12,,0,000011";
        // The second user's record "2,b" is completed by ",0,10" from the second packet.
        QTest::newRow("two packets") << Answer{{packet(3, 0, 2, 1, "1,a,0,1;2,b"), FakeDecoder::frame(kQueryId, 3, 0, 2, 2, FakeDecoder::text(",0,10"))}, 0, false}
                                     << 0 << "1,a,0,000001;2,b,0,000010";
        // A zero-length frame fails the user list with -1.
        QTest::newRow("L = 0") << oneReply(FakeDecoder::hex("82 00 00")) << -1 << "";
        // Object 1 in place of 0 belongs to another command's reply, so -2 is returned and the
        // connection dropped.
        QTest::newRow("wrong echo") << oneReply(packet(3, 1, 1, 1, "1,a,0,0")) << -2 << "";
        // 30000 characters give a 30001-byte body and L = 30009, one above the limit: -1.
        QTest::newRow("L above 30008") << oneReply(packet(3, 0, 1, 1, std::string(30000, 'x'))) << -1 << "";
        // 29999 characters make L = 30008 exactly, which is read; the 29992 separators form only
        // empty records and add no users.
        QTest::newRow("L of 30008 is taken") << oneReply(packet(3, 0, 1, 1, std::string(29992, ';') + "5,e,1,1")) << 0
                                             << "5,e,1,000001";
    }

    void userList()
    {
        QFETCH(Answer, answer);
        QFETCH(int, err);
        QFETCH(QString, records);
        m_fake->script(answer);
        int32_t e = 99;
        HdUserNode *list = NetworkHdGetUserInfoConfigFile(&e, m_socket);
        QCOMPARE(hexOf(m_fake->requests().at(0)), hexOf(FakeDecoder::frame(kQueryId, 3, 0, 0, 0)));
        QCOMPARE(e, err);
        QCOMPARE(users(list), records);
        NetworkHdFreeUserList(list);
        // For this row the connection was dropped, so a new login is needed before the next row.
        if (QByteArray(QTest::currentDataTag()) == "wrong echo") // another command's reply
            checkDroppedAndLoginAgain(kQueryId);
    }

    void version_data()
    {
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("text");
        // The version is returned as a text the caller frees with NetworkHdFree.
        QTest::newRow("text") << FakeDecoder::frame(kQueryId, 9, 0, 0, 0, FakeDecoder::text("HD-2.1.7")) << 0 << "HD-2.1.7";
        // A frame with no body gives an empty text, not null, and e 0.
        QTest::newRow("11-byte reply") << FakeDecoder::frame(kQueryId, 9, 0, 0, 0) << 0 << "";
        // A failed read returns null, shown as "(null)".
        QTest::newRow("L = 0") << FakeDecoder::hex("82 00 00") << -8 << "(null)";
        // A 90-byte body makes the reply 101 bytes, over the 100 allowed, so -8 and no text.
        QTest::newRow("larger than 100 bytes") << FakeDecoder::frame(kQueryId, 9, 0, 0, 0, Bytes(90, 'v')) << -8 << "(null)";
    }

    void version()
    {
        QFETCH(Bytes, answer);
        QFETCH(int, err);
        QFETCH(QString, text);
        m_fake->scriptFrame(answer);
        int32_t e = 99;
        char *v = NetworkHdGetVersion(&e, int32_t(m_socket));
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(FakeDecoder::frame(kQueryId, 9, 0, 0, 0)));
        QCOMPARE(e, err);
        QCOMPARE(QString(v ? v : "(null)"), text);
        NetworkHdFree(v);
    }

    void versionAndDeviceInfoWithoutSocket()
    {
        int32_t e = 99;
        // Sockets 0 and -4 return null with e 0, and no request reaches the fake.
        QVERIFY(!NetworkHdGetVersion(&e, 0));
        QCOMPARE(e, 0);
        e = 99;
        QVERIFY(!NetworkHdGetDeviceInfo(&e, -4));
        QCOMPARE(e, 0);
        QCOMPARE(m_fake->requestCount(), size_t(0));
    }

    void deviceInfo()
    {
        // The reply body is the status byte, 16 raw bytes A0 to AF, then the flags byte 0x0B.
        Bytes data{0x07};
        for (uint8_t i = 0; i < 16; ++i)
            data.push_back(uint8_t(0xA0 + i));
        data.push_back(0x0B);
        m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 9, 1, 0, 0, data));
        int32_t e = 99;
        HdDeviceInfo *info = NetworkHdGetDeviceInfo(&e, int32_t(m_socket));
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(FakeDecoder::frame(kQueryId, 9, 1, 0, 0)));
        QCOMPARE(e, 0);
        QVERIFY(info);
        QCOMPARE(int(info->status), 7);
        QCOMPARE(int(info->flags), 0x0B);
        // The expected 0x05 is 0x0B shifted right by one.
        QCOMPARE(int(info->flagsShifted), 0x05);
        QCOMPARE(int(info->raw[0]), 0xA0);
        QCOMPARE(int(info->raw[15]), 0xAF);
        NetworkHdFreeDeviceInfo(info);

        // A shorter reply reads the missing bytes as 0.
        m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 9, 1, 0, 0, {3, 0xA0}));
        info = NetworkHdGetDeviceInfo(&e, int32_t(m_socket));
        QVERIFY(info);
        QCOMPARE(int(info->status), 3);
        QCOMPARE(int(info->raw[0]), 0xA0);
        QCOMPARE(int(info->raw[1]), 0);
        QCOMPARE(int(info->flags), 0);
        NetworkHdFreeDeviceInfo(info);

        // A zero-length frame fails with -8 and no structure.
        m_fake->scriptFrame(FakeDecoder::hex("82 00 00"));
        QVERIFY(!NetworkHdGetDeviceInfo(&e, int32_t(m_socket)));
        QCOMPARE(e, -8);
    }

    void audioConfig_data()
    {
        QTest::addColumn<Bytes>("answer");
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("entries");
        // Two 8-byte entries: four raw bytes kept as they are, then four bytes the reader turns
        // into two volumes and two switches.
        const Bytes two = FakeDecoder::hex("01020304 28 ff 00 05   0a0b0c0d 2f 26 01 00");
        // Entries are read as whole 8-byte groups of the body: 16 bytes give two, 15 one, 7 or a
        // 1-byte body none.
        QTest::newRow("L = 24: two entries") << FakeDecoder::frame(kQueryId, 0, 0, 8, 16, two) << 0
                                             << "1:01020304:0:27:0:1,2:0a0b0c0d:1:38:1:0";
        QTest::newRow("L = 9: none") << FakeDecoder::reply(8, 16, 0) << 0 << "";
        QTest::newRow("L = 15: none") << FakeDecoder::frame(kQueryId, 0, 0, 8, 16, Bytes(7, 1)) << 0 << "";
        QTest::newRow("L = 23: one") << FakeDecoder::frame(kQueryId, 0, 0, 8, 16, Bytes(15, 0)) << 0 << "1:00000000:0:0:0:0";
        // A frame with no body fails with -1.
        QTest::newRow("11-byte reply") << FakeDecoder::frame(kQueryId, 0, 0, 8, 16) << -1 << "";
        // Index 17 in place of the requested 16 is another command's reply: -3, and the connection
        // is dropped.
        QTest::newRow("wrong echo") << FakeDecoder::frame(kQueryId, 0, 0, 8, 17, two) << -3 << "";
    }

    void audioConfig()
    {
        QFETCH(Bytes, answer);
        QFETCH(int, err);
        QFETCH(QString, entries);
        m_fake->scriptFrame(answer);
        int32_t e = 99;
        HdAudioNode *block = NetworkHdGetAudioConfig(&e, m_socket);
        // The request is a control request with group 8, code 16 and no argument bytes.
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(kQueryId, 8, 16, "")));
        QCOMPARE(e, err);
        QStringList out;
        for (const HdAudioNode *n = block; n; n = n->next)
            out << QString("%1:%2:%3:%4:%5:%6").arg(n->index).arg(hexOf(Bytes(n->raw, n->raw + 4)).remove(' '))
                       .arg(n->volumeA).arg(n->volumeB).arg(n->switchA).arg(n->switchB);
        QCOMPARE(out.join(','), entries);
        NetworkHdFreeAudioConfig(block);
        if (QByteArray(QTest::currentDataTag()) == "wrong echo") // another command's reply
            checkDroppedAndLoginAgain(kQueryId);
    }

    void ipaddrAsksAgainWhileMoreFollow()
    {
        // Block layout: a more-follows byte, 20 address bytes, then entries of 8 bytes each, the
        // last one possibly short.
        Bytes first{1};
        for (uint8_t i = 0; i < 20; ++i)
            first.push_back(uint8_t(0x10 + i));
        // The 2-byte second entry is padded with zeros to 8 bytes in its node.
        const Bytes entry1{1, 2, 3, 4, 5, 6, 7, 8}, entry2{9, 9};
        first.insert(first.end(), entry1.begin(), entry1.end());
        first.insert(first.end(), entry2.begin(), entry2.end());
        // The second block says nothing more follows and carries no entries.
        Bytes second{0};
        second.insert(second.end(), 20, 0x33);
        m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 0, 0, 6, 2, first));
        m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 0, 0, 6, 2, second));
        int32_t e = 99;
        HdIpData *list = NetworkHdGetIpaddr(&e, m_socket);
        const auto r = m_fake->requests();
        QCOMPARE(r.size(), size_t(2));
        // The first request asks with argument 00 and the follow-up with 01, sent only because the
        // first block said more follows.
        QCOMPARE(hexOf(r[0]), hexOf(controlRequest(kQueryId, 6, 2, "00")));
        QCOMPARE(hexOf(r[1]), hexOf(controlRequest(kQueryId, 6, 2, "01")));
        QCOMPARE(e, 0); // success is told, whatever the caller's variable held
        QVERIFY(list && list->next && !list->next->next);
        QCOMPARE(list->more, 1u);
        QCOMPARE(int(list->address[0]), 0x10);
        // The address bytes are copied in order: 0x10 plus 19 is 0x23.
        QCOMPARE(int(list->address[19]), 0x23);
        QVERIFY(list->entries && list->entries->next && !list->entries->next->next);
        QCOMPARE(hexOf(Bytes(list->entries->raw, list->entries->raw + 8)), QString("01 02 03 04 05 06 07 08"));
        QCOMPARE(hexOf(Bytes(list->entries->next->raw, list->entries->next->raw + 8)), QString("09 09 00 00 00 00 00 00"));
        QVERIFY(!list->next->entries);
        NetworkHdFreeIpData(list);

        // A short second reply frees what was built.
        m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 0, 0, 6, 2, first));
        // A 12-byte body is too short for a block, so the call fails with -1 and frees the first
        // block it had built.
        m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 0, 0, 6, 2, Bytes(12, 0)));
        QVERIFY(!NetworkHdGetIpaddr(&e, m_socket));
        QCOMPARE(e, -1);
    }

    void ipaddrBlocksBounded_data()
    {
        QTest::addColumn<bool>("ext");
        QTest::newRow("network settings") << false;
        QTest::newRow("extended network settings") << true;
    }

    // A decoder that keeps saying more blocks follow: the call stops after 32 blocks, frees
    // them and fails with -2, and asks no further.
    void ipaddrBlocksBounded()
    {
        QFETCH(bool, ext);
        // Group 6 code 2 for the network settings, group 9 code 1 for the extended ones.
        const uint8_t group = ext ? 9 : 6, code = ext ? 1 : 2;
        // Every block says more follows, with 40 further bytes.
        Bytes more{1};
        more.insert(more.end(), 40, 0x44);
        for (int i = 0; i < 32; ++i)
            m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 0, 0, group, code, more));
        int32_t e = 99;
        const void *list = ext ? static_cast<const void *>(NetworkHdGetIpaddrExt(&e, m_socket))
                               : static_cast<const void *>(NetworkHdGetIpaddr(&e, m_socket));
        QVERIFY(!list);
        QCOMPARE(e, -2);
        // Exactly 32 requests are sent, so every scripted reply is used and the last one still
        // asks with 01.
        QCOMPARE(m_fake->requestCount(), size_t(32));
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(kQueryId, group, code, "01")));
    }

    void ipaddrExt()
    {
        // The extended block: more-follows 0, 26 bytes 0x40 to 0x59, then one 8-byte entry of 7s.
        Bytes data{0};
        for (uint8_t i = 0; i < 26; ++i)
            data.push_back(uint8_t(0x40 + i));
        data.insert(data.end(), {7, 7, 7, 7, 7, 7, 7, 7});
        m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 0, 0, 9, 1, data));
        int32_t e = 99;
        HdIpDataExt *list = NetworkHdGetIpaddrExt(&e, m_socket);
        // The first request asks with argument 00, as the plain network settings do.
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(kQueryId, 9, 1, "00")));
        QCOMPARE(e, 0);
        QVERIFY(list && !list->next);
        QCOMPARE(list->port, 9881u);
        QCOMPARE(int(list->raw[25]), 0x59);
        QVERIFY(list->entries && !list->entries->next);
        QCOMPARE(int(list->entries->raw[7]), 7);
        NetworkHdFreeIpDataExt(list);
    }

    void videoOutput()
    {
        // The eight body bytes are copied as the output settings.
        m_fake->scriptFrame(FakeDecoder::frame(kQueryId, 0, 0, 6, 0x19, {0, 1, 2, 3, 4, 5, 6, 7}));
        int32_t e = 99;
        HdVideoOutput *out = NetworkHdGetVideoOutput(&e, m_socket);
        QCOMPARE(hexOf(m_fake->lastRequest()), hexOf(controlRequest(kQueryId, 6, 0x19, "")));
        QVERIFY(out);
        QCOMPARE(e, 0);
        QCOMPARE(hexOf(Bytes(out->raw, out->raw + 8)), QString("00 01 02 03 04 05 06 07"));
        NetworkHdFreeVideoOutput(out);
        // A reply with a 1-byte body is too short: null and -1.
        m_fake->scriptFrame(FakeDecoder::reply(6, 0x19, 0));
        QVERIFY(!NetworkHdGetVideoOutput(&e, m_socket));
        QCOMPARE(e, -1);
    }

    // Every free function accepts null, and each allocator returns memory that NetworkHdFree
    // releases.
    void freeFunctionsAcceptNull()
    {
        NetworkHdFreeWindowsStateList(nullptr);
        NetworkHdFreeSearchInputList(nullptr);
        NetworkHdFreeSearchInputListExt(nullptr);
        NetworkHdFreeRecordSearch(nullptr);
        NetworkHdFreeUserList(nullptr);
        NetworkHdFreeDeviceInfo(nullptr);
        NetworkHdFreeAudioConfig(nullptr);
        NetworkHdFreeVideoOutput(nullptr);
        NetworkHdFreeDecodability(nullptr);
        NetworkHdFreeIpData(nullptr);
        NetworkHdFreeIpDataExt(nullptr);
        NetworkHdFree(nullptr);
        void *blocks[] = {NetworkHdMalloc(7), NetworkHdMallocCanvas(), NetworkHdMallocWinList(), NetworkHdMallocInputTurningList()};
        for (void *b : blocks) {
            QVERIFY(b);
            NetworkHdFree(b);
        }
    }
};


// Creates a QCoreApplication without a GUI and runs the test functions of TestQuery.
QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
