// Texts cut to a byte limit: never inside a character, and no shorter than the characters that
// fit, in the encodings the program sends (UTF-8, GB18030) and through a codec's own decoder.
#include "textbytes.h"

#include <QTextCodec>
#include <QtTest>

class TestTextBytes : public QObject
{
    Q_OBJECT
private slots:
    void cutAtCharacter_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("kept");
        // 北 takes 3 bytes in UTF-8 and 2 in GB18030.
        const QString bei = QStringLiteral("北");
        const QString smile = QString::fromUcs4(U"\U0001F600"); // 4 bytes in both, a surrogate pair here
        // 1 + 21×3 = 64 bytes, one over 63, so the last 北 is dropped and 61 bytes are kept.
        QTest::newRow("utf-8: A + 21 x 3 bytes at 63") << QByteArray("UTF-8") << "A" + bei.repeated(21) << 63
                                                       << "A" + bei.repeated(20);
        QTest::newRow("utf-8: 21 x 3 bytes fit 63") << QByteArray("UTF-8") << bei.repeated(21) << 63 << bei.repeated(21);
        // 24×3 = 72 bytes, cut to 21 characters, which is exactly 63 bytes.
        QTest::newRow("utf-8: 24 x 3 bytes at 63") << QByteArray("UTF-8") << bei.repeated(24) << 63 << bei.repeated(21);
        // Only 1 of the smile's 4 bytes would fit, so the whole smile is dropped.
        QTest::newRow("utf-8: 4-byte char one byte in") << QByteArray("UTF-8") << "abc" + smile << 4 << "abc";
        // a plus the smile needs 5 bytes, so only a is kept. b is dropped too, because the cut
        // keeps a prefix and does not skip a character.
        QTest::newRow("utf-8: 4-byte char three bytes in") << QByteArray("UTF-8") << "a" + smile + "b" << 4 << "a";
        QTest::newRow("utf-8: ascii cut anywhere") << QByteArray("UTF-8") << "Gate 3 north" << 6 << "Gate 3";
        // 1 + 32×2 = 65 bytes, cut down to 1 + 31×2 = 63.
        QTest::newRow("gb18030: A + 32 x 2 bytes at 63") << QByteArray("GB18030") << "A" + bei.repeated(32) << 63
                                                         << "A" + bei.repeated(31);
        // 32×2 = 64 bytes, cut to 31 characters, which is 62 bytes, since a 63rd byte would split
        // a character.
        QTest::newRow("gb18030: 32 x 2 bytes at 63") << QByteArray("GB18030") << bei.repeated(32) << 63
                                                     << bei.repeated(31);
        QTest::newRow("gb18030: 4-byte char at the limit") << QByteArray("GB18030") << "ab" + smile << 5 << "ab";
        // a plus the smile is exactly 5 bytes, so only 北 is dropped.
        QTest::newRow("gb18030: 4-byte char fits") << QByteArray("GB18030") << "a" + smile + bei << 5 << "a" + smile;
        // 1 + 8×2 = 17 bytes, over 15, so 1 + 7×2 = 15 is kept.
        QTest::newRow("gb18030: 15-byte name field") << QByteArray("GB18030") << "1" + (QStringLiteral("门")).repeated(8)
                                                     << 15 << "1" + (QStringLiteral("门")).repeated(7);
        // Each 東 takes 2 bytes, so 7 bytes allow 3 of them. The 7th byte is left unused, as it
        // would hold only half a character.
        QTest::newRow("shift-jis: through the decoder") << QByteArray("Shift-JIS") << (QStringLiteral("東")).repeated(5)
                                                        << 7 << (QStringLiteral("東")).repeated(3);
        // A 3-byte character does not fit in 2 bytes, so nothing is kept.
        QTest::newRow("nothing fits") << QByteArray("UTF-8") << bei << 2 << QString();
    }

    void cutAtCharacter()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, kept);
        QTextCodec *c = QTextCodec::codecForName(codec);
        QVERIFY(c);
        // The result must fit the limit and decode with no invalid or half-finished characters
        // left over.
        const QByteArray bytes = TextBytes::encode(text, maxBytes, c);
        QVERIFY(bytes.size() <= maxBytes);
        QTextCodec::ConverterState state;
        const QString back = c->toUnicode(bytes.constData(), bytes.size(), &state);
        QCOMPARE(state.invalidChars, 0);
        QCOMPARE(state.remainingChars, 0);
        QCOMPARE(back, kept);
        // Cutting text that is already encoded must give the same bytes as encoding with a limit.
        QCOMPARE(TextBytes::cut(c->fromUnicode(text), maxBytes, c), bytes);

        // Into a fixed field of maxBytes + 1: the same bytes, then zeros to the end.
        QByteArray field(maxBytes + 1, '\x55');
        const QByteArray whole = c->fromUnicode(text);
        QCOMPARE(TextBytes::copyField(field.data(), size_t(field.size()), whole.constData(), size_t(whole.size()), c),
                 bytes.size());
        QCOMPARE(field.left(bytes.size()), bytes);
        QCOMPARE(field.mid(bytes.size()), QByteArray(field.size() - bytes.size(), '\0'));
    }

    void copyFieldReadsUpToTheZero()
    {
        char field[8];
        // The array form takes the field size from the array (8) and stops copying at the first
        // zero in the source.
        QCOMPARE(TextBytes::copyField(field, "ab\0cdef", TextBytes::gb18030()), 2);
        QCOMPARE(QByteArray(field, 8), QByteArray("ab\0\0\0\0\0\0", 8));
        // A null source copies nothing, returns 0 and zeroes the whole field.
        QCOMPARE(TextBytes::copyField(field, nullptr, TextBytes::gb18030()), 0);
        QCOMPARE(QByteArray(field, 8), QByteArray(8, '\0'));
        // Source bytes without a zero within their length.
        const char raw[3] = {'x', 'y', 'z'};
        // With an explicit source length and no zero inside it, all 3 bytes are copied and the
        // rest of the field is zeroed.
        QCOMPARE(TextBytes::copyField(field, sizeof field, raw, sizeof raw, TextBytes::gb18030()), 3);
        QCOMPARE(QByteArray(field, 4), QByteArray("xyz\0", 4));
    }
};

QTEST_MAIN(TestTextBytes)
#include "tst_textbytes.moc"
