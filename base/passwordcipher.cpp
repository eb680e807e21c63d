/*
 * Enciphers saved passwords with Blowfish in ECB mode and turns them into upper-case hex and back;
 * it also escapes outside texts for use in file names. Each call builds a BlowfishCipher from the
 * process-wide key. setKey and loadKeySetting change that key under a mutex, and key() reads it,
 * falling back to defaultKey when none is set. encryptPassword and decryptPassword work in a fixed
 * stack block of kMaxCipherBytes that is wiped before they return, and the QString forms wrap them
 * with UTF-8 conversion and wiped buffers. escapeFileNameParts shares a byte budget among escaped
 * parts, and appendErrorLog appends timed lines to a log in the working directory.
 */
#include "passwordcipher.h"
#include "blowfishtables.h"
#include "cinisettings.h"
#include "textbytes.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTime>
#include <cstdio>
#include <cstring>

namespace {

// The P array holds kRounds + 2 = 18 subkeys.
constexpr int kRounds = 16;
// Both the cipher and setKey cut longer keys to this many bytes.
constexpr int kMaxKeyBytes = 56;

// Big-endian: bytes 01 02 03 04 give 0x01020304, and writeWord is its inverse.
uint32_t readWord(const uint8_t *p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void writeWord(uint8_t *p, uint32_t w)
{
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

// Overwrites memory in a way the optimiser does not drop.
void wipe(void *p, size_t n)
{
    volatile auto *v = static_cast<volatile unsigned char *>(p);
    while (n--)
        *v++ = 0;
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        wipe(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

// Accepts only 0-9 and A-F, so decryptPassword refuses lower-case hex, matching the digits
// encryptPassword writes.
int upperHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QMutex s_keyMutex;
QByteArray s_key; // empty: the default

} // namespace

BlowfishCipher::BlowfishCipher(const QByteArray &keyIn)
{
    // A local copy can be padded and wiped without touching the caller's array; an empty key
    // becomes one zero byte because the cycling below takes its index modulo n.
    QByteArray key = keyIn.left(kMaxKeyBytes);
    if (key.isEmpty())
        key = QByteArray(1, '\0');
    std::memcpy(m_p, blowfish_tables::kInitP, sizeof m_p);
    std::memcpy(m_s[0], blowfish_tables::kInitS0, sizeof m_s[0]);
    std::memcpy(m_s[1], blowfish_tables::kInitS1, sizeof m_s[1]);
    std::memcpy(m_s[2], blowfish_tables::kInitS2, sizeof m_s[2]);
    std::memcpy(m_s[3], blowfish_tables::kInitS3, sizeof m_s[3]);

    const int n = key.size();
    int k = 0;
    // Each of the 18 P words is XORed with the next four key bytes, wrapping round the key: a
    // 3-byte key abc gives the words abca, bcab, cabc, and so on.
    for (uint32_t &p : m_p) {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) {
            w = (w << 8) | uint8_t(key.at(k));
            k = (k + 1) % n;
        }
        p ^= w;
    }
    // The zero block is enciphered again and again, and each result replaces the next pair of P
    // entries, then of S-box entries; each encryption already uses the entries replaced before it,
    // 9 + 4 * 128 = 521 encryptions in all.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        encryptBlock(l, r);
        m_p[i] = l;
        m_p[i + 1] = r;
    }
    for (auto &box : m_s) {
        for (int i = 0; i < 256; i += 2) {
            encryptBlock(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
    wipe(key);
}

uint32_t BlowfishCipher::f(uint32_t x) const
{
    // The four bytes of x, high first, index the four S-boxes, combined by add, XOR, add, with the
    // adds wrapping modulo 2^32 through uint32_t.
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) + m_s[3][x & 0xFF];
}

void BlowfishCipher::encryptBlock(uint32_t &left, uint32_t &right) const
{
    uint32_t l = left, r = right;
    // Rounds use P[0] to P[15]; the swap after the loop undoes the last one before P[16] and P[17]
    // are applied.
    for (int i = 0; i < kRounds; ++i) {
        l ^= m_p[i];
        r ^= f(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= m_p[16];
    l ^= m_p[17];
    left = l;
    right = r;
}

void BlowfishCipher::decryptBlock(uint32_t &left, uint32_t &right) const
{
    uint32_t l = left, r = right;
    // Applies P in reverse order, P[17] down to P[2], then P[1] and P[0], which undoes
    // encryptBlock.
    for (int i = 17; i > 1; --i) {
        l ^= m_p[i];
        r ^= f(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= m_p[1];
    l ^= m_p[0];
    left = l;
    right = r;
}

bool BlowfishCipher::encryptEcb(const uint8_t *in, uint8_t *out, size_t size) const
{
    if (size % 8)
        return false;
    // Both words of a block are read before either is written, which lets in and out be the same
    // buffer.
    for (size_t i = 0; i < size; i += 8) {
        uint32_t l = readWord(in + i), r = readWord(in + i + 4);
        encryptBlock(l, r);
        writeWord(out + i, l);
        writeWord(out + i + 4, r);
    }
    return true;
}

bool BlowfishCipher::decryptEcb(const uint8_t *in, uint8_t *out, size_t size) const
{
    if (size % 8)
        return false;
    for (size_t i = 0; i < size; i += 8) {
        uint32_t l = readWord(in + i), r = readWord(in + i + 4);
        decryptBlock(l, r);
        writeWord(out + i, l);
        writeWord(out + i + 4, r);
    }
    return true;
}

namespace PasswordCipher {

QByteArray defaultKey()
{
    return QByteArray::fromHex("5ac37e19b4d62f88");
}

void setKey(const QByteArray &key)
{
    QMutexLocker lock(&s_keyMutex);
    // An empty key stored here makes key() return defaultKey.
    s_key = key.left(kMaxKeyBytes);
}

QByteArray key()
{
    QMutexLocker lock(&s_keyMutex);
    // Returns a copy made under the lock, so a later setKey does not change a key already in use.
    return s_key.isEmpty() ? defaultKey() : s_key;
}

bool loadKeySetting(const QString &iniPath)
{
    const QString text = CIniSettings(iniPath)
                             .value(QStringLiteral("Security/PasswordKey")).toString().trimmed();
    // An even count of 2 to 112 hex digits in either case, so 1 to 56 key bytes, checked after
    // trimming.
    static const QRegularExpression hexRe(QStringLiteral("^([0-9A-Fa-f]{2}){1,56}$"));
    if (text.isEmpty() || !hexRe.match(text).hasMatch()) {
        // A missing or malformed value resets to the default rather than keeping a key from an
        // earlier call.
        setKey(QByteArray());
        return false;
    }
    setKey(QByteArray::fromHex(text.toLatin1()));
    return true;
}

} // namespace PasswordCipher

bool encryptPassword(const char *plain, char *out, size_t outSize)
{
    if (!plain || !out)
        return false;
    const size_t n = std::strlen(plain);
    if (n > PasswordCipher::kMaxPasswordBytes)
        return false;
    // There is always at least one zero byte of padding, so the deciphered text finds its end: 5
    // bytes give m = 8 with 3 zeros, 8 bytes give 16 with 8 zeros, and 95 bytes give 96.
    const size_t m = n / 8 * 8 + 8;
    // Two hex digits per byte plus the NUL: for m = 96 that is 193, which fits kBufferSize.
    if (2 * m + 1 > outSize)
        return false;

    // Zero-initialised, so the bytes past the password are already the padding.
    uint8_t block[PasswordCipher::kMaxCipherBytes] = {};
    std::memcpy(block, plain, n);
    BlowfishCipher(PasswordCipher::key()).encryptEcb(block, block, m);
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < m; ++i) {
        out[2 * i] = digits[block[i] >> 4];
        out[2 * i + 1] = digits[block[i] & 0x0F];
    }
    out[2 * m] = '\0';
    wipe(block, sizeof block);
    return true;
}

bool decryptPassword(const char *hex, char *out, size_t outSize)
{
    if (!hex || !out)
        return false;
    // Stops counting after kMaxHexDigits + 1 characters, so an over-long input is refused without
    // reading it to its end.
    const size_t len = strnlen(hex, PasswordCipher::kMaxHexDigits + 1);
    if (len > PasswordCipher::kMaxHexDigits || len % 2)
        return false;
    const size_t m = len / 2;
    // Empty hex passes every check and yields an empty text.
    if (m % 8)
        return false;

    uint8_t block[PasswordCipher::kMaxCipherBytes] = {};
    for (size_t i = 0; i < m; ++i) {
        const int hi = upperHexValue(hex[2 * i]), lo = upperHexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        block[i] = uint8_t(hi << 4 | lo);
    }
    BlowfishCipher(PasswordCipher::key()).decryptEcb(block, block, m);
    size_t plainLen = 0;
    // The text ends at the first zero byte; with no zero, all m bytes are taken.
    while (plainLen < m && block[plainLen])
        ++plainLen;
    // The NUL needs room too, so outSize must exceed plainLen.
    bool ok = plainLen + 1 <= outSize;
    if (ok) {
        std::memcpy(out, block, plainLen);
        out[plainLen] = '\0';
    }
    wipe(block, sizeof block);
    return ok;
}

QString encryptPasswordText(const QString &password, bool *ok)
{
    QByteArray utf8 = password.toUtf8();
    char buffer[PasswordCipher::kBufferSize] = {};
    // A NUL inside the password would cut it short: refuse rather than save half of it.
    const bool done = !utf8.contains('\0') && encryptPassword(utf8.constData(), buffer, sizeof buffer);
    wipe(utf8);
    if (ok)
        *ok = done;
    return done ? QString::fromLatin1(buffer) : QString();
}

bool decryptPasswordText(const QString &hex, QString *password)
{
    if (hex.size() > int(PasswordCipher::kMaxHexDigits))
        return false;
    const QByteArray hexBytes = hex.toLatin1();
    // strnlen in decryptPassword would stop at an embedded NUL and read a shorter text, so such
    // input is refused here.
    if (hexBytes.contains('\0'))
        return false;
    char buffer[PasswordCipher::kBufferSize] = {};
    const bool ok = decryptPassword(hexBytes.constData(), buffer, sizeof buffer);
    if (ok && password)
        *password = QString::fromUtf8(buffer);
    wipe(buffer, sizeof buffer);
    return ok;
}

QByteArray escapeFileName(const QString &text)
{
    // Each of these becomes '%' and its decimal code: '?' becomes %63.
    static const QString special = QStringLiteral("\\/:*?<>!\"");
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (special.contains(c))
            escaped += QLatin1Char('%') + QString::number(c.unicode());
        else
            escaped += c;
    }
    return escaped.toLocal8Bit();
}

QList<QByteArray> escapeFileNameParts(const QStringList &texts, int room)
{
    QList<QByteArray> parts;
    int total = 0, longest = 0;
    for (const QString &text : texts) {
        parts << escapeFileName(text);
        total += parts.last().size();
        longest = qMax(longest, parts.last().size());
    }
    // Nothing is cut when all the parts fit together.
    if (total <= room)
        return parts;
    // The largest length of a part at which all of them fit.
    int low = 0, high = longest;
    while (low < high) {
        // Rounds up so that low = cap always moves. With parts of 10 and 4 bytes and a room of 10,
        // caps 5 (sum 9), 8 (12), 6 (10) and 7 (11) leave 6: the long part is cut to 6 and the
        // short one keeps 4.
        const int cap = (low + high + 1) / 2;
        int sum = 0;
        for (const QByteArray &p : qAsConst(parts))
            sum += qMin(p.size(), cap);
        if (sum <= room)
            low = cap;
        else
            high = cap - 1;
    }
    // Each part goes through TextBytes::cut with the length found, in the local encoding that
    // escapeFileName produced.
    for (QByteArray &p : parts)
        p = TextBytes::cut(p, low, TextBytes::local());
    return parts;
}

void appendErrorLog(const char *text)
{
    if (!text)
        return;
    // The relative path puts the log in the current working directory; the QFile closes when it
    // leaves scope.
    QFile file(QStringLiteral("./ErrorLog.txt"));
    if (!file.open(QIODevice::Append))
        return;
    const QTime now = QTime::currentTime();
    char tail[96];
    // Written right after the text, with no separator, as " : hour = 14, minute = 5, second = 9"
    // and a newline.
    std::snprintf(tail, sizeof tail, " : hour = %d, minute = %d, second = %d\n",
                  now.hour(), now.minute(), now.second());
    file.write(text);
    file.write(tail);
}
