// Input, input group and local input files: byte-exact JSON, value forms, round trips through a
// decoder that keeps files, first-fit ids of a new input, failures.
#include "helper_decodertest.h"

#include <QtTest>
#include <cstring>

namespace {
// Loopback address this file's fake decoder listens on.
const char *const kInputFilesIp = "127.0.0.35";
const uint32_t kInputFilesId = 0x81828384;
// Allocated by the library so NetworkHdFreeInputList can release it; memset nulls every pointer,
// num copies id, and name and location are strdup'd for the list to own.
HdInputListNode *input(int32_t id, int32_t gn, const char *name = "cam", const char *location = "10.0.0.5",
                       int32_t port = 0)
{
    HdInputListNode *n = NetworkHdMallocInputList();
    std::memset(n, 0, sizeof *n);
    n->id = id;
    n->num = id;
    n->gn = gn;
    n->name = strdup(name);
    n->location = strdup(location);
    n->port = port;
    return n;
}

// Links the nodes in the given order through a pointer to the previous link; an empty list gives
// null.
HdInputListNode *chain(std::initializer_list<HdInputListNode *> nodes)
{
    HdInputListNode *head = nullptr, **link = &head;
    for (HdInputListNode *n : nodes) {
        *link = n;
        link = &n->next;
    }
    return head;
}

// Shows null as "(null)" so a null field is not mistaken for empty text.
QString text(const char *s)
{
    return s ? QString(s) : QString("(null)");
}

// One line per node in field order: id/num, name, typeName, g group, location, gn, p port, s
// stream, userName, password, remark, t time, fond, fondColor, f fondSize, sh show, grName, ad.
QString describeInputs(const HdInputListNode *n)
{
    QStringList out;
    for (; n; n = n->next)
        out << QString("%1/%2 %3 %4 g%5 %6 gn%7 p%8 s%9 %10 %11 %12 t%13 %14 %15 f%16 sh%17 %18 ad%19")
                   .arg(n->id).arg(n->num).arg(text(n->name), text(n->typeName)).arg(n->group).arg(text(n->location))
                   .arg(n->gn).arg(n->port).arg(n->stream).arg(text(n->userName), text(n->password), text(n->remark))
                   .arg(n->time).arg(text(n->fond), text(n->fondColor)).arg(n->fondSize).arg(n->show)
                   .arg(text(n->grName)).arg(n->ad);
    return out.join('\n');
}

// The file body: "@454/", a JSON array and a trailing NUL that the file's size includes.
std::string payload(const std::string &objects)
{
    return "@454/[" + objects + "]" + std::string(1, '\0');
}

} // namespace

class TestInputFiles : public QObject, private DecoderSession {
    Q_OBJECT

private slots:
    void initTestCase() { startAndLogin(kInputFilesIp, kInputFilesId); }

    void cleanupTestCase() { logout(); }

    // Keeps the three files these tests use: 3 inputs, 4 local inputs, 6 groups.
    void init() { resetDecoder({3, 4, 6}); }

    void cleanup() { checkScriptTaken(false); }

    // A gn of 0 and a null grName are written as null; null texts as ""; group, port and fondSize
    // as quoted texts.
    void inputFileBytesAndRoundTrip()
    {
        HdInputListNode *full = input(7, 3, "gate", "rtsp://10.1.1.1/a", 554);
        full->typeName = strdup("ipc");
        full->group = 12;
        full->stream = 1;
        full->userName = strdup("u");
        full->password = strdup("p");
        full->remark = strdup("dev42;east");
        full->time = 9;
        full->fond = strdup("f");
        full->fondColor = strdup("#fff");
        full->fondSize = 16;
        full->show = 1;
        full->grName = strdup("north");
        full->ad = 2;
        // The file keeps the list's order, input 1 before input 7.
        HdInputListNode *list = chain({input(1, 0), full});
        QCOMPARE(NetworkHdInputConfigFile(list, m_socket), 0);
        const std::string expected = payload(
            "{\"id\":1,\"num\":1,\"name\":\"cam\",\"typeName\":\"\",\"group\":\"0\",\"location\":\"10.0.0.5\",\"gn\":null,"
            "\"port\":\"0\",\"stream\":0,\"userName\":\"\",\"password\":\"\",\"remark\":\"\",\"time\":0,\"fond\":\"\","
            "\"fondColor\":\"\",\"fondSize\":\"\",\"show\":0,\"grName\":null,\"ad\":0},"
            "{\"id\":7,\"num\":7,\"name\":\"gate\",\"typeName\":\"ipc\",\"group\":\"12\",\"location\":\"rtsp://10.1.1.1/a\","
            "\"gn\":3,\"port\":\"554\",\"stream\":1,\"userName\":\"u\",\"password\":\"p\",\"remark\":\"dev42;east\","
            "\"time\":9,\"fond\":\"f\",\"fondColor\":\"#fff\",\"fondSize\":\"16\",\"show\":1,\"grName\":\"north\",\"ad\":2}");
        QCOMPARE(QString::fromStdString(m_fake->fileText(3)), QString::fromStdString(expected));
        QCOMPARE(m_fake->file(3).size(), expected.size()); // the NUL is counted
        int32_t err = 1;
        HdInputListNode *back = NetworkHdGetInputConfigFile(&err, m_socket);
        QCOMPARE(err, 0);
        // Empty texts read back as null and the null gn as 0, so input 1 differs from what was
        // written only in these forms.
        QCOMPARE(describeInputs(back), QString("1/1 cam (null) g0 10.0.0.5 gn0 p0 s0 (null) (null) (null) t0 (null) (null) f0 sh0 (null) ad0\n"
                                         "7/7 gate ipc g12 rtsp://10.1.1.1/a gn3 p554 s1 u p dev42;east t9 f #fff f16 sh1 north ad2"));
        NetworkHdFreeInputList(back);
        NetworkHdFreeInputList(list);
    }

    // How values written by another writer read back.
    void inputValueForms_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("read");
        // A value in the other form reads as itself: read as 0, a rewrite of the whole file
        // (adding an input) would put 0 in its place.
        QTest::newRow("port as a number") << "{\"id\":2,\"port\":554,\"group\":3,\"fondSize\":12}" << "2/0 (null) (null) g3 (null) gn0 p554 s0 (null) (null) (null) t0 (null) (null) f12 sh0 (null) ad0";
        // Leading blanks are skipped and leading digits taken: " 7" gives 7, "-3" gives -3, "12px"
        // gives 12.
        QTest::newRow("texts with blanks and signs") << "{\"group\":\" 7\",\"port\":\"-3\",\"fondSize\":\"12px\"}" << "0/0 (null) (null) g7 (null) gn0 p-3 s0 (null) (null) (null) t0 (null) (null) f12 sh0 (null) ad0";
        // Numeric texts read as numbers, a null stream as 0 and "x" as 0.
        QTest::newRow("numbers as texts") << "{\"id\":\"5\",\"gn\":\"2\",\"stream\":null,\"num\":\"x\"}" << "5/0 (null) (null) g0 (null) gn2 p0 s0 (null) (null) (null) t0 (null) (null) f0 sh0 (null) ad0";
        QTest::newRow("keys in any case") << "{\"ID\":4,\"Name\":\"x\",\"GRNAME\":\"g\"}" << "4/0 x (null) g0 (null) gn0 p0 s0 (null) (null) (null) t0 (null) (null) f0 sh0 g ad0";
        // A number where the location text belongs reads as null, unlike the numeric fields, which
        // accept texts.
        QTest::newRow("empty texts read null") << "{\"name\":\"\",\"remark\":\"\",\"location\":5}" << "0/0 (null) (null) g0 (null) gn0 p0 s0 (null) (null) (null) t0 (null) (null) f0 sh0 (null) ad0";
    }

    void inputValueForms()
    {
        QFETCH(QString, object);
        QFETCH(QString, read);
        m_fake->setFile(3, payload(object.toStdString()));
        int32_t err = 1;
        HdInputListNode *list = NetworkHdGetInputConfigFile(&err, m_socket);
        QCOMPARE(err, 0);
        QCOMPARE(describeInputs(list), read);
        NetworkHdFreeInputList(list);
    }

    // No file and an empty array both give null with err 0; only a malformed body sets an error.
    void emptyForms()
    {
        int32_t err = 1;
        QVERIFY(!NetworkHdGetInputConfigFile(&err, m_socket));
        QCOMPARE(err, 0);
        m_fake->setFile(3, std::string("@454/[]"));
        err = 1;
        QVERIFY(!NetworkHdGetInputConfigFile(&err, m_socket));
        QCOMPARE(err, 0);
        m_fake->setFile(3, std::string("@454/{nope"));
        // err is still 0 here, so -30 can only come from this call.
        QVERIFY(!NetworkHdGetInputConfigFile(&err, m_socket));
        QCOMPARE(err, -30);
        // Writing a null list deletes the file.
        QCOMPARE(NetworkHdInputConfigFile(nullptr, m_socket), 0); // deletes
        QVERIFY(!m_fake->hasFile(3));
    }

    // First fit: the lowest id at which gn consecutive ids are free (one when gn is 0).
    void firstFitIds_data()
    {
        QTest::addColumn<QList<int>>("ids");  // id, gn pairs on the decoder
        QTest::addColumn<int>("gn");
        QTest::addColumn<int>("id");
        QTest::newRow("empty file") << QList<int>{} << 0 << 1;
        // Ids 1, 2, 4 leave 3 free.
        QTest::newRow("1, 2, 4 gives 3") << QList<int>{1, 0, 2, 0, 4, 0} << 0 << 3;
        QTest::newRow("two ids need 5") << QList<int>{1, 0, 2, 0, 4, 0} << 2 << 5;
        // Id 1 with count 4 holds ids 1 to 4.
        QTest::newRow("a group of four takes 1 to 4") << QList<int>{1, 4} << 0 << 5;
        QTest::newRow("a gap of two fits two") << QList<int>{1, 0, 4, 0} << 2 << 2;
        // Ids 20000 and -3 lie outside the table and hold nothing, so only 1 is taken.
        QTest::newRow("ids beyond the table are skipped") << QList<int>{1, 0, 20000, 5, -3, 2} << 0 << 2;
        // Id 9990 with count 100 runs past the table, and 1 stays free.
        QTest::newRow("a range running past the table") << QList<int>{9990, 100} << 0 << 1;
        // A count below zero counts as one, as 0 does: the input's own id stays taken.
        QTest::newRow("a negative count takes its id") << QList<int>{1, -2} << 0 << 2;
        // Id 2 with count -1 holds only 2, so 1, 2 and 4 are taken.
        QTest::newRow("ids before a negative count") << QList<int>{1, 0, 2, -1, 4, 0} << 0 << 3;
    }

    void firstFitIds()
    {
        QFETCH(QList<int>, ids);
        QFETCH(int, gn);
        QFETCH(int, id);
        HdInputListNode *list = nullptr;
        // Prepending reverses the pairs; the first-fit id does not depend on order.
        for (int i = 0; i + 1 < ids.size(); i += 2) {
            HdInputListNode *n = input(ids[i], ids[i + 1], qPrintable(QString("n%1").arg(i)));
            n->next = list;
            list = n;
        }
        // An empty list is not written, since writing null deletes the file.
        if (list)
            QCOMPARE(NetworkHdInputConfigFile(list, m_socket), 0);
        NetworkHdFreeInputList(list);
        m_fake->clearRequests();
        HdInputListNode *mine = nullptr;
        HdInputListNode *add = input(0, gn, "new", "rtsp://new");
        // mine starts empty; afterwards it ends with the new input, and the file read back matches
        // it line for line.
        QCOMPARE(NetworkHdAddInputList(&mine, add, m_socket), id);
        QVERIFY(mine);
        HdInputListNode *last = mine;
        while (last->next)
            last = last->next;
        QCOMPARE(last->id, id);
        QCOMPARE(last->num, id);
        QCOMPARE(QString(last->name), QString("new"));
        // The new node keeps no font text and font size 0.
        QVERIFY(!last->fond && last->fondSize == 0);
        // the file written holds the caller's list
        int32_t err = 1;
        HdInputListNode *back = NetworkHdGetInputConfigFile(&err, m_socket);
        QCOMPARE(describeInputs(back), describeInputs(mine));
        NetworkHdFreeInputList(back);
        NetworkHdFreeInputList(mine);
        // add is freed by the test as well, so the caller keeps the node it passed.
        NetworkHdFreeInputList(add);
    }

    void addingToTheCallersList()
    {
        HdInputListNode *list = chain({input(1, 0, "a", "x", 1), input(2, 0, "b", "y", 2)});
        // Identical to input 2 in name, location and port, with id 0: it is matched to input 2,
        // and its id 2 comes back.
        HdInputListNode *same = input(0, 0, "b", "y", 2);
        QCOMPARE(NetworkHdAddInputList(&list, same, m_socket), 2);
        QCOMPARE(m_fake->requestCount(), size_t(0)); // nothing written for an input already listed
        // A status of the decoder is never read as an id (3 here, 2 below), and the input that
        // was not written stays out of the caller's list.
        const QString before = describeInputs(list);
        HdInputListNode *other = input(0, 0, "b", "y", 3);
        m_fake->scriptFrame(FakeDecoder::frame(kInputFilesId, 1, 3, 1, 1, Bytes{1}));
        // Failures read as -1000 minus the scripted status: 1 gives -1001, 2 gives -1002.
        QCOMPARE(NetworkHdAddInputList(&list, other, m_socket), -1001); // the last status is 1
        QCOMPARE(describeInputs(list), before);
        m_fake->scriptFrame(FakeDecoder::frame(kInputFilesId, 1, 3, 1, 1, Bytes{2}));
        HdInputListNode *third = input(0, 0, "c", "z");
        QCOMPARE(NetworkHdAddInputList(&list, third, m_socket), -1002);
        // The failed input stays out: the list still holds two nodes.
        QVERIFY(!list->next->next);
        // The same node, retried with the default reply, is written and gets the first free id, 3.
        QCOMPARE(NetworkHdAddInputList(&list, third, m_socket), 3); // written: the id, in the list
        QCOMPARE(list->next->next->id, 3);
        // A null input gives -13, a null list pointer -14.
        QCOMPARE(NetworkHdAddInputList(&list, nullptr, m_socket), -13);
        QCOMPARE(NetworkHdAddInputList(nullptr, same, m_socket), -14);
        HdInputListNode *empty = nullptr;
        // With an empty caller list the decoder's file is read first; a truncated reply there
        // gives -12 and leaves the list empty.
        m_fake->scriptFrame(FakeDecoder::hex("82 00 00"));
        QCOMPARE(NetworkHdAddInputList(&empty, same, m_socket), -12);
        QVERIFY(!empty);
        NetworkHdFreeInputList(list);
        NetworkHdFreeInputList(same);
        NetworkHdFreeInputList(other);
        NetworkHdFreeInputList(third);
    }

    void groupFile()
    {
        // calloc leaves every field zero or null, so missing texts are written as "".
        auto *g = static_cast<HdInputGroupNode *>(calloc(1, sizeof(HdInputGroupNode)));
        g->id = 3;
        g->name = strdup("yard");
        auto *h = static_cast<HdInputGroupNode *>(calloc(1, sizeof(HdInputGroupNode)));
        h->id = 4;
        h->remark = strdup("r");
        g->next = h;
        QCOMPARE(NetworkHdInputGroupConfigFile(g, m_socket), 0);
        QCOMPARE(QString::fromStdString(m_fake->fileText(6)),
                 QString::fromStdString(payload("{\"id\":3,\"name\":\"yard\",\"remark\":\"\"},{\"id\":4,\"name\":\"\",\"remark\":\"r\"}")));
        int32_t err = 1;
        HdInputGroupNode *back = NetworkHdGetInputGroupConfigFile(&err, m_socket);
        QCOMPARE(err, 0);
        QVERIFY(back && back->next && !back->next->next);
        QCOMPARE(QString(back->name), QString("yard"));
        // Empty texts read back as null, as in the input file.
        QVERIFY(!back->remark && !back->next->name);
        QCOMPARE(back->next->id, 4);
        NetworkHdFreeInputGroupList(back);
        m_fake->scriptFrame(FakeDecoder::frame(kInputFilesId, 1, 6, 1, 1, Bytes{1}));
        QCOMPARE(NetworkHdInputGroupConfigFile(g, m_socket), 0); // status 1 goes on, 0 after the last
        NetworkHdFreeInputGroupList(g);
    }

    // The files differ in their codes.
    void failureCodes_data()
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("read");
        // Answer holds the frames to send, a number and the close flag that loginAgainIfEnded
        // receives.
        const Answer shortReply{{FakeDecoder::hex("82 00 00")}, 0, false};
        // The three files answer a truncated reply with different codes: -5 for input and local,
        // -2 for group.
        QTest::newRow("input, short") << 3 << shortReply << -5;
        QTest::newRow("group, short") << 6 << shortReply << -2;
        QTest::newRow("local, short") << 4 << shortReply << -5;
        QTest::newRow("input, wrong type") << 3 << Answer{{FakeDecoder::frame(kInputFilesId, 2, 7, 1, 1, FakeDecoder::text("@454/[]"))}, 0, false} << -4;
        QTest::newRow("group, wrong type") << 6 << Answer{{FakeDecoder::frame(kInputFilesId, 2, 7, 1, 1, FakeDecoder::text("@454/[]"))}, 0, false} << -1;
        // A type-3 reply to a group read is refused with -1 before its body is looked at.
        QTest::newRow("group, wrong type before the empty test") << 6 << Answer{{FakeDecoder::frame(kInputFilesId, 2, 3, 1, 1, Bytes{0})}, 0, false} << -1;
        // A two-packet reply whose second packet is truncated fails with -5.
        QTest::newRow("local, later packet short") << 4 << Answer{{FakeDecoder::frame(kInputFilesId, 2, 4, 2, 1, FakeDecoder::text("@454/[")), FakeDecoder::hex("82 00 01 00")}, 0, false} << -5;
        // A packet count of 0 is refused like a wrong type, -4.
        QTest::newRow("packet count 0") << 3 << Answer{{FakeDecoder::frame(kInputFilesId, 2, 3, 0, 1, FakeDecoder::text("@454/[]"))}, 0, false} << -4;
    }

    // Calls the reader of the scripted file, checks its code and logs in again if the answer
    // closed the connection.
    void failureCodes()
    {
        QFETCH(int, file);
        QFETCH(Answer, answer);
        QFETCH(int, read);
        m_fake->script(answer);
        int32_t err = 1;
        if (file == 3)
            QVERIFY(!NetworkHdGetInputConfigFile(&err, m_socket));
        else if (file == 6)
            QVERIFY(!NetworkHdGetInputGroupConfigFile(&err, m_socket));
        else
            QVERIFY(!NetworkHdGetLocalInputConfigFile(&err, m_socket));
        QCOMPARE(err, read);
        loginAgainIfEnded(kInputFilesIp, answer.close);
    }

    void writeAndDeleteCodes()
    {
        // A reply for another file type is another command's: the connection is dropped too.
        HdInputListNode *list = input(1, 0);
        m_fake->scriptFrame(FakeDecoder::frame(kInputFilesId, 1, 7, 1, 1, Bytes{0}));
        QCOMPARE(NetworkHdInputConfigFile(list, m_socket), -4);
        checkDroppedAndLoginAgain(kInputFilesId);
        // A reply of the right type with an empty body gives -2.
        m_fake->scriptFrame(FakeDecoder::frame(kInputFilesId, 1, 3, 1, 1, Bytes{}));
        QCOMPARE(NetworkHdInputConfigFile(list, m_socket), -2);
        m_fake->scriptFrame(FakeDecoder::frame(kInputFilesId, 1, 7, 1, 1, Bytes{0}));
        // The delete functions differ too: group delete gives -1 and input delete -4 for a reply
        // of another type.
        QCOMPARE(NetworkHdDelInputGroupConfigFile(m_socket), -1);
        checkDroppedAndLoginAgain(kInputFilesId);
        m_fake->scriptFrame(FakeDecoder::frame(kInputFilesId, 1, 7, 1, 1, Bytes{0}));
        QCOMPARE(NetworkHdDelInputConfigFile(m_socket), -4);
        checkDroppedAndLoginAgain(kInputFilesId);
        m_fake->scriptFrame(FakeDecoder::frame(kInputFilesId, 1, 3, 1, 1, Bytes{9}));
        // A nonzero status in the right reply comes back as the return value, here 9.
        QCOMPARE(NetworkHdDelInputConfigFile(m_socket), 9);
        NetworkHdFreeInputList(list);
    }

    // A value a byte cannot hold is refused, not cut to its low 8 bits (300 is not input 44).
    void localInputValueOutOfRange_data()
    {
        QTest::addColumn<QString>("element");
        QTest::newRow("id 300") << "{\"id\":300,\"cs\":1,\"cc\":0,\"cf\":1}";
        QTest::newRow("id 256 as a text") << "{\"id\":\"256\",\"cs\":1,\"cc\":0,\"cf\":1}";
        QTest::newRow("cs 511") << "{\"id\":1,\"cs\":511,\"cc\":0,\"cf\":1}";
        QTest::newRow("cf -1") << "{\"id\":1,\"cs\":1,\"cc\":0,\"cf\":-1}";
        // 1e20 and an out-of-range second element refuse the whole file.
        QTest::newRow("id 1e20") << "{\"id\":1e20,\"cs\":1,\"cc\":0,\"cf\":1}";
        QTest::newRow("second element") << "{\"id\":1,\"cs\":1,\"cc\":0,\"cf\":1},{\"id\":257,\"cs\":1,\"cc\":0,\"cf\":1}";
    }

    void localInputValueOutOfRange()
    {
        QFETCH(QString, element);
        m_fake->setFile(4, payload(element.toStdString()));
        int32_t err = 1;
        HdLocalInputNode *back = NetworkHdGetLocalInputConfigFile(&err, m_socket);
        // The read yields no list and err -31.
        QVERIFY(!back);
        QCOMPARE(err, -31);
        NetworkHdFreeLocalInputList(back);
    }

    void localInputFile()
    {
        HdLocalInputNode *a = NetworkHdMallocLocalInputList();
        HdLocalInputNode *b = NetworkHdMallocLocalInputList();
        *a = HdLocalInputNode{1, 2, 5, 3, b};
        *b = HdLocalInputNode{200, 0, 0, 255, nullptr};
        QCOMPARE(NetworkHdLocalInputConfigFile(a, m_socket), 0);
        const std::string expected = payload("{\"id\":1,\"cs\":2,\"cc\":0,\"cf\":3},{\"id\":200,\"cs\":0,\"cc\":0,\"cf\":255}");
        QCOMPARE(QString::fromStdString(m_fake->fileText(4)), QString::fromStdString(expected));
        QCOMPARE(m_fake->file(4).size(), expected.size());
        int32_t err = 1;
        HdLocalInputNode *back = NetworkHdGetLocalInputConfigFile(&err, m_socket);
        QCOMPARE(err, 0);
        QVERIFY(back && back->next && !back->next->next);
        // cc reads 0 here, and a file's cc of 9 also reads 0 below.
        QCOMPARE(int(back->cc), 0);
        QCOMPARE(int(back->next->cf), 255);
        NetworkHdFreeLocalInputList(back);
        m_fake->setFile(4, payload("{\"id\":255,\"cs\":\"7\",\"cc\":9,\"cf\":0}"));
        back = NetworkHdGetLocalInputConfigFile(&err, m_socket);
        // a value written as a text reads as itself
        QVERIFY(back);
        // The text "7" reads as 7 and cc 9 as 0.
        QCOMPARE(QString("%1 %2 %3 %4").arg(back->id).arg(back->cs).arg(back->cc).arg(back->cf), QString("255 7 0 0"));
        NetworkHdFreeLocalInputList(back);
        // A truncated body fails to parse: -30.
        m_fake->setFile(4, std::string("@454/[{"));
        QVERIFY(!NetworkHdGetLocalInputConfigFile(&err, m_socket));
        QCOMPARE(err, -30);

        m_fake->clearRequests();
        // err starts at 0 so -13 can only come from the call.
        err = 0;
        // Socket 0 is refused with -13 by all three calls before anything is sent, as the request
        // count confirms.
        QVERIFY(!NetworkHdGetLocalInputConfigFile(&err, 0));
        QCOMPARE(err, -13);
        QCOMPARE(NetworkHdLocalInputConfigFile(a, 0), -13);
        QCOMPARE(NetworkHdDelLocalInputConfigFile(0), -13);
        QCOMPARE(m_fake->requestCount(), size_t(0));
        m_fake->scriptFrame(FakeDecoder::frame(kInputFilesId, 1, 3, 1, 1, Bytes{0}));
        // A reply for the input file to a local delete gives -1 and drops the connection.
        QCOMPARE(NetworkHdDelLocalInputConfigFile(m_socket), -1);
        checkDroppedAndLoginAgain(kInputFilesId); // the reply for another file type
        // A null list deletes the local input file.
        QCOMPARE(NetworkHdLocalInputConfigFile(nullptr, m_socket), 0);
        QVERIFY(!m_fake->hasFile(4));
        NetworkHdFreeLocalInputList(a);
    }
};

QTEST_GUILESS_MAIN(TestInputFiles)
#include "tst_inputfiles.moc"
