#pragma once
// Saved-password cipher (Blowfish, ECB, big-endian words) and file-name escaping.
//
// A saved password is its UTF-8 bytes followed by 1 to 8 zero bytes, enciphered block by block
// and written as upper-case hex. The key is a setting (Config.ini "Security/PasswordKey", hex);
// its default keeps files written by earlier versions readable. This is obfuscation against a
// casual look at the file, not protection: anyone with the program can decipher it.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>
#include <cstddef>
#include <cstdint>

class BlowfishCipher
{
public:
    // Key of 1 to 56 bytes (longer keys are cut to 56; an empty key is treated as one zero byte).
    explicit BlowfishCipher(const QByteArray &key);

    void encryptBlock(uint32_t &left, uint32_t &right) const;
    void decryptBlock(uint32_t &left, uint32_t &right) const;

    // ECB over whole 8-byte blocks, each read as two big-endian words. `in` and `out` may be
    // the same buffer. False (and nothing written) when size is not a multiple of 8.
    bool encryptEcb(const uint8_t *in, uint8_t *out, size_t size) const;
    bool decryptEcb(const uint8_t *in, uint8_t *out, size_t size) const;

private:
    uint32_t f(uint32_t x) const;

    uint32_t m_p[18];
    uint32_t m_s[4][256];
};

namespace PasswordCipher {
// Buffers the callers give both functions.
constexpr size_t kBufferSize = 256;
// Longest password (UTF-8 bytes) that is saved and read back.
constexpr size_t kMaxPasswordBytes = 95;
// Longest cipher text accepted: (95 + 1) bytes, 192 hex digits.
constexpr size_t kMaxCipherBytes = kMaxPasswordBytes + 1;
constexpr size_t kMaxHexDigits = 2 * kMaxCipherBytes;

QByteArray defaultKey();
// The key used by encryptPassword/decryptPassword; empty restores the default.
void setKey(const QByteArray &key);
QByteArray key();
// Reads "Security/PasswordKey" (2 to 112 hex digits) from the INI file; absent or malformed
// keeps the default. Returns whether a key from the file is now in use.
bool loadKeySetting(const QString &iniPath);
} // namespace PasswordCipher

// Enciphers the NUL-terminated `plain` into `out` as upper-case hex followed by a NUL.
// False, with `out` untouched, when the password is longer than kMaxPasswordBytes or the hex
// text and its NUL do not fit `outSize`.
bool encryptPassword(const char *plain, char *out, size_t outSize);

// Deciphers NUL-terminated upper-case hex into `out` as a NUL-terminated text (the plain bytes
// up to the first zero byte). False, with `out` untouched, for odd length, a character other
// than 0-9 and A-F, a byte count that is not a multiple of 8, more than kMaxHexDigits digits,
// or a result that does not fit `outSize`.
bool decryptPassword(const char *hex, char *out, size_t outSize);

// Qt forms of the two: the cipher text of the password's UTF-8 bytes (empty and *ok false when
// it is too long), and the password of a cipher text (false and *password untouched when
// refused). Intermediate buffers are wiped.
QString encryptPasswordText(const QString &password, bool *ok = nullptr);
bool decryptPasswordText(const QString &hex, QString *password);

// Replaces \ / : * ? < > ! and " with '%' and the character's decimal code; the result in the
// local 8-bit encoding.
QByteArray escapeFileName(const QString &text);

// The bytes a file name of ours may take: the file system takes 255 for one name (not a path),
// less room for the temporary name a writer gives the file beside it while it writes.
constexpr int kFileNameBytes = 255 - 24;

// Parts of one file name from outside texts (device, channel and picture names), each through
// escapeFileName: where together they would take more than room bytes, the longest are cut,
// between characters, to one length at which they fit; parts that fit stay whole.
QList<QByteArray> escapeFileNameParts(const QStringList &texts, int room);

// Appends the text and the current time to "./ErrorLog.txt"; nothing for a null text or when
// the file cannot be opened.
void appendErrorLog(const char *text);
