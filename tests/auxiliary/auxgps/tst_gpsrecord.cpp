// Status records of vehicle recorders: sentences, date carry, G-sensor axes, status digits,
// info text, and records that must be refused without touching the caller's values.
#include "cgpsrmcparse.h"

#include <QTextCodec>
#include <QtTest>

#include <cstring>

namespace {

// "$<body>*hh" with the checksum the body needs.
QByteArray nmea(const QByteArray &body)
{
    // The checksum is the XOR of every body byte, taken without the leading "$" and the "*".
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    // number(sum, 16) gives lower-case hex without padding, so rightJustified and toUpper turn a
    // sum of 0x6 into "06".
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

// Reference RMC body. 4807.038,N is 48 degrees 7.038 minutes north and 01131.000,W is 11 degrees
// 31 minutes west. The speed is 022.4 knots, the course 084.4 and the date field 230394. Most
// expected numbers below are traced from these fields.
const QByteArray kRmcBody = "GPRMC,123519,A,4807.038,N,01131.000,W,022.4,084.4,230394,003.1,W";
// Reference GGA body with the GN talker and fix quality 1 in the field after the W letter. It
// carries time and position but no date, speed or course.
const QByteArray kGgaBody = "GNGGA,092750.000,5321.6802,N,00630.3372,W,1,8,1.03,61.7,M,55.2,M,,";

// A fix whose every member holds a value no sentence produces.
GpsFix sentinelFix()
{
    GpsFix f;
    // Zeroing first gives every byte of the fix a known value, including any member not set below.
    std::memset(&f, 0, sizeof f);
    // 777 lies outside the latitude and longitude ranges the parser accepts (91 and 181 degrees
    // are refused), and 77 is not an hour, minute, second, day or month it writes. Any member the
    // parser touches therefore changes visibly.
    f.latitude = f.longitude = 777;
    f.latDegrees = f.latMinutes = f.lonDegrees = f.lonMinutes = 777;
    f.speed = f.course = 777;
    f.nsLetter = f.ewLetter = '?';
    f.time = {77, 77, 77, 77, 77, 77};
    return f;
}

bool sameFix(const GpsFix &a, const GpsFix &b)
{
    // Numbers are compared member by member and the time struct byte by byte. The sentinel values
    // are exact in float, so == is reliable here.
    return a.latitude == b.latitude && a.longitude == b.longitude && a.latDegrees == b.latDegrees
           && a.latMinutes == b.latMinutes && a.lonDegrees == b.lonDegrees
           && a.lonMinutes == b.lonMinutes && a.speed == b.speed && a.course == b.course
           && a.nsLetter == b.nsLetter && a.ewLetter == b.ewLetter
           && std::memcmp(&a.time, &b.time, sizeof a.time) == 0;
}

// Output buffers for parseRecord, preloaded with recognisable values: a G-sensor vector of 7s,
// info text "previous" and status 7s. A test can then tell exactly which outputs a record wrote.
struct Outputs
{
    GpsFix fix = sentinelFix();
    GSensorVector g{{7, 7, 7}};
    // The buffer is sized by the parser's own constant so it matches what parseRecord expects.
    char info[CGPSRMCParse::InfoSize];
    int32_t status[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    Outputs() { std::strcpy(info, "previous"); }
};

} // namespace

// Exercises parseSentence on single NMEA sentences: the accepted forms, the numbers derived from
// each field, carrying of overflowing times into the date, and refused sentences that must leave
// the fix untouched.
class TestGpsSentence : public QObject
{
    Q_OBJECT
private slots:
    // Every row is the same RMC fix written differently. All rows must parse to identical values
    // in rmcPositionSpeedCourse.
    void rmcPositionSpeedCourse_data()
    {
        QTest::addColumn<QByteArray>("sentence");
        QTest::newRow("GPRMC") << nmea(kRmcBody);
        QTest::newRow("GNRMC") << nmea(QByteArray(kRmcBody).replace("GPRMC", "GNRMC"));
        // The "*hh" checksum is optional: the body with only "$" in front is still accepted.
        QTest::newRow("no checksum") << "$" + kRmcBody;
        QTest::newRow("checksum and CRLF") << nmea(kRmcBody) + "\r\n";
        QByteArray lower = nmea(kRmcBody);
        // Replaces the two hex digits with their lower-case form. If both digits happen to be
        // numerals, this row equals the plain GPRMC row.
        lower.replace(lower.size() - 2, 2, lower.right(2).toLower());
        QTest::newRow("lower-case checksum") << lower;
    }
    void rmcPositionSpeedCourse()
    {
        QFETCH(QByteArray, sentence);
        CGPSRMCParse parser;
        GpsFix fix = sentinelFix();
        QVERIFY(parser.parseSentence(sentence.constData(), &fix));
        // Degrees are the integer digits before the last two, so 4807 splits into 48 degrees and
        // 07 minutes. latMinutes holds minutes times 1000: 7.038 becomes 7038.
        QCOMPARE(fix.latDegrees, 48);
        QCOMPARE(fix.latMinutes, 7038);
        // Decimal latitude is 48 + 7.038/60 = 48.1173. It is compared after scaling by 1e6 and
        // rounding, so float noise cannot fail the test.
        QCOMPARE(qRound64(fix.latitude * 1e6), Q_INT64_C(48117300));
        QCOMPARE(fix.lonDegrees, 11);
        QCOMPARE(fix.lonMinutes, 31000);
        // 11 + 31/60 = 11.516667, made negative by the W hemisphere letter.
        QCOMPARE(qRound64(fix.longitude * 1e6), Q_INT64_C(-11516667));
        QCOMPARE(fix.nsLetter, 'N');
        QCOMPARE(fix.ewLetter, 'W');
        // 22.4 × 1.852 = 41.4848, and × 10000 gives 414848.
        QCOMPARE(qRound(fix.speed * 10000), 414848); // knots x 1.852
        QCOMPARE(fix.course, 84.4f);
        QCOMPARE(fix.time.hour, 12);
        QCOMPARE(fix.time.minute, 35);
        QCOMPARE(fix.time.second, 19);
        // The date field is ddmmyy: 230394 gives day 23, month 3 and year 94.
        QCOMPARE(fix.time.day, 23);
        QCOMPARE(fix.time.month, 3);
        QCOMPARE(fix.time.year, 2094); // two-digit years are 2000-2099
    }

    // For S the latitude turns negative: 33 + 51/60 = 33.85. The E longitude 151 + 12.6/60 =
    // 151.21 stays positive. The empty variation fields and a speed of "0" are accepted.
    void southernHemisphereNegatesLatitude()
    {
        CGPSRMCParse parser;
        GpsFix fix = sentinelFix();
        QVERIFY(parser.parseSentence(
            nmea("GPRMC,000000,A,3351.000,S,15112.600,E,0,0,010124,,").constData(), &fix));
        QCOMPARE(qRound64(fix.latitude * 1e6), Q_INT64_C(-33850000));
        QCOMPARE(qRound64(fix.longitude * 1e6), Q_INT64_C(151210000));
        QCOMPARE(fix.speed, 0.0f);
    }

    void ggaWritesPositionAndTimeOnly()
    {
        CGPSRMCParse parser;
        GpsFix fix = sentinelFix();
        QVERIFY(parser.parseSentence(nmea(kGgaBody).constData(), &fix));
        QCOMPARE(fix.latDegrees, 53);
        // 21.6802 minutes × 1000 keeps only the whole part, 21680.
        QCOMPARE(fix.latMinutes, 21680);
        QCOMPARE(fix.lonDegrees, 6);
        // 00630.3372 is 6 degrees 30.3372 minutes, negative because of W.
        QVERIFY(fix.longitude < 0);
        QCOMPARE(fix.time.hour, 9);
        QCOMPARE(fix.time.minute, 27);
        QCOMPARE(fix.time.second, 50);
        // date, speed and course are RMC's only
        QCOMPARE(fix.time.day, 77);
        QCOMPARE(fix.time.month, 77);
        QCOMPARE(fix.time.year, 77);
        QCOMPARE(fix.speed, 777.0f);
        QCOMPARE(fix.course, 777.0f);
    }

    // Each row pairs an RMC time field and date field with the calendar moment parseSentence
    // should give after carrying any overflow upward.
    void dateNormalisation_data()
    {
        QTest::addColumn<QByteArray>("time");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QDateTime>("expected");
        auto at = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
        };
        QTest::newRow("plain") << QByteArray("081500") << QByteArray("150624")
                               << at(2024, 6, 15, 8, 15, 0);
        // Second 60 is accepted as a leap second and carries through minute and hour: 23:59:60 on
        // 23 March becomes 00:00 on 24 March.
        QTest::newRow("leap second carries to the day") << QByteArray("235960") << QByteArray("230324")
                                                        << at(2024, 3, 24, 0, 0, 0);
        // 2023 is not a leap year, so hour 24 on 28 February lands on 1 March. The 2024 row below
        // stays in February, on the 29th.
        QTest::newRow("hour 24, February 2023") << QByteArray("240000") << QByteArray("280223")
                                                << at(2023, 3, 1, 0, 0, 0);
        QTest::newRow("hour 24, February 2024") << QByteArray("240000") << QByteArray("280224")
                                                << at(2024, 2, 29, 0, 0, 0);
        QTest::newRow("hour 24, 29 February") << QByteArray("240000") << QByteArray("290224")
                                              << at(2024, 3, 1, 0, 0, 0);
        // April has 30 days, so 24:10:00 on the 30th becomes 00:10 on 1 May, with the minutes
        // kept.
        QTest::newRow("hour 24, end of April") << QByteArray("241000") << QByteArray("300424")
                                               << at(2024, 5, 1, 0, 10, 0);
        // Year 99 reads as 2099, and the carry out of 31 December moves it to 2100.
        QTest::newRow("leap second on new year's eve") << QByteArray("235960")
                                                       << QByteArray("311299")
                                                       << at(2100, 1, 1, 0, 0, 0);
        // The ".75" after the seconds is dropped rather than rounded, so seconds stay at 10.
        QTest::newRow("fractional seconds ignored") << QByteArray("101010.75")
                                                    << QByteArray("010125")
                                                    << at(2025, 1, 1, 10, 10, 10);
    }
    void dateNormalisation()
    {
        QFETCH(QByteArray, time);
        QFETCH(QByteArray, date);
        QFETCH(QDateTime, expected);
        CGPSRMCParse parser;
        GpsFix fix = sentinelFix();
        // Position and speed are fixed, so only the time and date fields differ between rows.
        QVERIFY(parser.parseSentence(
            nmea("GNRMC," + time + ",A,4807.038,N,01131.000,E,0.0,0.0," + date + ",,").constData(),
            &fix));
        const GpsDateTime &t = fix.time;
        // Building a QDateTime from all six fields checks them in one comparison; any wrong field
        // gives a different moment.
        QCOMPARE(QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)),
                 expected);
    }

    void normaliseCarriesInOrder()
    {
        // minute 59 + carried second makes hour 24, which then carries into the month
        GpsDateTime t{60, 59, 23, 31, 12, 24};
        // Trace: second 60 becomes 0 and minute 60; that becomes 0 and hour 24; that becomes 0 and
        // day 32 of December; that becomes 1 January with month 13 rolling to 1. Year 24 ends as
        // 2025, so this call also widens two-digit years.
        CGPSRMCParse::normalizeDateTime(&t);
        QCOMPARE(t.year, 2025);
        QCOMPARE(t.month, 1);
        QCOMPARE(t.day, 1);
        QCOMPARE(t.hour, 0);
        QCOMPARE(t.minute, 0);
        QCOMPARE(t.second, 0);
    }

    // Every row must make parseSentence return false while the fix still equals the sentinel. A
    // refused sentence therefore writes no member before it is rejected.
    void refusedSentencesWriteNothing_data()
    {
        QTest::addColumn<QByteArray>("sentence");
        const QByteArray rmc = kRmcBody;
        // with() swaps one substring of the RMC body and recomputes the checksum, so the row is
        // refused for the changed field and not for a stale checksum.
        auto with = [&](const char *from, const char *to) {
            return nmea(QByteArray(rmc).replace(from, to));
        };
        QTest::newRow("status V") << with(",A,", ",V,");
        QTest::newRow("status empty") << with(",A,", ",,");
        // Only quality 1 is accepted in these rows: 0 and 2 are refused.
        QTest::newRow("GGA quality 0") << nmea(QByteArray(kGgaBody).replace(",W,1,", ",W,0,"));
        QTest::newRow("GGA quality 2") << nmea(QByteArray(kGgaBody).replace(",W,1,", ",W,2,"));
        // GGA needs the GN talker even though RMC accepts both GP and GN.
        QTest::newRow("GP talker GGA") << nmea(QByteArray(kGgaBody).replace("GNGGA", "GPGGA"));
        // The identifier must match exactly; extra letters after it are refused.
        QTest::newRow("identifier with more") << with("GPRMC", "GPRMCX");
        QTest::newRow("other sentence") << nmea("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
        QTest::newRow("no dollar") << QByteArray(kRmcBody);
        QByteArray badSum = nmea(rmc);
        // Makes the last hex digit different: '1' if it was '0', otherwise '0'.
        badSum[badSum.size() - 1] = badSum.endsWith('0') ? '1' : '0';
        QTest::newRow("bad checksum") << badSum;
        // The checksum must be exactly two hex digits and must end the sentence, as the next two
        // rows also show.
        QTest::newRow("checksum not hex") << "$" + rmc + "*G1";
        QTest::newRow("checksum one digit") << "$" + rmc + "*6";
        QTest::newRow("text after checksum") << nmea(rmc) + "xx";
        QTest::newRow("cut after latitude") << nmea("GPRMC,123519,A,4807.038,N");
        // RMC needs its date field; without it the sentence is refused rather than read partly.
        QTest::newRow("no date field") << nmea("GPRMC,123519,A,4807.038,N,01131.000,W,022.4,084.4");
        QTest::newRow("GGA cut before quality") << nmea("GNGGA,092750.000,5321.6802,N,00630.3372,W");
        QTest::newRow("empty latitude") << with("4807.038", "");
        QTest::newRow("empty time") << with("123519", "");
        QTest::newRow("latitude 91") << with("4807.038", "9100.000");
        // 9030.000 is 90 degrees 30 minutes, which is 90.5 degrees and above the 90 limit.
        QTest::newRow("latitude 90.5") << with("4807.038", "9030.000");
        // A minutes part of 60 or more is refused even when the degrees are in range.
        QTest::newRow("minutes 60") << with("4807.038", "4860.000");
        QTest::newRow("longitude 181") << with("01131.000", "18100.000");
        QTest::newRow("hemisphere X") << with(",N,", ",X,");
        QTest::newRow("hemisphere missing") << with(",W,022.4", ",,022.4");
        QTest::newRow("letter in latitude") << with("4807.038", "48O7.038");
        QTest::newRow("sign in longitude") << with("01131.000", "-1131.000");
        // Inside a sentence a second point is refused, although textToDouble on its own accepts
        // "1.2.3".
        QTest::newRow("two points") << with("4807.038", "4807.0.38");
        // 21 characters is one past the 20-character field limit that fieldReaders checks
        // directly.
        QTest::newRow("21-character number") << with("4807.038", "4807.0380000000000000");
        QTest::newRow("letter in speed") << with("022.4", "22x");
        // A course of 400 is refused, while the reference 084.4 is accepted.
        QTest::newRow("course 400") << with("084.4", "400.0");
        QTest::newRow("time with letters") << with("123519", "12a519");
        QTest::newRow("time too short") << with("123519", "1235");
        // Hour 25 is refused. Hour 24 and second 60 pass in RMC, as the dateNormalisation rows
        // show.
        QTest::newRow("hour 25") << with("123519", "253519");
        QTest::newRow("minute 60") << with("123519", "126019");
        QTest::newRow("second 61") << with("123519", "123561");
        QTest::newRow("month 13") << with("230394", "231394");
        QTest::newRow("day 0") << with("230394", "000394");
        // The date is checked against the calendar, not just each field's range: 31 April and 29
        // February 2023 are both refused.
        QTest::newRow("31 April") << with("230394", "310494");
        QTest::newRow("29 February 2023") << with("230394", "290223");
        QTest::newRow("date with letters") << with("230394", "2303x4");
        // GGA refuses the hour 24 that RMC carries into the next day.
        QTest::newRow("GGA hour 24") << nmea(QByteArray(kGgaBody).replace("092750", "240000"));
        QTest::newRow("empty") << QByteArray("");
        // "$" + the 64-byte body + "," + 200 zeros makes 266 characters.
        QTest::newRow("over 256 characters") << "$" + rmc + "," + QByteArray(200, '0');
    }
    void refusedSentencesWriteNothing()
    {
        QFETCH(QByteArray, sentence);
        CGPSRMCParse parser;
        const GpsFix before = sentinelFix();
        GpsFix fix = before;
        QVERIFY(!parser.parseSentence(sentence.constData(), &fix));
        QVERIFY(sameFix(fix, before));
    }

    // A null sentence or a null fix makes parseSentence return false rather than read or write
    // through the pointer.
    void nullTextRefused()
    {
        CGPSRMCParse parser;
        GpsFix fix = sentinelFix();
        QVERIFY(!parser.parseSentence(nullptr, &fix));
        QVERIFY(!parser.parseSentence(nmea(kRmcBody).constData(), nullptr));
    }
};

// Calls the parser's static helpers directly: number readers, field lookup, digit formatting and
// the UTF-8 to GB18030 conversion.
class TestGpsNumbers : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the value returned and the success flag. A value is returned even on failure:
    // the digits read before the first character that is not a digit or point.
    void readers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ddmm.mmm") << QByteArray("4807.038") << 4807.038 << true;
        // Reads 1, then .2 adds 0.2. The second point restarts the scale at tenths, so 3 adds 0.3,
        // giving 1.5.
        QTest::newRow("second point restarts the scale") << QByteArray("1.2.3") << 1.5 << true;
        // Empty text and a lone point both read as 0 and count as success.
        QTest::newRow("empty") << QByteArray("") << 0.0 << true;
        QTest::newRow("point only") << QByteArray(".") << 0.0 << true;
        // A sign stops reading at once, so the result is 0 and failure.
        QTest::newRow("sign") << QByteArray("-5") << 0.0 << false;
        QTest::newRow("letter after digits") << QByteArray("12a") << 12.0 << false;
        // textToDouble reads to the end of the text, so a comma counts as a bad character here,
        // unlike in the field readers.
        QTest::newRow("comma is not a digit") << QByteArray("7,8") << 7.0 << false;
    }
    void readers()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        QFETCH(bool, ok);
        // The flag starts as the opposite of the expected result, which proves the reader writes
        // it on both success and failure.
        bool good = !ok;
        QCOMPARE(CGPSRMCParse::textToDouble(text.constData(), &good), value);
        QCOMPARE(good, ok);
        good = !ok;
        QCOMPARE(CGPSRMCParse::textToFloat(text.constData(), &good), float(value));
        QCOMPARE(good, ok);
    }

    // The field readers stop at the next comma and accept at most 20 characters. A 21-character
    // field gives 0 and failure, not its first 20 digits.
    void fieldReaders_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ends at comma") << QByteArray("022.4,084.4") << 22.4 << true;
        QTest::newRow("empty field") << QByteArray(",5") << 0.0 << true;
        QTest::newRow("20 characters") << QByteArray("00000000000000000012") << 12.0 << true;
        QTest::newRow("21 characters") << QByteArray("000000000000000000012") << 0.0 << false;
    }
    void fieldReaders()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, value);
        QFETCH(bool, ok);
        bool good = !ok;
        QCOMPARE(CGPSRMCParse::fieldToDouble(text.constData(), &good), value);
        QCOMPARE(good, ok);
        // fieldToFloat takes no flag but follows the same rules, including 0 for the over-long
        // field.
        QCOMPARE(CGPSRMCParse::fieldToFloat(text.constData()), float(value));
    }

    // fieldPos returns the offset where field n starts, counting commas from field 0. In "a,b,c",
    // field 2 starts after two commas, at offset 4.
    void fieldPos_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("pos");
        QTest::newRow("field 0") << QByteArray("a,b,c") << 0 << 0;
        QTest::newRow("field 2") << QByteArray("a,b,c") << 2 << 4;
        QTest::newRow("empty last field") << QByteArray("a,b,") << 2 << 4;
        QTest::newRow("missing field") << QByteArray("a,b") << 3 << 4;
        QTest::newRow("empty text") << QByteArray("") << 2 << 0;
    }
    void fieldPos()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, n);
        QFETCH(int, pos);
        QCOMPARE(int(CGPSRMCParse::fieldPos(n, text.constData())), pos);
    }

    // formatTwoDigits writes values from 0 to 999999 in decimal with at least two digits. For
    // anything else it writes only the terminator. Either way it returns a pointer to the
    // terminator.
    void formatTwoDigits_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("0") << 0 << QByteArray("00");
        QTest::newRow("9") << 9 << QByteArray("09");
        QTest::newRow("10") << 10 << QByteArray("10");
        QTest::newRow("999999") << 999999 << QByteArray("999999");
        QTest::newRow("negative") << -1 << QByteArray("");
        QTest::newRow("too large") << 1000000 << QByteArray("");
    }
    void formatTwoDigits()
    {
        QFETCH(int, value);
        QFETCH(QByteArray, text);
        char out[8];
        // Prefilling with 'x' makes a missing terminator or a wrong end pointer show up as extra
        // characters.
        std::memset(out, 'x', sizeof out);
        char *end = CGPSRMCParse::formatTwoDigits(value, out);
        QCOMPARE(QByteArray(out), text);
        QCOMPARE(int(end - out), text.size());
        QCOMPARE(*end, '\0');
    }

    // utf8ToAnsi must match QTextCodec's GB18030 output for valid text. Malformed bytes are
    // dropped, while unpaired surrogates, code points above 16 bits and overlong forms of a
    // visible character become '?'.
    void utf8ToLocal_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("local");
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        QTest::newRow("ascii") << QByteArray("GPS:$GNRMC;") << QByteArray("GPS:$GNRMC;");
        QTest::newRow("chinese") << QString::fromUtf8("车辆A").toUtf8()
                                 << gb->fromUnicode(QString::fromUtf8("车辆A"));
        QTest::newRow("latin accent") << QString::fromUtf8("é;").toUtf8()
                                      << gb->fromUnicode(QString::fromUtf8("é;"));
        // Continuation bytes with no lead byte, and FE or FF, are dropped without a placeholder.
        QTest::newRow("stray continuation and FE FF skipped") << QByteArray("a\x80\xBF\xFE\xFF" "b")
                                                              << QByteArray("ab");
        // A sequence cut short by the end of the text is dropped.
        QTest::newRow("cut short at the end") << QByteArray("ab\xE4\xB8") << QByteArray("ab");
        // An overlong form of NUL adds nothing, so it cannot end the output early.
        QTest::newRow("overlong NUL adds nothing") << QByteArray("a\xC0\x80" "b") << QByteArray("ab");
        QTest::newRow("unpaired surrogate") << QByteArray("a\xED\xA0\x80" "b") << QByteArray("a?b");
        // U+1003B and U+14E2D: their low 16 bits are ";" and a Chinese character
        QTest::newRow("four bytes, low bits a separator") << QByteArray("a\xF0\x90\x80\xBB" "b")
                                                         << QByteArray("a?b");
        QTest::newRow("four bytes, low bits a character") << QByteArray("a\xF0\x94\xB8\xAD" "b")
                                                         << QByteArray("a?b");
        QTest::newRow("emoji") << QString::fromUtf8("车😀A").toUtf8()
                               << gb->fromUnicode(QString::fromUtf8("车")) + "?A";
        // An overlong form of ';' becomes '?' and never a real ';', so it cannot split a record
        // into parts.
        QTest::newRow("overlong separator") << QByteArray("a\xC0\xBB" "b") << QByteArray("a?b");
        // When ';' interrupts a sequence, the broken sequence becomes '?' and the ';' itself is
        // kept.
        QTest::newRow("sequence broken by a separator")
            << QByteArray("a\xE4\xB8;b") << QByteArray("a?;b");
    }
    void utf8ToLocal()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, local);
        char out[64];
        const size_t n = CGPSRMCParse::utf8ToAnsi(utf8.constData(), out, sizeof out);
        QCOMPARE(QByteArray(out, int(n)), local);
        // The output is terminated directly after the n bytes reported.
        QCOMPARE(out[n], '\0');
    }

    void utf8ToLocalStaysInsideTheBuffer()
    {
        // Twenty three-byte characters make 60 UTF-8 bytes for a 9-byte buffer.
        const QByteArray chinese = QString::fromUtf8("中").toUtf8().repeated(20);
        char out[9];
        std::memset(out, 'x', sizeof out);
        const size_t n = CGPSRMCParse::utf8ToAnsi(chinese.constData(), out, sizeof out);
        // Conversion stops early: the count stays below the buffer size and the terminator lands
        // inside it.
        QVERIFY(n < sizeof out);
        QCOMPARE(out[n], '\0');
    }
};

// Exercises parseRecord on text split by ';' into parts tagged GPS:, G-SENSOR:, INFO: and STATUS:.
// It returns 0 when accepted and -1 or -2 when refused, and writes outputs only for parts present.
class TestGpsRecord : public QObject
{
    Q_OBJECT
private slots:
    void fullRecord()
    {
        CGPSRMCParse parser;
        Outputs o;
        const QByteArray record = "GPS:" + nmea(kRmcBody) + ";G-SENSOR:+0.50,-1.25,+9.80;"
                                  + "INFO:" + QString::fromUtf8("粤B12345").toUtf8()
                                  + ";STATUS:10110001;";
        QCOMPARE(parser.parseRecord(record.constData(), record.size(), &o.fix, &o.g, o.info,
                                    o.status),
                 0);
        QCOMPARE(o.fix.latDegrees, 48);
        // Default axes {1, 2, 0}: value[0] takes field 1 (-1.25), value[1] field 2 (9.80) and
        // value[2] field 0 (0.50).
        QCOMPARE(o.g.value[0], -1.25f);
        QCOMPARE(o.g.value[1], 9.8f);
        QCOMPARE(o.g.value[2], 0.5f);
        // The INFO text goes through the same GB18030 conversion as utf8ToAnsi.
        QCOMPARE(QByteArray(o.info),
                 QTextCodec::codecForName("GB18030")->fromUnicode(QString::fromUtf8("粤B12345")));
        // Each STATUS character becomes one int, in order: "10110001" gives 1,0,1,1,0,0,0,1.
        const int32_t status[8] = {1, 0, 1, 1, 0, 0, 0, 1};
        QVERIFY(std::memcmp(o.status, status, sizeof status) == 0);
    }

    // Each row gives an axis mapping for setAxisFields and the vector expected from the G-SENSOR
    // text.
    void gsensorAxes_data()
    {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QList<int>>("axes");
        QTest::addColumn<QList<float>>("vector");
        const QList<int> defaults{1, 2, 0};
        QTest::newRow("default axes") << QByteArray("+0.50,-1.25,+9.80") << defaults
                                      << QList<float>{-1.25f, 9.8f, 0.5f};
        QTest::newRow("identity axes") << QByteArray("+0.50,-1.25,+9.80") << QList<int>{0, 1, 2}
                                       << QList<float>{0.5f, -1.25f, 9.8f};
        QTest::newRow("value without a sign is positive and whole")
            << QByteArray("+0.50,1.50,+9.80") << defaults << QList<float>{1.5f, 9.8f, 0.5f};
        QTest::newRow("values without signs") << QByteArray("0.50,12,9.80") << defaults
                                              << QList<float>{12.0f, 9.8f, 0.5f};
        // A third field that is absent reads as 0.
        QTest::newRow("missing field is zero") << QByteArray("+0.50,-1.25") << defaults
                                               << QList<float>{-1.25f, 0.0f, 0.5f};
        QTest::newRow("empty field is zero") << QByteArray("+0.50,,+9.80") << defaults
                                             << QList<float>{0.0f, 9.8f, 0.5f};
        // Index -1 and index 9 name no field and give 0; index 0 takes "+1".
        QTest::newRow("negative axis index is zero") << QByteArray("+1,+2,+3") << QList<int>{-1, 0, 9}
                                                     << QList<float>{0.0f, 1.0f, 0.0f};
    }
    void gsensorAxes()
    {
        QFETCH(QByteArray, part);
        QFETCH(QList<int>, axes);
        QFETCH(QList<float>, vector);
        CGPSRMCParse parser;
        // The mapping is set on the parser before parseRecord so it applies to this record's
        // G-SENSOR part.
        parser.setAxisFields(axes[0], axes[1], axes[2]);
        Outputs o;
        const QByteArray record = "GPS:" + nmea(kRmcBody) + ";G-SENSOR:" + part + ";";
        QCOMPARE(parser.parseRecord(record.constData(), record.size(), &o.fix, &o.g, o.info,
                                    o.status),
                 0);
        for (int j = 0; j < 3; ++j)
            QCOMPARE(o.g.value[j], vector[j]);
    }

    // The GPS part is always valid and only the tail varies. Each row lists the info and status
    // the outputs must hold afterwards.
    void partsLeftOutKeepOldValues_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QList<int>>("status");
        const QList<int> kept{7, 7, 7, 7, 7, 7, 7, 7};
        QTest::newRow("nothing but GPS") << QByteArray() << QByteArray("previous") << kept;
        QTest::newRow("empty INFO") << QByteArray("INFO:;") << QByteArray("previous") << kept;
        QTest::newRow("four status digits")
            << QByteArray("STATUS:0101;") << QByteArray("previous")
            << QList<int>{0, 1, 0, 1, 7, 7, 7, 7};
        // Each of the eight status places takes its character only if it is a digit and otherwise
        // keeps its old value: '1','x','0',' ','1','-','9','?' gives 1,7,0,7,1,7,9,7.
        QTest::newRow("status places without a digit")
            << QByteArray("STATUS:1x0 1-9?;") << QByteArray("previous")
            << QList<int>{1, 7, 0, 7, 1, 7, 9, 7};
        // Only the first eight characters are read, so the trailing "01" is ignored.
        QTest::newRow("status with more than eight digits")
            << QByteArray("STATUS:9865432101;") << QByteArray("previous")
            << QList<int>{9, 8, 6, 5, 4, 3, 2, 1};
        QTest::newRow("later part replaces an earlier one")
            << QByteArray("INFO:first;INFO:second;") << QByteArray("second") << kept;
        // One bad value refuses the whole G-SENSOR part: all three axes keep 7 and the record
        // still returns 0.
        QTest::newRow("G-sensor with a letter is refused")
            << QByteArray("G-SENSOR:+1,+2x,+3;") << QByteArray("previous") << kept;
        QTest::newRow("untagged part ignored") << QByteArray("SPEED:12;") << QByteArray("previous")
                                               << kept;
        // CR and LF before a tag do not stop it being found, and the STATUS part after it is still
        // read.
        QTest::newRow("tag after a line break") << QByteArray("\r\nINFO:after the break;STATUS:0101;")
                                                << QByteArray("after the break")
                                                << QList<int>{0, 1, 0, 1, 7, 7, 7, 7};
        // Text after the final ';' is not treated as a part, so the second INFO never applies.
        QTest::newRow("text after the last separator ignored")
            << QByteArray("INFO:kept;INFO:dropped") << QByteArray("kept") << kept;
        // The four-byte character becomes '?', and both the rest of INFO and the following STATUS
        // part are still read.
        QTest::newRow("four-byte character keeps the INFO whole")
            << QByteArray("INFO:bus \xF0\x90\x80\xBB" "101;STATUS:0101;") << QByteArray("bus ?101")
            << QList<int>{0, 1, 0, 1, 7, 7, 7, 7};
    }
    // A part's text starts after its tag wherever the tag stands in the part.
    void tagInsideAPart()
    {
        CGPSRMCParse parser;
        Outputs o;
        // "x " before the GPS tag and a space before INFO lie inside their parts and are skipped.
        const QByteArray record = "x GPS:" + nmea(kRmcBody) + "; INFO:late;";
        QCOMPARE(parser.parseRecord(record.constData(), record.size(), &o.fix, &o.g, o.info, o.status), 0);
        QCOMPARE(o.fix.latDegrees, 48);
        QCOMPARE(QByteArray(o.info), QByteArray("late"));
    }

    void partsLeftOutKeepOldValues()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QByteArray, info);
        QFETCH(QList<int>, status);
        CGPSRMCParse parser;
        Outputs o;
        const QByteArray record = "GPS:" + nmea(kRmcBody) + ";" + tail;
        QCOMPARE(parser.parseRecord(record.constData(), record.size(), &o.fix, &o.g, o.info,
                                    o.status),
                 0);
        QCOMPARE(QByteArray(o.info), info);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(int(o.status[i]), status[i]);
        // No tail has a valid G-SENSOR part, so value[0] must keep its 7.
        QCOMPARE(o.g.value[0], 7.0f);
    }

    void refusedRecordsWriteNothing_data()
    {
        QTest::addColumn<QByteArray>("record");
        // The other lengths are passed as given, so too-long, negative and short lengths can be
        // tested.
        QTest::addColumn<int>("length"); // -2: the record's size
        QTest::addColumn<int>("result");
        const QByteArray good = "GPS:" + nmea(kRmcBody) + ";G-SENSOR:+1,+2,+3;INFO:x;STATUS:11111111;";
        // A record with no ';' at all returns -2, even though its sentence is valid.
        QTest::newRow("no separator, valid sentence") << ("GPS:" + nmea(kRmcBody)) << -2 << -2;
        // A GPS part after the last ';' is never read, so the record has no GPS part and returns
        // -1.
        QTest::newRow("GPS after the last separator")
            << ("INFO:x;GPS:" + nmea(kRmcBody)) << -2 << -1;
        QTest::newRow("no GPS part") << QByteArray("INFO:x;STATUS:11111111;") << -2 << -1;
        // Changing status A to V refuses the sentence. G-SENSOR, INFO and STATUS must then stay
        // unwritten as well, so no part applies unless the sentence is accepted.
        QTest::newRow("rejected sentence keeps the other parts")
            << QByteArray(good).replace(",A,", ",V,") << -2 << -1;
        // Padding with spaces to 257 bytes goes one past the 256-byte limit that
        // longestRecordIsRead reaches exactly.
        QTest::newRow("length 257") << good + QByteArray(257 - good.size(), ' ') << 257 << -1;
        QTest::newRow("negative length") << good << -1 << -1;
        // The first 20 bytes end inside the sentence before any ';', which gives -2.
        QTest::newRow("length cuts the record short") << good << 20 << -2;
        QTest::newRow("only separators") << QByteArray(256, ';') << -2 << -1;
        // Neither row has a ';' before reading stops: FF bytes contain none, and the NUL ends the
        // text before it. Both give -2.
        QTest::newRow("only FF bytes") << QByteArray(256, '\xFF') << -2 << -2;
        QTest::newRow("NUL before the separator") << QByteArray("GPS:\0;", 6) << -2 << -2;
        // The only ';' comes before "GPS:", so the GPS tag lies after the last separator and the
        // result is -1.
        QTest::newRow("overlong multibyte junk")
            << QByteArray(250, '\xC3') + ";GPS:" << -2 << -1;
    }
    void refusedRecordsWriteNothing()
    {
        QFETCH(QByteArray, record);
        QFETCH(int, length);
        QFETCH(int, result);
        CGPSRMCParse parser;
        Outputs o;
        const GpsFix before = o.fix;
        const int n = length == -2 ? record.size() : length;
        QCOMPARE(parser.parseRecord(record.constData(), n, &o.fix, &o.g, o.info, o.status), result);
        // All four outputs must still hold their preload for every refused row.
        QVERIFY(sameFix(o.fix, before));
        QCOMPARE(o.g.value[0], 7.0f);
        QCOMPARE(QByteArray(o.info), QByteArray("previous"));
        QCOMPARE(int(o.status[0]), 7);
    }

    void longestRecordIsRead()
    {
        // 256 bytes exactly, the info text filling what the sentence leaves
        QByteArray record = "GPS:" + nmea(kRmcBody) + ";INFO:";
        // Fills with 'i' up to byte 255 and closes with ';' to make exactly 256 bytes.
        record += QByteArray(255 - record.size(), 'i') + ";";
        QCOMPARE(record.size(), 256);
        CGPSRMCParse parser;
        Outputs o;
        QCOMPARE(parser.parseRecord(record.constData(), record.size(), &o.fix, &o.g, o.info,
                                    o.status),
                 0);
        // The INFO text is the run of 'i' between the tag and the final ';': 255 minus the tag's
        // offset minus its 5 characters.
        QCOMPARE(QByteArray(o.info), QByteArray(255 - int(record.indexOf("INFO:")) - 5, 'i'));
    }

    void nullOutputsAreSkipped()
    {
        const QByteArray record = "GPS:" + nmea(kRmcBody) + ";G-SENSOR:+1,+2,+3;INFO:x;STATUS:1;";
        CGPSRMCParse parser;
        GpsFix fix = sentinelFix();
        // A null pointer skips that output. The fix alone is enough for 0, but with all four null
        // the result is -1.
        QCOMPARE(parser.parseRecord(record.constData(), record.size(), &fix, nullptr, nullptr,
                                    nullptr),
                 0);
        QCOMPARE(parser.parseRecord(record.constData(), record.size(), nullptr, nullptr, nullptr,
                                    nullptr),
                 -1);
        // A null record with length 0 gives -2; with length 5 it gives -1.
        QCOMPARE(parser.parseRecord(nullptr, 0, &fix, nullptr, nullptr, nullptr), -2);
        QCOMPARE(parser.parseRecord(nullptr, 5, &fix, nullptr, nullptr, nullptr), -1);
    }

    void fuzzFindingsStayFixed()
    {
        // inputs kept from fuzzing runs: each must parse without fault
        const QDir dir(clienttest::testData("/gps/fuzz"));
        // Every file in the data directory is parsed as one record and must return 0, -1 or -2.
        const QStringList files = dir.entryList(QDir::Files);
        for (const QString &name : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            CGPSRMCParse parser;
            Outputs o;
            const int r = parser.parseRecord(bytes.constData(), bytes.size(), &o.fix, &o.g,
                                             o.info, o.status);
            // The file name goes into the failure message so the input that failed can be found.
            QVERIFY2(r == 0 || r == -1 || r == -2, qPrintable(name));
        }
    }
};

// Runs the three test objects in turn and ORs their results, so the exit status is nonzero if any
// fails. Each object lives in its own block and is destroyed before the next one starts.
static int testMain(int argc, char **argv)
{
    int status = 0;
    {
        TestGpsSentence t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestGpsNumbers t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestGpsRecord t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(testMain)

#include "tst_gpsrecord.moc"
