#pragma once
// Status records of vehicle recorders: "GPS:<NMEA sentence>;G-SENSOR:x,y,z;INFO:text;STATUS:dddddddd;"
// (parts in any order, each ending with ";"). The parser works on caller-owned buffers and
// keeps nothing between calls besides the G-sensor axis fields.
#include <cstddef>
#include <cstdint>

struct GpsDateTime
{
    int32_t second;
    int32_t minute;
    int32_t hour;
    int32_t day;
    int32_t month;
    int32_t year;
};
static_assert(sizeof(GpsDateTime) == 24, "GpsDateTime is six 32-bit values");

struct GpsFix
{
    double latitude;    // signed decimal degrees, negative in the south
    double longitude;   // signed decimal degrees, negative in the west
    int32_t latDegrees;
    int32_t latMinutes; // minutes x 1000, truncated
    int32_t lonDegrees;
    int32_t lonMinutes;
    float speed;        // km/h (RMC only)
    float course;       // degrees as sent (RMC only)
    char nsLetter;
    char ewLetter;
    GpsDateTime time;   // date members only from RMC
};

struct GSensorVector
{
    float value[3];
};

class CGPSRMCParse
{
public:
    enum {
        MaxRecord = 256,   // longest record accepted, in bytes
        InfoSize = 256,    // the caller's info buffer holds at least this many bytes
        StatusCount = 8,
        MaxNumberField = 20
    };
    enum Result { Ok = 0, Refused = -1, NoSeparator = -2 };

    CGPSRMCParse();
    virtual ~CGPSRMCParse();

    // Comma-field indices of the G-SENSOR part that give output values 0, 1 and 2.
    void setAxisFields(int32_t first, int32_t second, int32_t third);

    // 0 on success; -1 for a length outside 0..256 or no accepted sentence; -2 when the record
    // holds no ";". Only an accepted sentence writes anything; parts that are missing leave
    // the caller's values as they were. info (may be null) takes at most InfoSize bytes with
    // its NUL; status (may be null) takes StatusCount values, a place the STATUS part gives no
    // digit for keeping its value.
    int parseRecord(const char *record, int length, GpsFix *fix, GSensorVector *gsensor,
                    char *info, int32_t *status);

    // One $GPRMC, $GNRMC or $GNGGA sentence (NUL-terminated, at most 256 characters). A
    // checksum, when present, must match. Nothing is written unless the sentence is accepted.
    bool parseSentence(const char *text, GpsFix *fix);

    // Writes the value (0..999999) with at least two digits and a NUL; returns the NUL's
    // position. A value outside the range writes an empty text. out holds at least 7 bytes.
    static char *formatTwoDigits(int value, char *out);

    // Steps of the parse, open for tests.
    // Index just after the n-th comma; 0 for n = 0 or an empty text; length + 1 when the
    // text has fewer commas (a missing field).
    static size_t fieldPos(int n, const char *text);
    // Digits and "." (a second "." starts the scale over: "1.2.3" reads 1.5). ok becomes false
    // for any other character; the value then counts the digits before it.
    static double textToDouble(const char *text, bool *ok = nullptr);
    static float textToFloat(const char *text, bool *ok = nullptr);
    // The field starting at text (up to the next comma or NUL); empty or over 20 characters
    // gives 0 (over 20 is not ok).
    static double fieldToDouble(const char *text, bool *ok = nullptr);
    static float fieldToFloat(const char *text, bool *ok = nullptr);
    // Two-digit year to 2000+, carries a leap second and hour 24 into the following units.
    static void normalizeDateTime(GpsDateTime *t);
    // UTF-8 to the local 8-bit encoding (GB18030): out holds outSize bytes, always
    // NUL-terminated. Returns the length written.
    static size_t utf8ToAnsi(const char *text, char *out, size_t outSize);

private:
    bool parseGSensor(const char *slot, GSensorVector *gsensor) const;

    int32_t m_axis[3];
};
