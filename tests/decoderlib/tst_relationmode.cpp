// Relation (window tour) file and mode file: byte-exact JSON, value forms, round trips through a
// decoder that keeps files, failures.
#include "helper_canvastext.h"
#include "helper_decodertest.h"

#include <QtTest>
#include <cstring>
#include <map>
#include <string>

namespace {
// The address and id that initTestCase logs in with; the same id is passed to every
// FakeDecoder::frame this test scripts and to each checkDroppedAndLoginAgain call.
const char *const kRelationModeIp = "127.0.0.36";
const uint32_t kRelationModeId = 0x91929394;

// Takes one turning step from the library's list allocator and fills it; begin and end are strdup
// copies, a null argument stays null and prints as "(null)" in describeWindows, and next starts
// null so windowOf can chain steps.
HdInputTurningNode *step(int32_t input, int32_t stay, const char *begin = nullptr, const char *end = nullptr, int32_t gn = 0)
{
    auto *s = static_cast<HdInputTurningNode *>(NetworkHdMallocInputTurningList());
    *s = HdInputTurningNode{input, stay, begin ? strdup(begin) : nullptr, end ? strdup(end) : nullptr, gn, nullptr};
    return s;
}

// Builds one window with the given steps chained in call order, and its next set from the
// argument, so calls nest into a list: windowOf(3, {...}, windowOf(0, {...})) gives window 3 then
// window 0. An empty brace list leaves turningList null.
HdWinListNode *windowOf(int32_t output, std::initializer_list<HdInputTurningNode *> steps, HdWinListNode *next = nullptr)
{
    auto *w = static_cast<HdWinListNode *>(NetworkHdMallocWinList());
    *w = HdWinListNode{output, next, nullptr};
    // link always holds the address of the field to fill next: first turningList, then the next of
    // each step just placed.
    HdInputTurningNode **link = &w->turningList;
    for (HdInputTurningNode *s : steps) {
        *link = s;
        link = &s->next;
    }
    return w;
}

// Flattens a window list to text so two lists compare with one QCOMPARE: one line "w<output>: "
// per window in list order, each step as input/stay/begin/end/gn joined by spaces. Window 3 with
// step(11, 30, "08:00", "20:00", 2) gives "w3: 11/30/08:00/20:00/2"; a null list gives an empty
// string.
QString describeWindows(const HdWinListNode *w)
{
    QStringList out;
    for (; w; w = w->next) {
        QStringList steps;
        for (const HdInputTurningNode *s = w->turningList; s; s = s->next)
            steps << QString("%1/%2/%3/%4/%5").arg(s->inputId).arg(s->longTime).arg(s->beginTime ? s->beginTime : "(null)")
                         .arg(s->endTime ? s->endTime : "(null)").arg(s->gn);
        out << QString("w%1: %2").arg(w->outputId).arg(steps.join(' '));
    }
    return out.join('\n');
}

// Builds one relation array element with empty beginTime and endTime; output, input, stay and gn
// are pasted in raw, so a caller passes "\"3\"" for a text, 5 for a bare number or null.
// element(2, "\"3\"", "\"\"", "\"\"") gives an element with outputId "3", inputId "", longTime ""
// and gn null.
std::string element(int id, const char *output, const char *input, const char *stay, const char *gn = "null")
{
    return "{\"id\":" + std::to_string(id) + ",\"outputId\":" + output + ",\"inputId\":" + input + ",\"longTime\":" + stay
           + ",\"beginTime\":\"\",\"endTime\":\"\",\"gn\":" + gn + "}";
}

// calloc zero-fills the node, so winList and other unset fields start null. The canvas comes from
// NetworkHdScreenInitSub with rows, cols, 1 and 0; mode(1, "day", 1, 1) later writes its isShow as
// "1/1/1/0/".
HdModeNode *mode(int32_t id, const char *name, uint32_t rows, uint32_t cols, HdModeNode *next = nullptr)
{
    auto *m = static_cast<HdModeNode *>(calloc(1, sizeof(HdModeNode)));
    m->id = id;
    m->name = name ? strdup(name) : nullptr;
    int32_t err = 0;
    m->canvas = NetworkHdScreenInitSub(rows, cols, 1, 0, &err);
    m->next = next;
    return m;
}

} // namespace

// Private inheritance from DecoderSession gives every slot m_socket and m_fake; throughout, file 7
// of the fake holds the relation file and file 8 the mode file.
class TestRelationMode : public QObject, private DecoderSession {
    Q_OBJECT

private:

    // Returns the description of the list read, or "err N" when the code differs from expectErr,
    // so one comparison checks both. err starts at 99 so a call that leaves it unset shows as "err
    // 99"; the list is freed before returning.
    QString readRelation(int32_t expectErr = 0)
    {
        int32_t err = 99;
        HdWinListNode *list = NetworkHdGetRelationConfigFile(&err, m_socket);
        const QString d = describeWindows(list);
        NetworkHdFreeWinList(list);
        return err == expectErr ? d : QString("err %1").arg(err);
    }

private slots:
    void initTestCase() { startAndLogin(kRelationModeIp, kRelationModeId); }

    void cleanupTestCase() { logout(); }

    // Each test starts from resetDecoder with files 7 and 8, and cleanup then calls
    // checkScriptTaken(false).
    void init() { resetDecoder({7, 8}); }

    void cleanup() { checkScriptTaken(false); }

    void relationBytesAndRoundTrip()
    {
        // Two windows: 3 with a full step and an all-zero step, then 0 with a step whose begin is
        // null and stay and gn are at extreme values, to show how zero, null and negative values
        // are written.
        HdWinListNode *list = windowOf(3, {step(11, 30, "08:00", "20:00", 2), step(0, 0)},
                                       windowOf(0, {step(12, 5), step(13, 99999, nullptr, "x", -1)}));
        QCOMPARE(NetworkHdRelationConfigFile(list, m_socket), 0);
        // Ids run 1 to 4 over all steps in list order; a zero window, input or stay is written as
        // an empty text (element 2 and window 0's outputId), other numbers as quoted decimals, gn
        // as a bare number, and a null begin as "".
        const std::string expected = "@454/[{\"id\":1,\"outputId\":\"3\",\"inputId\":\"11\",\"longTime\":\"30\",\"beginTime\":\"08:00\","
                                     "\"endTime\":\"20:00\",\"gn\":2},"
                                     + element(2, "\"3\"", "\"\"", "\"\"") + "," + element(3, "\"\"", "\"12\"", "\"5\"") + ","
                                     + "{\"id\":4,\"outputId\":\"\",\"inputId\":\"13\",\"longTime\":\"99999\",\"beginTime\":\"\","
                                       "\"endTime\":\"x\",\"gn\":-1}]";
        QCOMPARE(QString::fromStdString(m_fake->fileText(7)), QString::fromStdString(expected));
        // Reading back gives the same description, so the empty texts written for zero read as 0
        // again.
        QCOMPARE(readRelation(), describeWindows(list));
        NetworkHdFreeWinList(list);
    }

    void relationReadForms_data()
    {
        QTest::addColumn<QString>("elements");
        QTest::addColumn<QString>("read");
        // outputId "123456" has six characters and reads as 99999 rather than a cut value.
        QTest::newRow("six characters read 99999") << QString::fromStdString(element(1, "\"123456\"", "\"1\"", "\"2\"")) << "w99999: 1/2/(null)/(null)/0";
        // Letters read 0, a leading space before digits still reads 42, and "-7" keeps its sign.
        QTest::newRow("letters read 0") << QString::fromStdString(element(1, "\"abc\"", "\" 42\"", "\"-7\"")) << "w0: 42/-7/(null)/(null)/0";
        // a value in the other form (number or text) reads as itself; null and empty read 0
        QTest::newRow("numbers and texts read as themselves, nulls 0") << QString::fromStdString(element(1, "5", "null", "\"\"", "\"3\"")) << "w5: 0/0/(null)/(null)/3";
        // The cap applies to bare numbers too: 123456 reads as 99999.
        QTest::newRow("a number of six digits reads 99999") << QString::fromStdString(element(1, "123456", "7", "\"1\"")) << "w99999: 7/1/(null)/(null)/0";
        // Window 2's elements have window 9 between them, yet both gather into one w2, and windows
        // come in the order each first appears.
        QTest::newRow("one window however scattered")
            << QString::fromStdString(element(1, "\"2\"", "\"1\"", "\"1\"") + "," + element(2, "\"9\"", "\"5\"", "\"1\"") + ","
                                      + element(3, "\"2\"", "\"3\"", "\"1\"", "4"))
            << "w2: 1/1/(null)/(null)/0 3/1/(null)/(null)/4\nw9: 5/1/(null)/(null)/0";
        // An empty array reads with error 0 and gives no windows, so the description is empty.
        QTest::newRow("empty array") << "" << "";
    }

    // The row's elements are wrapped in @454/[ ] as file 7 and must read with error 0.
    void relationReadForms()
    {
        QFETCH(QString, elements);
        QFETCH(QString, read);
        m_fake->setFile(7, "@454/[" + elements.toStdString() + "]");
        QCOMPARE(readRelation(), read);
    }

    // The file has five characters for each number: one that needs more is refused whole, never
    // written cut (123456 as 12345 would name another window).
    void relationNumbersOfFiveCharacters_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("stay");
        QTest::addColumn<int>("result");
        // 99999 and -9999 are five characters each and write; 123456, 100000 and -10000 are six
        // each and make the write return -102.
        QTest::newRow("99999 and -9999 fit") << 99999 << -9999 << 99999 << 0;
        QTest::newRow("window 123456") << 123456 << 1 << 5 << -102;
        QTest::newRow("input 100000") << 3 << 100000 << 5 << -102;
        QTest::newRow("stay -10000") << 3 << 1 << -10000 << -102;
    }

    void relationNumbersOfFiveCharacters()
    {
        QFETCH(int, output);
        QFETCH(int, input);
        QFETCH(int, stay);
        QFETCH(int, result);
        // A file already held, so a refused write can be checked to leave it byte for byte.
        const std::string kept = "@454/[" + element(1, "\"7\"", "\"1\"", "\"2\"") + "]";
        m_fake->setFile(7, kept);
        // Window 2 always fits, so a refusal comes from the second window alone.
        HdWinListNode *list = windowOf(2, {step(1, 1)}, windowOf(output, {step(input, stay)}));
        QCOMPARE(NetworkHdRelationConfigFile(list, m_socket), result);
        if (result == 0) {
            QCOMPARE(readRelation(), describeWindows(list));
        } else {
            // A refused write sends no request at all.
            QCOMPARE(m_fake->requestCount(), size_t(0));
            QCOMPARE(m_fake->fileText(7), kept);
            // a mode's tours likewise
            HdModeNode *m = mode(1, "m", 1, 1);
            m->winList = list;
            list = nullptr;
            QCOMPARE(NetworkHdModeConfigFile(m, m_socket), -35);
            NetworkHdFreeMode(m);
        }
        NetworkHdFreeWinList(list);
    }

    void relationEmptyForms()
    {
        // With no file 7 the read still gives error 0 and an empty description.
        QCOMPARE(readRelation(), QString()); // no file
        // A window without steps contributes no element, so the file written is an empty array.
        HdWinListNode *bare = windowOf(4, {});
        QCOMPARE(NetworkHdRelationConfigFile(bare, m_socket), 0);
        QCOMPARE(QString::fromStdString(m_fake->fileText(7)), QString("@454/[]"));
        // A null list returns 0 and leaves the fake without file 7.
        QCOMPARE(NetworkHdRelationConfigFile(nullptr, m_socket), 0);
        QVERIFY(!m_fake->hasFile(7));
        // A scripted reply holding an empty array reads as an empty list with error 0.
        m_fake->scriptFrame(FakeDecoder::frame(kRelationModeId, 2, 7, 1, 1, FakeDecoder::text("@454/[]")));
        QCOMPARE(readRelation(), QString());
        // The mode file's reply to a relation file request: another command's, so dropped too.
        m_fake->scriptFrame(FakeDecoder::frame(kRelationModeId, 2, 8, 1, 1, FakeDecoder::text("@454/[]")));
        // The -4 drops the session, so checkDroppedAndLoginAgain must log in again before the next
        // call.
        QCOMPARE(readRelation(-4), QString());
        checkDroppedAndLoginAgain(kRelationModeId);
        // A delete answered with an empty payload gives -2; the next, answered for file 8, gives
        // -4 and drops the session again.
        m_fake->scriptFrame(FakeDecoder::frame(kRelationModeId, 1, 7, 1, 1, Bytes{}));
        QCOMPARE(NetworkHdDelRelationConfigFile(m_socket), -2);
        m_fake->scriptFrame(FakeDecoder::frame(kRelationModeId, 1, 8, 1, 1, Bytes{0}));
        QCOMPARE(NetworkHdDelRelationConfigFile(m_socket), -4);
        checkDroppedAndLoginAgain(kRelationModeId);
        NetworkHdFreeWinList(bare);
    }

    // A step added to or removed from the list read back from the decoder changes that step alone:
    // every other element goes back as the decoder holds it, with its id and the keys the library
    // does not know, in the file's order; a new step takes the id after the file's highest.
    void relationWriteKeepsOtherSteps_data()
    {
        QTest::addColumn<QString>("edit");  // "add" or "remove"
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("input");
        QTest::addColumn<QStringList>("file"); // elements written, "new" for the added one
        // The file holds 2a, 5a, 2b, 5b, 9a, 9b, so the list read holds windows 2, 5, 9; a step
        // added to window 2 goes after 2b and therefore before 5b.
        QTest::newRow("add to a window with steps") << "add" << 2 << 15 << QStringList{"2a", "5a", "2b", "new", "5b", "9a", "9b"};
        // Window 8 is not in the file, so it is added as a new window and its element goes last.
        QTest::newRow("add to a window without steps") << "add" << 8 << 15 << QStringList{"2a", "5a", "2b", "5b", "9a", "9b", "new"};
        // Window 9 is the last window, so the new step goes last even though input 16 is already
        // in that window.
        QTest::newRow("add a step that the window has") << "add" << 9 << 16 << QStringList{"2a", "5a", "2b", "5b", "9a", "9b", "new"};
        // Removal drops the window's first element with that input, here 2a.
        QTest::newRow("remove a window's first step") << "remove" << 2 << 11 << QStringList{"5a", "2b", "5b", "9a", "9b"};
        QTest::newRow("remove a window's last step") << "remove" << 5 << 14 << QStringList{"2a", "5a", "2b", "9a", "9b"};
        // two like steps: the one left is the first
        QTest::newRow("remove one of two like steps") << "remove" << 9 << 16 << QStringList{"2a", "5a", "2b", "5b", "9a"};
        // An empty edit writes the six elements back unchanged.
        QTest::newRow("written back as read") << "" << 0 << 0 << QStringList{"2a", "5a", "2b", "5b", "9a", "9b"};
    }

    void relationWriteKeepsOtherSteps()
    {
        QFETCH(QString, edit);
        QFETCH(int, window);
        QFETCH(int, input);
        QFETCH(QStringList, file);
        // The elements carry keys the list does not hold (src, pos with a nested array, stream,
        // tag), "ID" in capitals and null gn; the highest id is 42, so the added element takes 43.
        const std::map<QString, std::string> elements{
            {"2a", R"({"id":7,"outputId":"2","inputId":"11","longTime":"30","beginTime":"","endTime":"","gn":1,"src":"cam;1"})"},
            {"5a", R"({"id":3,"outputId":"5","inputId":"12","longTime":"20","beginTime":"","endTime":"","gn":null,"pos":{"x":1,"y":[2,"z"]}})"},
            {"2b", R"({"ID":9,"outputId":"2","inputId":"13","longTime":"25","beginTime":"08:00","endTime":"","gn":2})"},
            {"5b", R"({"id":40,"outputId":"5","inputId":"14","longTime":"20","beginTime":"","endTime":"","gn":null,"stream":1})"},
            {"9a", R"({"id":41,"outputId":"9","inputId":"16","longTime":"20","beginTime":"","endTime":"","gn":3,"tag":"a"})"},
            {"9b", R"({"id":42,"outputId":"9","inputId":"16","longTime":"20","beginTime":"","endTime":"","gn":3,"tag":"b"})"},
        };
        // Joins the named elements inside @454/[ ]; "new" becomes the element expected for the
        // added step: id 43, the row's window and input, longTime 20 and gn 3, as made by
        // step(input, 20, nullptr, nullptr, 3) below.
        auto fileOf = [&](const QStringList &names) {
            std::string text = "@454/[";
            for (const QString &name : names) {
                // A comma goes before every element but the first, told apart by the text still
                // ending in '['.
                if (text.back() != '[')
                    text += ',';
                text += name == "new" ? "{\"id\":43,\"outputId\":\"" + std::to_string(window) + "\",\"inputId\":\""
                                                + std::to_string(input) + "\",\"longTime\":\"20\",\"beginTime\":\"\",\"endTime\":\"\",\"gn\":3}"
                                      : elements.at(name);
            }
            return text + "]";
        };
        m_fake->setFile(7, fileOf({"2a", "5a", "2b", "5b", "9a", "9b"}));
        int32_t err = 1;
        HdWinListNode *list = NetworkHdGetRelationConfigFile(&err, m_socket);
        QCOMPARE(err, 0);
        QVERIFY(list);
        // the edits of the decoder device: a step goes at its window's end, a new window at the
        // list's end; a removal takes the window's first step of that input
        HdWinListNode **w = &list;
        // w points at the link holding the window, so a missing window can be created in place at
        // the list's end.
        while (*w && (*w)->outputId != window)
            w = &(*w)->next;
        if (edit == "add") {
            if (!*w)
                *w = windowOf(window, {});
            HdInputTurningNode **link = &(*w)->turningList;
            while (*link)
                link = &(*link)->next;
            *link = step(input, 20, nullptr, nullptr, 3);
        } else if (edit == "remove") {
            QVERIFY(*w);
            HdInputTurningNode **link = &(*w)->turningList;
            // The first step with that input is taken, so of 9a and 9b the first step read is the
            // one removed.
            while (*link && (*link)->inputId != input)
                link = &(*link)->next;
            QVERIFY(*link);
            HdInputTurningNode *gone = *link;
            *link = gone->next;
            // next is cleared so the free call given this step does not reach the steps after it.
            gone->next = nullptr;
            NetworkHdFreeInputTurningList(gone);
        }
        QCOMPARE(NetworkHdRelationConfigFile(list, m_socket), 0);
        QCOMPARE(QString::fromStdString(m_fake->fileText(7)), QString::fromStdString(fileOf(file)));
        // read back, each window holds the list's steps (windows come in the file's order)
        QStringList back = readRelation().split('\n'), wanted = describeWindows(list).split('\n');
        // Sorted because the read gives windows in the file's order: removing 2a makes 5a the
        // first element, so the read holds windows 5, 2, 9 while the edited list holds 2, 5, 9.
        back.sort();
        wanted.sort();
        QCOMPARE(back, wanted);
        NetworkHdFreeWinList(list);
    }

    // A write whose read of the decoder's file fails gives the read's code and sends nothing.
    void relationWriteAfterFailedRead()
    {
        const std::string held = "@454/[" + element(5, "\"2\"", "\"1\"", "\"20\"") + "]";
        m_fake->setFile(7, held);
        HdWinListNode *list = windowOf(3, {step(4, 20)});
        // The reply is for file 8, answering the read that the write starts with, so the write
        // returns -4 and the session drops.
        m_fake->scriptFrame(FakeDecoder::frame(kRelationModeId, 2, 8, 1, 1, FakeDecoder::text("@454/[]")));
        QCOMPARE(NetworkHdRelationConfigFile(list, m_socket), -4);
        checkDroppedAndLoginAgain(kRelationModeId);
        QCOMPARE(m_fake->fileText(7), held);
        // Requests shorter than eight bytes cannot match, so the indexing stays in range.
        for (const Bytes &r : m_fake->requests())
            QVERIFY(r.size() < 8 || r[0] != 0x82 || r[7] != 1); // no write packet
        NetworkHdFreeWinList(list);
    }

    // The elements a write keeps go back as the decoder wrote them: white space, escapes, key
    // case, number forms and GB18030 texts, with the file's own text around its array.
    void relationKeptElementsGoBackAsWritten()
    {
        const std::string first = "{ \"id\": 7, \"outputId\": \"2\", \"inputId\": \"11\", \"longTime\": \"30\", "
                                  "\"beginTime\": \"\", \"endTime\": \"\", \"gn\": 1.0, \"nm\": \"\\u5357\\u95e8\" }";
        // "ID" in capitals, gn null, raw bytes in a text and a number in exponent form.
        const std::string second = "{\"ID\":9,\"outputId\":\"5\",\"inputId\":\"12\",\"longTime\":\"20\",\"beginTime\":\"\","
                                   "\"endTime\":\"\",\"gn\":null,\"gb\":\"\xC4\xCF\",\"w\":2e1}";
        // Text around the array is kept too: a space after the slash, newlines and a trailing
        // newline.
        const std::string held = "@454/ [\n  " + first + ",\n  " + second + "\n]\n";
        m_fake->setFile(7, held);
        int32_t err = 1;
        HdWinListNode *list = NetworkHdGetRelationConfigFile(&err, m_socket);
        QCOMPARE(err, 0);
        // Walks to the last link so window 8 is appended after the windows read.
        HdWinListNode **end = &list;
        while (*end)
            end = &(*end)->next;
        *end = windowOf(8, {step(15, 20, nullptr, nullptr, 3)});
        QCOMPARE(NetworkHdRelationConfigFile(list, m_socket), 0);
        // The added element takes id 10: the highest id held is the 9 under "ID", so the
        // capitalised key counts as an id.
        const std::string added = "{\"id\":10,\"outputId\":\"8\",\"inputId\":\"15\",\"longTime\":\"20\",\"beginTime\":\"\","
                                  "\"endTime\":\"\",\"gn\":3}";
        // Kept text goes back untouched, and the new element is placed after the "\n" that
        // preceded the closing bracket, with its comma.
        QCOMPARE(m_fake->fileText(7), "@454/ [\n  " + first + ",\n  " + second + "\n," + added + "]\n");
        NetworkHdFreeWinList(list);
    }

    // A relation file the library cannot read is not written over: the write is refused with
    // HD_FILE_NOT_READ and nothing is sent, as its read fails.
    void relationUnreadFileIsNotReplaced_data()
    {
        QTest::addColumn<std::string>("held");
        const std::string whole = "@454/[" + element(5, "\"2\"", "\"1\"", "\"20\"") + "," + element(6, "\"3\"", "\"1\"", "\"20\"") + "]";
        // Dropping the last 30 characters cuts the second element short.
        QTest::newRow("cut short") << whole.substr(0, whole.size() - 30);
        QTest::newRow("no '/'") << std::string("@454[") + element(5, "\"2\"", "\"1\"", "\"20\"") + "]";
        QTest::newRow("an object, not an array") << "@454/" + element(5, "\"2\"", "\"1\"", "\"20\"");
    }

    void relationUnreadFileIsNotReplaced()
    {
        QFETCH(std::string, held);
        m_fake->setFile(7, held);
        // Each held form makes the read itself fail with -9 and no windows.
        QCOMPARE(readRelation(-9), QString()); // the read fails with -9
        HdWinListNode *list = windowOf(3, {step(4, 20)});
        QCOMPARE(NetworkHdRelationConfigFile(list, m_socket), HD_FILE_NOT_READ);
        QCOMPARE(m_fake->fileText(7), held);
        for (const Bytes &r : m_fake->requests())
            QVERIFY(r.size() < 8 || r[0] != 0x82 || r[7] != 1); // no write packet
        NetworkHdFreeWinList(list);
    }

    void modeBytesAndRoundTrip()
    {
        // A 1 by 1 canvas, written as width and height 420.
        HdModeNode *m = mode(1, "day", 1, 1);
        m->winList = windowOf(1, {step(5, 10)});
        QCOMPARE(NetworkHdModeConfigFile(m, m_socket), 0);
        // One screen covering 0,0,420,420, and the window's step in IFOlist in the relation
        // element form.
        const std::string expected = "@454/[{\"id\":1,\"name\":\"day\",\"isShow\":\"1/1/1/0/\",\"width\":420,\"height\":420,"
                                     "\"outputList\":[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"}],"
                                     "\"IFOlist\":["
                                     + element(1, "\"1\"", "\"5\"", "\"10\"") + "]}]";
        QCOMPARE(QString::fromStdString(m_fake->fileText(8)), QString::fromStdString(expected));
        NetworkHdFreeMode(m);

        // a bigger wall with a split, a joint and a PIP, two modes, running ids per mode
        HdModeNode *two = mode(7, "night", 2, 2, mode(8, "", 3, 4));
        QCOMPARE(NetworkHdWindowSplitSub(2, 2, 1, &two->canvas), 0);
        QCOMPARE(NetworkHdWindowJointSub(2, 4, &two->canvas), 0);
        HdPipWindow *p = NetworkHdMallocPipWindow();
        *p = HdPipWindow{9, 9, 500, 500, 700, 700, {}, nullptr};
        // screenOf gives a const pointer, so the cast is needed to hang the PIP on screen 4.
        const_cast<HdScreen *>(screenOf(two->canvas, 4))->pips = p;
        two->winList = windowOf(1, {step(5, 10), step(6, 10)}, windowOf(2, {step(7, 3)}));
        two->next->winList = windowOf(3, {step(1, 1)});
        QCOMPARE(NetworkHdModeConfigFile(two, m_socket), 0);
        const QString text = QString::fromStdString(m_fake->fileText(8));
        QVERIFY(text.contains("\"isShow\":\"2/2/1/0/\""));
        // Each cell is 420 wide and high: 4 columns give 1680 and 3 rows 1260.
        QVERIFY(text.contains("\"isShow\":\"3/4/1/0/\",\"width\":1680,\"height\":1260"));
        // Ids restart per mode: mode 8's first element has id 1 though mode 7 wrote three steps.
        QVERIFY(text.contains("\"IFOlist\":[{\"id\":1,\"outputId\":\"3\""));
        int32_t err = 1;
        HdModeNode *back = NetworkHdGetModeConfigFile(&err, m_socket);
        QCOMPARE(err, 0);
        QVERIFY(back && back->next && !back->next->next);
        QCOMPARE(QString(back->name), QString("night"));
        // An empty name reads back as an empty string, not null.
        QVERIFY(back->next->name);
        QCOMPARE(QString(back->next->name), QString(""));
        QCOMPARE(canvasLines(back->canvas), canvasLines(two->canvas));
        QCOMPARE(canvasLines(back->next->canvas), canvasLines(two->next->canvas));
        QCOMPARE(describeWindows(back->winList), describeWindows(two->winList));
        QCOMPARE(describeWindows(back->next->winList), describeWindows(two->next->winList));
        NetworkHdFreeMode(back);
        NetworkHdFreeMode(two);
    }

    void isShowTexts()
    {
        HdModeNode *m = mode(1, "a", 12, 10, mode(2, "b", 3, 3));
        QCOMPARE(NetworkHdModeConfigFile(m, m_socket), 0);
        const QString text = QString::fromStdString(m_fake->fileText(8));
        // Two-digit rows and columns are written in full as "12/10".
        QVERIFY(text.contains("\"isShow\":\"12/10/1/0/\""));
        QVERIFY(text.contains("\"isShow\":\"3/3/1/0/\""));
        NetworkHdFreeMode(m);
    }

    void modeReadForms_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("read"); // rows cols flag mode, screens, tours
        QTest::newRow("isShow with extra parts")
            << "{\"id\":1,\"name\":\"m\",\"isShow\":\"2/2/0/1/9/9\",\"width\":840,\"height\":840}" << "2 2 0 1 | 0 screens | ";
        // Without isShow the canvas reads as 0 rows, 0 columns, flag 0 and mode 0.
        QTest::newRow("no outputList and no IFOlist") << "{\"id\":1,\"name\":\"m\",\"width\":1,\"height\":1}" << "0 0 0 0 | 0 screens | ";
        // Seven characters read 99999 even though the leading zeros hide a five-digit value.
        QTest::newRow("seven characters read 99999")
            << "{\"id\":1,\"name\":\"m\",\"IFOlist\":[" + QString::fromStdString(element(1, "\"0012345\"", "\"3\"", "\"4\"")) + "]}"
            << "0 0 0 0 | 0 screens | w99999: 3/4/(null)/(null)/0";
        // st 256 reads back as a screen with st 0, and st 259 as a PIP of that screen.
        QTest::newRow("st 256 is a screen, 259 a PIP")
            << "{\"id\":1,\"name\":\"m\",\"isShow\":\"1/1/0/0/\",\"outputList\":[{\"id\":1,\"st\":256,\"cl\":0,\"pp\":\"1,1\",\"up\":\"0,0,420,420\"},"
               "{\"id\":1,\"st\":259,\"cl\":0,\"pp\":\"2,2\",\"up\":\"10,10,20,20\"}]}"
            << "1 1 0 0 | s1 st0 cl0 [0,0,420,420] 1/1@0,0,420,420 pip 2/2@10,10,20,20 | ";
    }

    void modeReadForms()
    {
        QFETCH(QString, object);
        QFETCH(QString, read);
        m_fake->setFile(8, "@454/[" + object.toStdString() + "]");
        int32_t err = 1;
        HdModeNode *m = NetworkHdGetModeConfigFile(&err, m_socket);
        QCOMPARE(err, 0);
        QVERIFY(m && m->canvas);
        // The first line of canvasLines is removed and the remaining lines are joined with ';';
        // with none the text says "0 screens".
        const HdCanvas *c = m->canvas;
        QStringList s = canvasLines(c);
        s.removeFirst();
        const QString got = QString("%1 %2 %3 %4 | %5 | %6").arg(c->rows).arg(c->cols).arg(c->flag).arg(c->mode)
                                .arg(s.isEmpty() ? "0 screens" : s.join(';')).arg(describeWindows(m->winList));
        QCOMPARE(got, read);
        NetworkHdFreeMode(m);
    }

    void modeFailures()
    {
        // A top-level object instead of an array gives -8 and no mode.
        m_fake->setFile(8, std::string("@454/{}"));
        int32_t err = 0;
        QVERIFY(!NetworkHdGetModeConfigFile(&err, m_socket));
        QCOMPARE(err, -8);
        // pp given as a number instead of a text gives -7.
        m_fake->setFile(8, std::string("@454/[{\"id\":1,\"outputList\":[{\"id\":1,\"st\":0,\"cl\":0,\"pp\":3,\"up\":\"\"}]}]"));
        QVERIFY(!NetworkHdGetModeConfigFile(&err, m_socket));
        QCOMPARE(err, -7);
        m_fake->setFile(8, std::string("@454/[{\"id\":1,\"name\":\"m\",\"width\":1,\"height\":1}]"));
        HdModeNode *bare = NetworkHdGetModeConfigFile(&err, m_socket);
        QVERIFY(bare);
        m_fake->clearRequests();
        // A mode read without an outputList has a canvas but no screens, and writing it gives -45.
        QCOMPARE(NetworkHdModeConfigFile(bare, m_socket), -45); // a canvas without screens
        NetworkHdFreeMode(bare);

        HdModeNode *m = mode(1, "m", 1, 1);
        // Flag 10 gives -50, a 1 by 1 canvas whose screen id is 2 gives -59, and a null canvas
        // gives -32; clearRequests before them lets requestCount show that none of the three sent
        // anything.
        m->canvas->flag = 10;
        QCOMPARE(NetworkHdModeConfigFile(m, m_socket), -50);
        m->canvas->flag = 1;
        m->canvas->screens->id = 2;
        QCOMPARE(NetworkHdModeConfigFile(m, m_socket), -59);
        NetworkHdFreeCanvas(m->canvas);
        m->canvas = nullptr;
        QCOMPARE(NetworkHdModeConfigFile(m, m_socket), -32);
        QCOMPARE(m_fake->requestCount(), size_t(0));
        NetworkHdFreeMode(m);
        // A mode delete answered with a reply for file 7 gives -4 and drops the session.
        m_fake->scriptFrame(FakeDecoder::frame(kRelationModeId, 1, 7, 1, 1, Bytes{0}));
        QCOMPARE(NetworkHdDelModeConfigFile(m_socket), -4);
        checkDroppedAndLoginAgain(kRelationModeId); // the reply for another file type
        // A null mode list returns 0.
        QCOMPARE(NetworkHdModeConfigFile(nullptr, m_socket), 0);
    }
};

// The test needs no GUI, so it runs with the non-GUI test main.
QTEST_GUILESS_MAIN(TestRelationMode)
#include "tst_relationmode.moc"
