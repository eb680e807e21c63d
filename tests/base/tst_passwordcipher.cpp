/*
 * Tests the password cipher at three levels: the Blowfish block cipher in ECB mode against fixed
 * key, plain and cipher blocks; the C-string encryptPassword and decryptPassword and their QString
 * forms against fixed saved hex; and the refusals for bad hex, oversize input or a small output
 * buffer, which must leave every output byte untouched. It also reads the key from a
 * Security/PasswordKey INI setting with a fallback to the default, and checks file-name escaping
 * and the appended error log. cleanup puts the key back after each test, so a loaded key cannot
 * change later results.
 */
#include <QtTest>
#include <QTemporaryDir>
#include <cstring>
#include "passwordcipher.h"

// Cipher texts below were computed independently with `openssl enc -bf-ecb -nopad` (legacy
// provider), the 8-byte key given twice as a 16-byte key (same schedule, the key is taken
// cyclically), and the block-level vectors are the algorithm author's published ones.
class TestPasswordCipher : public QObject
{
    Q_OBJECT

    static QByteArray encrypt(const QByteArray &plain, bool *ok = nullptr)
    {
        // Zero-filled so that QByteArray(out) stops at the first NUL and gives an empty array when
        // a refused encryption writes nothing.
        char out[PasswordCipher::kBufferSize] = {};
        const bool done = encryptPassword(plain.constData(), out, sizeof out);
        if (ok)
            *ok = done;
        return QByteArray(out);
    }

private slots:
    void cleanup() { PasswordCipher::setKey(QByteArray()); }

    void publishedBlockVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        QTest::newRow("zero") << QByteArray("0000000000000000") << QByteArray("0000000000000000") << QByteArray("4EF997456198DD78");
        QTest::newRow("ones") << QByteArray("FFFFFFFFFFFFFFFF") << QByteArray("FFFFFFFFFFFFFFFF") << QByteArray("51866FD5B85ECB8A");
        QTest::newRow("3000") << QByteArray("3000000000000000") << QByteArray("1000000000000001") << QByteArray("7D856F9A613063F2");
        QTest::newRow("1111") << QByteArray("1111111111111111") << QByteArray("1111111111111111") << QByteArray("2466DD878B963C9D");
        QTest::newRow("0123") << QByteArray("0123456789ABCDEF") << QByteArray("1111111111111111") << QByteArray("61F9C3802281B096");
        QTest::newRow("FEDC") << QByteArray("FEDCBA9876543210") << QByteArray("0123456789ABCDEF") << QByteArray("0ACEAB0FC6A0A28D");
        QTest::newRow("7CA1") << QByteArray("7CA110454A1A6E57") << QByteArray("01A1D6D039776742") << QByteArray("59C68245EB05282B");
    }
    void publishedBlockVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        // Each key and block is hex text that fromHex turns into 8 raw bytes, a single Blowfish
        // block.
        const BlowfishCipher bf(QByteArray::fromHex(key));
        const QByteArray in = QByteArray::fromHex(plain);
        QByteArray out(8, '\0');
        QVERIFY(bf.encryptEcb(reinterpret_cast<const uint8_t *>(in.constData()),
                              reinterpret_cast<uint8_t *>(out.data()), 8));
        // toHex gives lower case, so the result is upper-cased to match the table.
        QCOMPARE(out.toHex().toUpper(), cipher);
        QByteArray back(8, '\0');
        QVERIFY(bf.decryptEcb(reinterpret_cast<const uint8_t *>(out.constData()),
                              reinterpret_cast<uint8_t *>(back.data()), 8));
        QCOMPARE(back, in);
        // Partial blocks are refused and leave the output alone.
        QByteArray untouched(8, 'x');
        QVERIFY(!bf.encryptEcb(reinterpret_cast<const uint8_t *>(in.constData()),
                               reinterpret_cast<uint8_t *>(untouched.data()), 7));
        QCOMPARE(untouched, QByteArray(8, 'x'));
    }

    void savedPasswordVectors_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("hex");
        // Plaintext is zero-padded to whole 8-byte blocks with room for at least one NUL, so an
        // 8-byte password gets a second block that repeats this row's cipher.
        QTest::newRow("empty: one zero block") << QByteArray("") << QByteArray("E9CED448FD217BEA");
        QTest::newRow("7 bytes: one block") << QByteArray("1234567") << QByteArray("2E1E5AFEA3D8F8BC");
        QTest::newRow("8 bytes: a full zero block follows")
            << QByteArray("12345678") << QByteArray("B579A1A924AD471AE9CED448FD217BEA");
        QTest::newRow("9 bytes") << QByteArray("P@ssw0rd!") << QByteArray("A612F887F2381F2CD643623225331D82");
        // Two three-byte UTF-8 characters are 6 bytes, which fit in one block.
        QTest::newRow("utf-8") << QString::fromUtf8("密码").toUtf8() << QByteArray("C2C78DAAD826B734");
        QByteArray printable;
        for (char c = 0x20; c < 0x7F; ++c)
            printable += c;
        // The 95 printable characters 0x20 to 0x7E give (95 / 8 + 1) * 16 = 192 hex digits.
        QTest::newRow("95 bytes, the longest")
            << printable
            << QByteArray("8400345B336E53840CA3D1113F2A08EF7D9D471D59B50362F0F5A2DB1ECD6D8A45C268115E83"
                          "87A30B0B78BB65E4A9FEBE7B7F94C60379C9942078BB0FB298244D5DF72D54F9877F883928E0A7"
                          "45AE9F74B52CEC515CF138C6C6D951C0782D7E");
    }
    void savedPasswordVectors()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, hex);
        bool ok = false;
        QCOMPARE(encrypt(plain, &ok), hex);
        QVERIFY(ok);
        char out[PasswordCipher::kBufferSize];
        // Filled with 0x55 instead of zeros, so the check passes only if decryptPassword writes
        // its own terminating NUL.
        std::memset(out, 0x55, sizeof out);
        QVERIFY(decryptPassword(hex.constData(), out, sizeof out));
        QCOMPARE(QByteArray(out), plain);

        QString text;
        // The QString forms must agree with the C-string forms in both directions, with text
        // passed through UTF-8.
        QVERIFY(decryptPasswordText(QString::fromLatin1(hex), &text));
        QCOMPARE(text.toUtf8(), plain);
        QCOMPARE(encryptPasswordText(QString::fromUtf8(plain)), QString::fromLatin1(hex));
    }

    void roundTrips_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("7") << QByteArray("abcdefg");
        QTest::newRow("8") << QByteArray("abcdefgh");
        QTest::newRow("95") << QByteArray(95, 'z');
        QTest::newRow("high bytes") << QByteArray("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x94\x91");
    }
    void roundTrips()
    {
        QFETCH(QByteArray, plain);
        bool ok = false;
        const QByteArray hex = encrypt(plain, &ok);
        QVERIFY(ok);
        // floor(n / 8) + 1 blocks of 16 digits each: 7 bytes give 16 digits, 8 give 32 and 95 give
        // 192.
        QCOMPARE(hex.size(), int((plain.size() / 8 + 1) * 16));
        QVERIFY(QRegularExpression("^[0-9A-F]+$").match(QString::fromLatin1(hex)).hasMatch());
        char out[PasswordCipher::kBufferSize] = {};
        QVERIFY(decryptPassword(hex.constData(), out, sizeof out));
        QCOMPARE(QByteArray(out), plain);
    }

    void cipherByteZeroStillRoundTrips()
    {
        // Search a password whose cipher text holds a zero byte: decoding must not stop there.
        for (int i = 0; i < 5000; ++i) {
            // Tries pw0, pw1 and so on until a cipher text contains a zero byte.
            const QByteArray plain = "pw" + QByteArray::number(i);
            const QByteArray hex = encrypt(plain);
            bool hasZero = false;
            // Moves in steps of two, so "00" matches only a whole byte and not the middle of
            // something like A0 0B.
            for (int j = 0; j < hex.size(); j += 2)
                hasZero |= hex.mid(j, 2) == "00";
            if (!hasZero)
                continue;
            char out[PasswordCipher::kBufferSize] = {};
            QVERIFY(decryptPassword(hex.constData(), out, sizeof out));
            QCOMPARE(QByteArray(out), plain);
            return;
        }
        QFAIL("no cipher text with a zero byte found");
    }

    void emptyHexIsEmptyPassword()
    {
        char out[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
        QVERIFY(decryptPassword("", out, sizeof out));
        // Empty hex is accepted as the empty password: out[0] becomes NUL instead of 'x'.
        QCOMPARE(out[0], '\0');
    }

    void decryptRefusals_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<int>("outSize");
        // Only upper-case digits, which is what encryption produces, are accepted; one lower-case
        // digit is enough to refuse the input.
        QTest::newRow("lower case") << QByteArray("e9ced448fd217bea") << 256;
        QTest::newRow("one lower-case digit") << QByteArray("E9CED448FD217BEa") << 256;
        QTest::newRow("odd length") << QByteArray("E9CED448FD217BE") << 256;
        // 14 digits are an even count but not a whole 16-digit block.
        QTest::newRow("14 digits") << QByteArray("E9CED448FD217B") << 256;
        QTest::newRow("not hex") << QByteArray("E9CED448FD217BEG") << 256;
        QTest::newRow("space") << QByteArray("E9CED448 D217BEA") << 256;
        QTest::newRow("sign") << QByteArray("-9CED448FD217BEA") << 256;
        // 208 digits are 13 blocks, one more than the 12 blocks of the 192-digit maximum.
        QTest::newRow("longer than the decode buffer") << QByteArray(208, 'A') << 256;
        // "12345678" needs 9 bytes with its NUL.
        QTest::newRow("output too small") << QByteArray("B579A1A924AD471AE9CED448FD217BEA") << 8;
        // A zero size is refused even for valid hex, because not even the NUL fits.
        QTest::newRow("no output room") << QByteArray("E9CED448FD217BEA") << 0;
    }
    void decryptRefusals()
    {
        QFETCH(QByteArray, hex);
        QFETCH(int, outSize);
        // 16 bytes larger than any outSize used here, and every byte is checked, so a write past
        // the stated size would be caught too.
        char out[PasswordCipher::kBufferSize + 16];
        std::memset(out, 0x5A, sizeof out);
        QVERIFY(!decryptPassword(hex.constData(), out, size_t(outSize)));
        for (char c : out)
            QCOMPARE(c, char(0x5A));
        // The text form takes no size, so only rows refused for their hex alone are repeated
        // there, and text must keep its old value.
        if (outSize == int(PasswordCipher::kBufferSize)) {
            QString text = "kept";
            QVERIFY(!decryptPasswordText(QString::fromLatin1(hex), &text));
            QCOMPARE(text, QString("kept"));
        }
    }

    void longestAcceptedHex()
    {
        // 192 digits decode; 208 (one more block) are refused above.
        const QByteArray hex(192, '0');
        char out[PasswordCipher::kBufferSize] = {};
        QVERIFY(decryptPassword(hex.constData(), out, sizeof out));
    }

    void encryptRefusals_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<int>("outSize");
        // 96 bytes would need 13 blocks, or 208 digits, which is past the 192-digit limit.
        QTest::newRow("96 bytes") << QByteArray(96, 'a') << 256;
        QTest::newRow("119 bytes") << QByteArray(119, 'a') << 256;
        QTest::newRow("300 bytes") << QByteArray(300, 'a') << 256;
        // 7 bytes encrypt to 16 digits and need 17 bytes with the NUL; in the next row, 8 bytes
        // need 33.
        QTest::newRow("output one short") << QByteArray("1234567") << 16;
        QTest::newRow("two blocks into one") << QByteArray("12345678") << 17;
    }
    void encryptRefusals()
    {
        QFETCH(QByteArray, plain);
        QFETCH(int, outSize);
        char out[PasswordCipher::kBufferSize + 16];
        std::memset(out, 0x5A, sizeof out);
        QVERIFY(!encryptPassword(plain.constData(), out, size_t(outSize)));
        for (char c : out)
            QCOMPARE(c, char(0x5A));
    }

    void textFormRefusesTooLongAndEmbeddedNul()
    {
        bool ok = true;
        // The limit counts UTF-8 bytes; on refusal the result is an empty QString and ok is false.
        QCOMPARE(encryptPasswordText(QString(96, 'a'), &ok), QString());
        QVERIFY(!ok);
        // 32 three-byte characters are 96 UTF-8 bytes although only 32 characters.
        QCOMPARE(encryptPasswordText(QString(32, QChar(0x4E2D)), &ok), QString());
        QVERIFY(!ok);
        // An embedded NUL would end the C-string form early, so it is refused.
        QCOMPARE(encryptPasswordText(QString::fromLatin1("ab\0cd", 5), &ok), QString());
        QVERIFY(!ok);
        // 31 such characters are 93 bytes, within the 95-byte limit.
        QVERIFY(!encryptPasswordText(QString(31, QChar(0x4E2D)), &ok).isEmpty());
        QVERIFY(ok);
    }

    void keyIsASetting()
    {
        const QByteArray withDefault = encrypt("secret");
        QTemporaryDir dir;
        const QString ini = dir.filePath("Config.ini");
        {
            QSettings s(ini, QSettings::IniFormat);
            // 20 hex digits give a 10-byte key, so the key is not limited to 8 bytes.
            s.setValue("Security/PasswordKey", "00112233445566778899");
        }
        QVERIFY(PasswordCipher::loadKeySetting(ini));
        QCOMPARE(PasswordCipher::key(), QByteArray::fromHex("00112233445566778899"));
        const QByteArray withOther = encrypt("secret");
        QVERIFY(withOther != withDefault);
        char out[PasswordCipher::kBufferSize] = {};
        QVERIFY(decryptPassword(withOther.constData(), out, sizeof out));
        QCOMPARE(QByteArray(out), QByteArray("secret"));

        // A malformed or absent key falls back to the default, so old files still decipher.
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("Security/PasswordKey", "xyz");
        }
        // Text that is not hex makes loadKeySetting return false, and the default key gives
        // withDefault again.
        QVERIFY(!PasswordCipher::loadKeySetting(ini));
        QCOMPARE(encrypt("secret"), withDefault);
        QVERIFY(!PasswordCipher::loadKeySetting(dir.filePath("absent.ini")));
        QCOMPARE(PasswordCipher::key(), QByteArray::fromHex("5a3551dc7e030b1e"));
    }

    void escapeFileName_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("backslash") << "a\\b" << QByteArray("a%92b");
        QTest::newRow("slash") << "a/b" << QByteArray("a%47b");
        QTest::newRow("colon") << "a:b" << QByteArray("a%58b");
        QTest::newRow("star") << "a*b" << QByteArray("a%42b");
        QTest::newRow("question") << "a?b" << QByteArray("a%63b");
        QTest::newRow("less") << "a<b" << QByteArray("a%60b");
        QTest::newRow("greater") << "a>b" << QByteArray("a%62b");
        QTest::newRow("bang") << "a!b" << QByteArray("a%33b");
        QTest::newRow("quote") << "a\"b" << QByteArray("a%34b");
        QTest::newRow("percent stays") << "50%" << QByteArray("50%");
        QTest::newRow("device name") << "Bus 7/Cam:2 %" << QByteArray("Bus 7%47Cam%582 %");
        QTest::newRow("all in a row") << "\\/:*?<>!\"" << QByteArray("%92%47%58%42%63%60%62%33%34");
        QTest::newRow("others stay") << "a|b;c d.e_f" << QByteArray("a|b;c d.e_f");
        QTest::newRow("empty") << "" << QByteArray();
    }
    void escapeFileName()
    {
        QFETCH(QString, in);
        QFETCH(QByteArray, out);
        // The :: prefix calls the free function, not this test slot of the same name.
        QCOMPARE(::escapeFileName(in), out);
    }

    void errorLogAppends()
    {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        // The log goes to ErrorLog.txt in the current directory, so the test moves into a
        // temporary one.
        QVERIFY(QDir::setCurrent(dir.path()));
        appendErrorLog("first");
        // A null message adds no line.
        appendErrorLog(nullptr);
        appendErrorLog("second");
        QFile f("ErrorLog.txt");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        // Put back before the checks, because a failing check returns at once and would leave the
        // process inside a directory that QTemporaryDir removes.
        QDir::setCurrent(old);
        // Two lines plus the empty piece after the final newline make three parts.
        QCOMPARE(lines.size(), 3);
        const QRegularExpression re("^(first|second) : hour = \\d+, minute = \\d+, second = \\d+$");
        QVERIFY2(re.match(QString::fromLatin1(lines[0])).hasMatch(), lines[0]);
        QVERIFY(lines[1].startsWith("second : hour = "));
        QVERIFY(lines[2].isEmpty());
    }

    void escapeFileNameKeepsNonAscii()
    {
        const QString name = QString::fromUtf8("车辆/通道");
        // Non-ASCII characters are kept in the local 8-bit encoding, while '/' still becomes %47.
        QCOMPARE(QString::fromLocal8Bit(::escapeFileName(name)), QString::fromUtf8("车辆%47通道"));
    }
};

QTEST_MAIN(TestPasswordCipher)
#include "tst_passwordcipher.moc"
