/*
 * Drives the C-string helpers of httptext.h through Qt Test data tables: each *_data slot declares
 * columns and rows, and the matching slot fetches one row at a time and checks the helper against
 * it. Field extraction is checked twice per row, once through the form that writes into a caller's
 * buffer and once through the ...Static form, so both must agree on the same text. Buffers are
 * pre-filled with 'x' or placed behind a guard byte, so a missing terminator or a write outside
 * the result shows up as a failed comparison.
 */
#include "httptext.h"

#include <QtTest>

#include <cstring>

// Table-driven checks pair X_data, which lists the rows, with X, which reads them by QFETCH;
// headerAndBody and boundedCopies use no table.
class TestHttpText : public QObject
{
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void search_data();
    void search();
    void trim_data();
    void trim();
    void toInt_data();
    void toInt();
    void headerAndBody();
    void boundedCopies();
};

void TestHttpText::fields_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<char>("separator");
    QTest::addColumn<int>("n"); // 0: TextFieldBefore
    QTest::addColumn<QByteArray>("field");
    // Fields count from 1, so field 2 of "GET /a/b.png HTTP/1.1" split on spaces is the URI; the
    // scan stops at the first CRLF, which is why field 3 is "HTTP/1.1" and not text from the next
    // line.
    QTest::newRow("uri") << QByteArray("GET /a/b.png HTTP/1.1\r\nCSeq: 1\r\n") << ' ' << 2 << QByteArray("/a/b.png");
    QTest::newRow("version ends at crlf") << QByteArray("GET /a HTTP/1.1\r\nCSeq: 1\r\n") << ' ' << 3 << QByteArray("HTTP/1.1");
    QTest::newRow("first field") << QByteArray("GET /a HTTP/1.1\r\n") << ' ' << 1 << QByteArray("GET");
    // Asking for a field past the last one, or for the URI of a bare method line, yields an empty
    // string rather than a failure.
    QTest::newRow("a field the line does not have") << QByteArray("a b\r\n") << ' ' << 5 << QByteArray();
    QTest::newRow("request line without a uri") << QByteArray("GET\r\n") << ' ' << 2 << QByteArray();
    QTest::newRow("header name") << QByteArray("Content-Length: 12\r\n") << ':' << 0 << QByteArray("Content-Length");
    // A CRLF ends the search for the separator early ("ab\r\nc:d" gives "ab"), but a text with no
    // separator comes back whole, even one that starts with CRLF.
    QTest::newRow("no crlf whole text") << QByteArray("Content-Length: 12") << ':' << 0 << QByteArray("Content-Length: 12");
    QTest::newRow("crlf before separator") << QByteArray("ab\r\nc:d") << ':' << 0 << QByteArray("ab");
    QTest::newRow("crlf at start, no separator") << QByteArray("\r\nabc") << ':' << 0 << QByteArray("\r\nabc");
}

void TestHttpText::fields()
{
    QFETCH(QByteArray, text);
    QFETCH(char, separator);
    QFETCH(int, n);
    QFETCH(QByteArray, field);
    char buffer[64];
    // With every byte preset to 'x', an empty expected field matches only if the helper writes the
    // terminating NUL itself.
    std::memset(buffer, 'x', sizeof buffer);
    if (n == 0) {
        TextFieldBefore(text.constData(), separator, buffer, sizeof buffer);
        QCOMPARE(QByteArray(TextFieldBeforeStatic(text.constData(), separator)), field);
    } else {
        TextNthField(text.constData(), separator, n, buffer, sizeof buffer);
        QCOMPARE(QByteArray(TextNthFieldStatic(text.constData(), separator, n)), field);
    }
    QCOMPARE(QByteArray(buffer), field);
}

void TestHttpText::search_data()
{
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<int>("n");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<int>("result");
    // The nth-search rows fix the result codes: -1 for fewer matches than n, -2 for n below 1, -3
    // when the text is shorter than the part; "aaa" counts only one "aa", because overlapping
    // matches are not counted.
    QTest::newRow("nth second") << QByteArray("nth") << 2 << QByteArray("abab") << QByteArray("ab") << 2;
    QTest::newRow("nth no overlap") << QByteArray("nth") << 2 << QByteArray("aaa") << QByteArray("aa") << -1;
    QTest::newRow("nth text shorter") << QByteArray("nth") << 1 << QByteArray("a") << QByteArray("ab") << -3;
    QTest::newRow("nth below one") << QByteArray("nth") << 0 << QByteArray("abc") << QByteArray("ab") << -2;
    QTest::newRow("nth fewer") << QByteArray("nth") << 3 << QByteArray("abab") << QByteArray("ab") << -1;
    QTest::newRow("index of") << QByteArray("of") << 0 << QByteArray("xx\r\n\r\n") << QByteArray("\r\n\r\n") << 2;
    QTest::newRow("index of none") << QByteArray("of") << 0 << QByteArray("abc") << QByteArray("d") << -1;
    // For a character, n=2 in "a b c" is the second space at index 3; n=0 and n past the count
    // both give -1.
    QTest::newRow("nth char") << QByteArray("nthchar") << 2 << QByteArray("a b c") << QByteArray(" ") << 3;
    QTest::newRow("nth char fewer") << QByteArray("nthchar") << 3 << QByteArray("a b c") << QByteArray(" ") << -1;
    QTest::newRow("nth char zero") << QByteArray("nthchar") << 0 << QByteArray("a b c") << QByteArray(" ") << -1;
    // 0xC0 sorts after 'a' only when bytes are compared as unsigned; as a signed char it would be
    // negative and sort first.
    QTest::newRow("compare unsigned") << QByteArray("compare") << 0 << QByteArray("\xc0") << QByteArray("a") << 1;
    QTest::newRow("compare less") << QByteArray("compare") << 0 << QByteArray("ab") << QByteArray("ac") << -1;
    QTest::newRow("compare equal") << QByteArray("compare") << 0 << QByteArray("ab") << QByteArray("ab") << 0;
}

void TestHttpText::search()
{
    QFETCH(QByteArray, function);
    QFETCH(int, n);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, part);
    QFETCH(int, result);
    int got = 0;
    if (function == "nth")
        got = TextIndexOfNth(n, text.constData(), part.constData());
    else if (function == "of")
        got = TextIndexOf(text.constData(), part.constData());
    else if (function == "nthchar")
        got = TextIndexOfNthChar(n, text.constData(), part.at(0));
    else
        got = TextCompare(text.constData(), part.constData());
    QCOMPARE(got, result);
}

void TestHttpText::trim_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("trimmed");
    // Space, tab, CR, LF, backspace and form feed are stripped from both ends; vertical tab and
    // the high byte 0xA0 are kept.
    QTest::newRow("two words") << QByteArray("\t two words \r") << QByteArray("two words");
    QTest::newRow("empty") << QByteArray("") << QByteArray("");
    QTest::newRow("spaces only") << QByteArray("    ") << QByteArray("");
    QTest::newRow("vertical tab stays") << QByteArray("\va\v") << QByteArray("\va\v");
    QTest::newRow("high bytes stay") << QByteArray(" \xa0x\xa0 ") << QByteArray("\xa0x\xa0");
    QTest::newRow("backspace and form feed") << QByteArray("\b\fx\n") << QByteArray("x");
}

void TestHttpText::trim()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, trimmed);
    // The text sits after a byte of the trimmed set: the trim must not look before it.
    QByteArray storage = " " + text;
    char *start = storage.data() + 1;
    TextTrim(start);
    QCOMPARE(QByteArray(start), trimmed);
    // The guard byte still being a space shows the in-place trim wrote nothing before start.
    QCOMPARE(storage.at(0), ' ');
}

void TestHttpText::toInt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("fits");
    // Every rejected text gives -1 with ok false; an empty text reads as 0 and is accepted.
    QTest::newRow("leading zeros") << QByteArray("0042") << 42 << true;
    QTest::newRow("letter in last place") << QByteArray("12a") << -1 << false;
    QTest::newRow("letter after a digit") << QByteArray("1x") << -1 << false;
    QTest::newRow("letter O for zeros") << QByteArray("2OO") << -1 << false;
    QTest::newRow("sign") << QByteArray("-5") << -1 << false;
    QTest::newRow("inner space") << QByteArray("1 2") << -1 << false;
    // ':' is the byte after '9', so digit arithmetic without a range check would read it as 10; it
    // must be rejected instead.
    QTest::newRow("colon reads as ten") << QByteArray("1:") << -1 << false;
    QTest::newRow("empty") << QByteArray("") << 0 << true;
    // 2147483647 is the largest int and fits, one more overflows, yet twenty characters ending in
    // 7 give 7, so length alone must not decide overflow.
    QTest::newRow("largest") << QByteArray("2147483647") << 2147483647 << true;
    QTest::newRow("one above") << QByteArray("2147483648") << -1 << false;
    QTest::newRow("ten digits too large") << QByteArray("9999999999") << -1 << false;
    QTest::newRow("many digits") << QByteArray("123456789012345678901234567890") << -1 << false;
    QTest::newRow("high bytes") << QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff\xff") << -1 << false;
    QTest::newRow("leading zeros of a long text") << QByteArray("00000000000000000007") << 7 << true;
}

void TestHttpText::toInt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    QFETCH(bool, fits);
    // ok starts opposite to the expected answer, so the check passes only if TextToInt writes ok
    // on success and on failure alike.
    bool ok = !fits;
    QCOMPARE(TextToInt(text.constData(), &ok), value);
    QCOMPARE(ok, fits);
}

void TestHttpText::headerAndBody()
{
    char buffer[64];
    // An empty header (blank line at the very start) and a text with no blank line both give -1;
    // on success the copy keeps the closing blank line.
    QCOMPARE(TextHeaderPart("\r\n\r\nbody", buffer, sizeof buffer), -1);
    QCOMPARE(TextHeaderPart("no blank line\r\n", buffer, sizeof buffer), -1);
    QCOMPARE(TextHeaderPart("A: 1\r\n\r\nbody", buffer, sizeof buffer), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("A: 1\r\n\r\n"));

    // The body holds a NUL byte, so the length is passed explicitly; the result 5 counts that byte
    // and the copy is terminated just past the body.
    const QByteArray data("A: 1\r\n\r\nb\0dy", 13);
    char body[16];
    QCOMPARE(TextBodyPart(data.constData(), data.size(), body), 5);
    QCOMPARE(QByteArray(body, 5), QByteArray("b\0dy", 5));
    QCOMPARE(body[5], '\0');
    // An empty body after the blank line gives 0 and an empty string, while a text with no blank
    // line gives -1.
    QCOMPARE(TextBodyPart("A\r\n\r\n", 5, body), 0);
    QCOMPARE(body[0], '\0');
    QCOMPARE(TextBodyPart("A\r\n", 3, body), -1);
}

void TestHttpText::boundedCopies()
{
    // Every field copy stops one byte before the end of the caller's buffer.
    const QByteArray longText = QByteArray(300, 'a') + " b\r\n";
    char small[8];
    std::memset(small, 'x', sizeof small);
    TextNthField(longText.constData(), ' ', 1, small, sizeof small);
    // Field 1 of 300 'a's copied into 8 bytes is cut to 7 characters plus the NUL.
    QCOMPARE(QByteArray(small), QByteArray(7, 'a'));
    // The Static forms cut long results too: 127 bytes for the text before a separator, 63 for the
    // text before a character.
    QCOMPARE(QByteArray(TextFieldBeforeStatic(longText.constData(), ' ')).size(), 127);
    QCOMPARE(QByteArray(TextBeforeCharStatic(longText.constData(), ' ')).size(), 63);
    QCOMPARE(QByteArray(TextAfterCharStatic("a:b", ':')), QByteArray("b"));
    // With no ':' the Static after-char form returns an empty string, while the buffer forms below
    // leave the caller's buffer as it was.
    QCOMPARE(QByteArray(TextAfterCharStatic("ab", ':')), QByteArray(""));

    char untouched[8] = "keep";
    TextAfterChar("ab", ':', untouched, sizeof untouched);
    QCOMPARE(QByteArray(untouched), QByteArray("keep"));
    TextBeforeChar("ab", ':', untouched, sizeof untouched);
    QCOMPARE(QByteArray(untouched), QByteArray("keep"));

    char range[8];
    // The range runs from start up to but not including end, so 2..4 of "abcdef" is "cd"; an end
    // past the text is clamped and a start at the end gives an empty string.
    QCOMPARE(QByteArray(TextCopyRange("abcdef", 2, 4, range, sizeof range)), QByteArray("cd"));
    QCOMPARE(QByteArray(TextCopyRange("abc", 2, 99, range, sizeof range)), QByteArray("c"));
    QCOMPARE(QByteArray(TextCopyRange("abc", 3, 1, range, sizeof range)), QByteArray(""));

    char upper[] = "aBc-z";
    // Both case functions change the text in place and return its length, 5 here, leaving '-' as
    // it is.
    QCOMPARE(TextToUpper(upper), 5);
    QCOMPARE(QByteArray(upper), QByteArray("ABC-Z"));
    QCOMPARE(TextToLower(upper), 5);
    QCOMPARE(QByteArray(upper), QByteArray("abc-z"));
}

// No application object is created, as the helpers only work on plain byte strings.
QTEST_APPLESS_MAIN(TestHttpText)
#include "tst_httptext.moc"
