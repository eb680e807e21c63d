/*
 * Splits a device record into tagged parts and parses its GPS sentence into a fix, with optional
 * g-sensor, info and status parts. parseRecord bounds and copies the record, converts its UTF-8 to
 * the local GB18030 encoding with utf8ToAnsi, then cuts it at each ';' and files every part under
 * the first tag it contains. The GPS part goes to parseSentence, which checks the NMEA checksum
 * and reads an RMC or GGA sentence through the Fields splitter and the number readers. Only the
 * g-sensor reader depends on object state: the axis-to-field map set by the constructor or by
 * setAxisFields.
 */
#include "cgpsrmcparse.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>

#include <cstdio>
#include <cstring>

namespace {

// The slot order matches kTags; a part is filed under the first tag found in that order.
enum Slot { GpsSlot, GSensorSlot, InfoSlot, StatusSlot, SlotCount };
const char *const kTags[SlotCount] = {"GPS:", "G-SENSOR:", "INFO:", "STATUS:"};

// Each slot holds one part of at most MaxRecord bytes plus its terminator.
const size_t kSlotSize = CGPSRMCParse::MaxRecord + 1;
const size_t kConvertedSize = 2 * CGPSRMCParse::MaxRecord + 1;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Value of one hex digit in either case, or -1, which the checksum reader takes as a malformed
// "*hh".
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Fields of one sentence, each ending at a comma or at the end of the text.
struct Fields
{
    // Fields past the 32nd are dropped, so count never exceeds Max; text with no comma gives one
    // field, and empty text gives one field of length 0.
    enum { Max = 32 };
    const char *start[Max];
    size_t length[Max];
    int count = 0;

    explicit Fields(const char *s)
    {
        const char *p = s;
        for (;;) {
            const char *e = std::strchr(p, ',');
            const size_t n = e ? size_t(e - p) : std::strlen(p);
            if (count < Max) {
                start[count] = p;
                length[count] = n;
                ++count;
            }
            if (!e)
                break;
            p = e + 1;
        }
    }
    // True only when field k exists and matches text exactly in length and bytes, so "$GPRMC" does
    // not match "$GPRMCX".
    bool is(int k, const char *text) const
    {
        return k < count && length[k] == std::strlen(text)
               && std::strncmp(start[k], text, length[k]) == 0;
    }
};

// Digits and a single point only, at most 20 characters; empty gives 0 when not required.
bool readNumber(const Fields &f, int k, bool required, double *value)
{
    if (k >= f.count)
        return false;
    if (f.length[k] == 0) {
        *value = 0;
        return !required;
    }
    // Signs, exponents and spaces fail here, so the converter only sees digits and at most one
    // point; for example, "12.3.4" fails with two points.
    int points = 0;
    for (size_t i = 0; i < f.length[k]; ++i) {
        const char c = f.start[k][i];
        if (c == '.')
            ++points;
        else if (!isDigit(c))
            return false;
    }
    if (points > 1)
        return false;
    bool ok = false;
    *value = CGPSRMCParse::fieldToDouble(f.start[k], &ok);
    return ok;
}

// The field is validated with readNumber first, then converted in single precision; an empty field
// gives 0 and succeeds.
bool readFloat(const Fields &f, int k, float *value)
{
    double check = 0;
    if (!readNumber(f, k, false, &check))
        return false;
    bool ok = false;
    *value = f.length[k] ? CGPSRMCParse::fieldToFloat(f.start[k], &ok) : 0.0f;
    return f.length[k] == 0 || ok;
}

// The caller must already have checked that both characters are digits.
int digitPair(const char *p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

// hhmmss with optional fractional seconds.
bool validTimeField(const Fields &f, int k)
{
    // "123519" and "123519.00" pass, and so does "123519." with no fraction digits; a length below
    // six or any non-digit after the point fails.
    if (k >= f.count || f.length[k] < 6)
        return false;
    const char *p = f.start[k];
    for (int i = 0; i < 6; ++i)
        if (!isDigit(p[i]))
            return false;
    if (f.length[k] > 6) {
        if (p[6] != '.')
            return false;
        for (size_t i = 7; i < f.length[k]; ++i)
            if (!isDigit(p[i]))
                return false;
    }
    return true;
}

bool validDateField(const Fields &f, int k)
{
    if (k >= f.count || f.length[k] != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!isDigit(f.start[k][i]))
            return false;
    return true;
}

// Gregorian rule: 2000 is a leap year, 2100 is not.
bool leapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int month, int year)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12; parseSentence checks that before calling.
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// The parsed position is kept apart from the fix, so nothing is stored until both coordinates
// pass.
struct Position
{
    int32_t latDegrees = 0, latMinutes = 0, lonDegrees = 0, lonMinutes = 0;
    double latitude = 0, longitude = 0;
    char ns = 0, ew = 0;
};

// ddmm.mmmm: degrees as the whole part / 100, minutes narrowed to single precision.
bool splitDegrees(double raw, int maxDegrees, int32_t *degrees, int32_t *minutes, double *value)
{
    // !(raw >= 0) also rejects NaN; the upper bound (9100 for latitude) keeps the integer cast in
    // range.
    if (!(raw >= 0) || raw >= (maxDegrees + 1) * 100.0)
        return false;
    // Worked example: 3723.2475 gives d = 37, m = 23.2475 and v = 37.38746; minutes are stored as
    // 23247, thousandths of a minute, truncated.
    const int32_t d = static_cast<int32_t>(raw) / 100;
    const float m = static_cast<float>(raw - d * 100);
    if (m >= 60.0f)
        return false;
    const double v = d + static_cast<double>(m) / 60.0;
    // Whole degrees at the limit with nonzero minutes, such as 9030 (90.5 degrees), are refused.
    if (v > maxDegrees)
        return false;
    *degrees = d;
    *minutes = static_cast<int32_t>(m * 1000.0f);
    *value = v;
    return true;
}

bool readPosition(const Fields &f, int latField, Position *pos)
{
    const int nsField = latField + 1, lonField = latField + 2, ewField = latField + 3;
    // Checking ewField < count covers the three lower fields too; each hemisphere field must be
    // one letter.
    if (ewField >= f.count || f.length[nsField] != 1 || f.length[ewField] != 1)
        return false;
    pos->ns = f.start[nsField][0];
    pos->ew = f.start[ewField][0];
    if ((pos->ns != 'N' && pos->ns != 'S') || (pos->ew != 'E' && pos->ew != 'W'))
        return false;
    double lat = 0, lon = 0;
    if (!readNumber(f, latField, true, &lat) || !readNumber(f, lonField, true, &lon))
        return false;
    if (!splitDegrees(lat, 90, &pos->latDegrees, &pos->latMinutes, &pos->latitude)
        || !splitDegrees(lon, 180, &pos->lonDegrees, &pos->lonMinutes, &pos->longitude))
        return false;
    // Only the decimal value is signed, west and south negative; the degree and minute parts keep
    // the magnitude.
    if (pos->ew == 'W')
        pos->longitude = -pos->longitude;
    if (pos->ns == 'S')
        pos->latitude = -pos->latitude;
    return true;
}

void storePosition(const Position &pos, GpsFix *fix)
{
    fix->nsLetter = pos.ns;
    fix->ewLetter = pos.ew;
    fix->latDegrees = pos.latDegrees;
    fix->latMinutes = pos.latMinutes;
    fix->lonDegrees = pos.lonDegrees;
    fix->lonMinutes = pos.lonMinutes;
    fix->latitude = pos.latitude;
    fix->longitude = pos.longitude;
}

// Copies at most size - 1 bytes and always terminates.
void boundedCopy(char *dst, size_t size, const char *src, size_t length)
{
    // size must be at least 1; a length beyond the room is cut to size - 1.
    const size_t n = length < size ? length : size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

QTextCodec *localCodec()
{
    // Looked up once; when the codec is null, utf8ToAnsi writes '?' for every non-ASCII character.
    static QTextCodec *const codec = QTextCodec::codecForName("GB18030");
    return codec;
}

} // namespace

// Default axis map: g-sensor value 0 comes from field 1, value 1 from field 2, and value 2 from
// field 0.
CGPSRMCParse::CGPSRMCParse()
    : m_axis{1, 2, 0}
{
}

CGPSRMCParse::~CGPSRMCParse() = default;

// A negative field number leaves that axis at 0.
void CGPSRMCParse::setAxisFields(int32_t first, int32_t second, int32_t third)
{
    m_axis[0] = first;
    m_axis[1] = second;
    m_axis[2] = third;
}

int CGPSRMCParse::parseRecord(const char *record, int length, GpsFix *fix, GSensorVector *gsensor,
                              char *info, int32_t *status)
{
    // A null record is allowed only with length 0, which gives an empty input and so NoSeparator.
    if (length < 0 || length > MaxRecord || (!record && length > 0))
        return Refused;

    // Zero-filled, so the copy is terminated whatever its length.
    char input[MaxRecord + 1] = {};
    if (length > 0)
        std::memcpy(input, record, size_t(length));

    char converted[kConvertedSize] = {};
    utf8ToAnsi(input, converted, sizeof converted);

    // Without a ';' no part is complete, since only text ending at a ';' is read.
    if (!std::strchr(converted, ';'))
        return NoSeparator;

    char partText[SlotCount][kSlotSize] = {};
    const char *part = converted;
    // Text after the last ';' is never filed; a later part with the same tag replaces an earlier
    // one, and an untagged part is dropped.
    for (const char *end = std::strchr(part, ';'); end; end = std::strchr(part, ';')) {
        char text[kConvertedSize];
        boundedCopy(text, sizeof text, part, size_t(end - part));
        const size_t partLength = std::strlen(text);
        for (int s = 0; s < SlotCount; ++s) {
            if (const char *tag = std::strstr(text, kTags[s])) {
                // The part's text starts after its tag, wherever the tag stands in the part.
                const size_t from = size_t(tag - text) + std::strlen(kTags[s]);
                // The slot keeps at most MaxRecord bytes of the part.
                boundedCopy(partText[s], kSlotSize, text + from, partLength - from);
                break;
            }
        }
        part = end + 1;
    }

    // The GPS part decides the result: without a fix buffer or a valid sentence, nothing else is
    // read.
    if (!fix || !parseSentence(partText[GpsSlot], fix))
        return Refused;

    // If a g-sensor value fails to read, gsensor keeps its earlier values.
    if (gsensor && partText[GSensorSlot][0])
        parseGSensor(partText[GSensorSlot], gsensor);

    if (info && partText[InfoSlot][0])
        boundedCopy(info, InfoSize, partText[InfoSlot], std::strlen(partText[InfoSlot]));

    if (status && partText[StatusSlot][0]) {
        // A place with no digit (left out, or another character) keeps what it held.
        const size_t n = std::strlen(partText[StatusSlot]);
        // At most StatusCount places are read; for example, "1x0" sets status[0] = 1 and status[2]
        // = 0 and leaves status[1] alone.
        for (size_t i = 0; i < StatusCount && i < n; ++i) {
            if (isDigit(partText[StatusSlot][i]))
                status[i] = partText[StatusSlot][i] - '0';
        }
    }
    return Ok;
}

bool CGPSRMCParse::parseSentence(const char *text, GpsFix *fix)
{
    if (!text || !text[0] || !fix)
        return false;
    // strnlen bounds the scan, so an oversized text is refused without reading past MaxRecord + 1
    // bytes.
    const size_t length = strnlen(text, size_t(MaxRecord) + 1);
    if (length > size_t(MaxRecord))
        return false;

    char s[MaxRecord + 1];
    std::memcpy(s, text, length + 1);

    // "*hh" ends the sentence; the checksum covers everything between "$" and "*".
    if (char *star = std::strchr(s, '*')) {
        // Example: "*4A" gives hi 4, lo 10 and an expected sum of 74; a missing or non-hex digit
        // fails.
        const int hi = hexValue(star[1]);
        const int lo = hi < 0 ? -1 : hexValue(star[2]);
        if (lo < 0)
            return false;
        // Only whitespace may follow the two checksum digits.
        for (const char *p = star + 3; *p; ++p)
            if (!isSpace(*p))
                return false;
        unsigned sum = 0;
        // The sum starts after s[0], the '$' that the tag test below requires.
        for (const char *p = s + 1; p < star; ++p)
            sum ^= static_cast<unsigned char>(*p);
        if (sum != unsigned(hi * 16 + lo))
            return false;
        *star = '\0';
    } else {
        // Without a checksum, trailing whitespace such as CR LF is trimmed so that the last field
        // compares cleanly.
        size_t n = std::strlen(s);
        while (n > 0 && isSpace(s[n - 1]))
            s[--n] = '\0';
    }

    const Fields f(s);
    // RMC is accepted from the GP or GN talker, GGA only from GN.
    const bool rmc = f.is(0, "$GPRMC") || f.is(0, "$GNRMC");
    const bool gga = f.is(0, "$GNGGA");
    if (!rmc && !gga)
        return false;

    if (rmc) {
        // RMC layout: field 1 time, 2 status (must be 'A'), 3 to 6 position, 7 speed in knots, 8
        // course, 9 date as ddmmyy.
        if (f.count < 10 || f.length[2] < 1 || f.start[2][0] != 'A')
            return false;
        Position pos;
        float knots = 0, course = 0;
        if (!readPosition(f, 3, &pos) || !readFloat(f, 7, &knots) || !readFloat(f, 8, &course)
            || course > 360.0f || !validTimeField(f, 1) || !validDateField(f, 9))
            return false;
        GpsDateTime t;
        t.hour = digitPair(f.start[1]);
        t.minute = digitPair(f.start[1] + 2);
        t.second = digitPair(f.start[1] + 4);
        t.day = digitPair(f.start[9]);
        t.month = digitPair(f.start[9] + 2);
        // A two-digit year; daysInMonth and normalizeDateTime count it from 2000.
        t.year = digitPair(f.start[9] + 4);
        // Hour 24 and a leap second are carried by the normalisation; nothing larger is.
        if (t.hour > 24 || t.minute > 59 || t.second > 60 || t.month < 1 || t.month > 12
            || t.day < 1 || t.day > daysInMonth(t.month, t.year + 2000))
            return false;
        // Example: 23:59:60 on the last day of month 12 rolls to 00:00:00 on day 1 of month 1 of
        // the next year.
        normalizeDateTime(&t);
        storePosition(pos, fix);
        // Knots to km/h: 10 knots gives 18.52.
        fix->speed = static_cast<float>(static_cast<double>(knots) * 1.852);
        fix->course = course;
        fix->time = t;
        return true;
    }

    // GGA layout: field 1 time, 2 to 5 position, 6 fix quality, which must start with '1'.
    if (f.count < 7 || f.length[6] < 1 || f.start[6][0] != '1')
        return false;
    Position pos;
    if (!readPosition(f, 2, &pos) || !validTimeField(f, 1))
        return false;
    const int hour = digitPair(f.start[1]);
    const int minute = digitPair(f.start[1] + 2);
    const int second = digitPair(f.start[1] + 4);
    // GGA time is not normalised, so hour 24 is refused here.
    if (hour > 23 || minute > 59 || second > 60)
        return false;
    // GGA fills the position and the time of day only; date, speed and course keep what the fix
    // held.
    storePosition(pos, fix);
    fix->time.hour = hour;
    fix->time.minute = minute;
    fix->time.second = second;
    return true;
}

char *CGPSRMCParse::formatTwoDigits(int value, char *out)
{
    // Values from 0 to 999999 fit the seven bytes snprintf may write; anything else gives an empty
    // string and returns out unmoved.
    if (value < 0 || value > 999999) {
        out[0] = '\0';
        return out;
    }
    // At least two digits, zero-padded, so 5 gives "05"; the return points at the terminator, so
    // further text can follow.
    const int n = std::snprintf(out, 7, "%02d", value);
    return out + n;
}

size_t CGPSRMCParse::fieldPos(int n, const char *text)
{
    // Field 0, or empty text, starts at offset 0.
    if (n <= 0 || !text || !text[0])
        return 0;
    const char *p = text;
    for (int i = 0; i < n; ++i) {
        p = std::strchr(p, ',');
        // With fewer than n commas the result is strlen + 1, past the end, which parseGSensor's p
        // >= length test treats as missing.
        if (!p)
            return std::strlen(text) + 1;
        ++p;
    }
    // Example: "a,b,c" with n = 2 gives 4, the offset of "c".
    return size_t(p - text);
}

// Each fraction digit adds d / 10^k, so "12.5" gives 12 + 5/10. Any other character stops the scan
// with ok false and returns the value read so far; null or empty text gives 0 with ok true.
double CGPSRMCParse::textToDouble(const char *text, bool *ok)
{
    double value = 0, scale = 1;
    bool fraction = false, good = true;
    for (const char *p = text; p && *p; ++p) {
        if (isDigit(*p)) {
            const int d = *p - '0';
            if (fraction) {
                value += d / (scale * 10);
                scale *= 10;
            } else {
                value = value * 10 + d;
            }
        } else if (*p == '.') {
            fraction = true;
            scale = 1;
        } else {
            good = false;
            break;
        }
    }
    if (ok)
        *ok = good;
    return value;
}

// The same scan in single precision, used for the speed, course and g-sensor fields.
float CGPSRMCParse::textToFloat(const char *text, bool *ok)
{
    float value = 0, scale = 1;
    bool fraction = false, good = true;
    for (const char *p = text; p && *p; ++p) {
        if (isDigit(*p)) {
            const float d = float(*p - '0');
            if (fraction) {
                value += d / (scale * 10.0f);
                scale *= 10.0f;
            } else {
                value = value * 10.0f + d;
            }
        } else if (*p == '.') {
            fraction = true;
            scale = 1;
        } else {
            good = false;
            break;
        }
    }
    if (ok)
        *ok = good;
    return value;
}

namespace {
// The field at text, copied for the readers; false when longer than 20 characters.
bool fieldText(const char *text, char (&out)[CGPSRMCParse::MaxNumberField + 1])
{
    size_t n = 0;
    // Stops at a comma or the end; exactly MaxNumberField characters pass, one more fails.
    while (text && text[n] && text[n] != ',') {
        if (n == size_t(CGPSRMCParse::MaxNumberField))
            return false;
        ++n;
    }
    // A null text gives an empty field.
    boundedCopy(out, sizeof out, text ? text : "", n);
    return true;
}
} // namespace

// Converts one field in place inside a sentence: only its characters up to the next comma are
// read.
double CGPSRMCParse::fieldToDouble(const char *text, bool *ok)
{
    char field[MaxNumberField + 1];
    if (!fieldText(text, field)) {
        if (ok)
            *ok = false;
        return 0;
    }
    return textToDouble(field, ok);
}

float CGPSRMCParse::fieldToFloat(const char *text, bool *ok)
{
    char field[MaxNumberField + 1];
    if (!fieldText(text, field)) {
        if (ok)
            *ok = false;
        return 0;
    }
    return textToFloat(field, ok);
}

void CGPSRMCParse::normalizeDateTime(GpsDateTime *t)
{
    // Months with fewer than 31 days; February is corrected again below.
    const uint32_t smallMonths[] = {2, 4, 6, 9, 11};
    t->year += 2000;
    // A second of 60 rolls into the next minute, which may in turn roll into hour 24.
    if (uint32_t(t->second) > 59) {
        t->second = 0;
        t->minute += 1;
        if (uint32_t(t->minute) > 59) {
            t->minute = 0;
            t->hour += 1;
        }
    }
    // Hour 24 becomes hour 0 of the next day, and the day may carry into the next month and year.
    if (uint32_t(t->hour) > 23) {
        t->hour -= 24;
        t->day += 1;
        bool small = false;
        for (uint32_t m : smallMonths)
            small = small || uint32_t(t->month) == m;
        if ((small && uint32_t(t->day) > 30) || (!small && uint32_t(t->day) > 31)) {
            t->day = 1;
            t->month += 1;
        }
        // Day 29 of February is kept in a year divisible by 4.
        if (uint32_t(t->year) % 4 == 0) {
            if (t->month == 2 && uint32_t(t->day) > 29) {
                t->day = 1;
                t->month = 3;
            }
        } else if (t->month == 2 && uint32_t(t->day) > 28) {
            t->day = 1;
            t->month = 3;
        }
        if (uint32_t(t->month) > 12) {
            t->month -= 12;
            t->year += 1;
        }
    }
}

size_t CGPSRMCParse::utf8ToAnsi(const char *text, char *out, size_t outSize)
{
    // Returns the number of bytes written; out is terminated whenever outSize is at least 1.
    if (!out || outSize == 0)
        return 0;
    out[0] = '\0';
    if (!text)
        return 0;
    size_t o = 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        const unsigned c = *p;
        int length = 0;
        unsigned value = 0;
        // The lead byte gives the sequence length and its payload bits; 5- and 6-byte forms decode
        // past 0xFFFF and become '?'.
        if (c < 0x80) {
            length = 1;
            value = c & 0x7F;
        } else if (c >= 0xC0 && c <= 0xDF) {
            length = 2;
            value = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            value = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF7) {
            length = 4;
            value = c & 0x07;
        } else if (c >= 0xF8 && c <= 0xFB) {
            length = 5;
            value = c & 0x03;
        } else if (c >= 0xFC && c <= 0xFD) {
            length = 6;
            value = c & 0x01;
        } else {
            ++p; // a stray continuation byte or 0xFE/0xFF
            continue;
        }
        int read = 1;
        for (; read < length; ++read) {
            // A sequence cut short by the end of the text ends the conversion with what was
            // already written.
            if (!p[read]) { // cut short by the end of the text
                out[o] = '\0';
                return o;
            }
            if ((p[read] & 0xC0) != 0x80)
                break; // not a continuation byte: read again as the start of what follows
            value = (value << 6) | (p[read] & 0x3F);
        }
        // Keeps room for a two-byte character and the terminator, so conversion stops instead of
        // splitting a character.
        if (o + 2 >= outSize)
            break;
        if (length == 1) {
            out[o++] = char(c);
        } else if (read < length) {
            // For a broken sequence one '?' is written, then reading resumes at the byte that
            // broke it.
            out[o++] = '?';
            p += read;
            continue;
        } else {
            // One UTF-16 unit in the local double-byte encoding; what it cannot hold in two
            // bytes, a character beyond one unit, an unpaired surrogate, or an ASCII character
            // written long (never a separator of the record) becomes "?".
            QByteArray bytes;
            if (value >= 0x80 && value <= 0xFFFF && (value < 0xD800 || value > 0xDFFF) && localCodec())
                bytes = localCodec()->fromUnicode(QString(QChar(ushort(value))));
            if (bytes.size() == 1 || bytes.size() == 2) {
                // Zero bytes are dropped so that the output stays one C string.
                for (char b : bytes)
                    if (b)
                        out[o++] = b;
            } else if (value != 0) {
                // Reached only for nonzero values, so an overlong NUL adds nothing at all.
                out[o++] = '?';
            }
        }
        p += length;
    }
    out[o] = '\0';
    return o;
}

bool CGPSRMCParse::parseGSensor(const char *slot, GSensorVector *gsensor) const
{
    const size_t length = std::strlen(slot);
    float values[3];
    // Values are gathered first and copied only when every present field reads, so a bad field
    // leaves gsensor untouched.
    for (int j = 0; j < 3; ++j) {
        values[j] = 0;
        const int k = m_axis[j];
        if (k < 0)
            continue;
        // Example with the default map and "0.1,+1.5,-0.25": value[0] = 1.5 from field 1, value[1]
        // = -0.25, value[2] = 0.1.
        const size_t p = fieldPos(k, slot);
        if (p >= length || slot[p] == ',')
            continue; // missing or empty field
        bool ok = false;
        // The sign is optional: a value without one is positive and keeps its first digit.
        const bool sign = slot[p] == '+' || slot[p] == '-';
        const float magnitude = fieldToFloat(slot + p + (sign ? 1 : 0), &ok);
        // After the optional sign, any character other than digits and a point, or an over-long
        // field, fails the whole vector.
        if (!ok)
            return false;
        values[j] = slot[p] == '-' ? -magnitude : magnitude;
    }
    for (int j = 0; j < 3; ++j)
        gsensor->value[j] = values[j];
    return true;
}
