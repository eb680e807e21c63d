/*
 * Tests an INI settings engine against exact file bytes. It covers how values and keys are escaped
 * on write, how files from other writers are read, and how a rewrite keeps their layout, comments,
 * line endings, encoding and spelling. Every case works in a fresh temporary folder, which init
 * also makes the lock folder. Most cases write by letting a CIniSettings go out of scope or by
 * calling commit, then compare the file or open it again. Objects on one path share a cached
 * record, so cases copy the file to a new name or change it on disk to force a fresh read. The
 * same executable also runs as a writer or lock-holding child for the cases between processes.
 */
#include "cinisettings.h"
#include "filelock.h"
#include "savedlogins.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRandomGenerator>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

// A file that does not exist or cannot be opened reads as an empty array, so "nothing written"
// compares as empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Truncates, then writes. QVERIFY and QCOMPARE inside this helper return only from the helper: a
// failure marks the case failed, but the caller keeps running.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Gives one key for every spelling of a path, so dir/sub/../held.ini and dir/held.ini name the
// same lock. A relative path is resolved against the current folder first.
QString lockKey(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

using KeyValues = QList<QPair<QString, QVariant>>;

} // namespace

// Registers the list of key and value pairs so a QTest data column can hold it.
Q_DECLARE_METATYPE(KeyValues)

class TstCIniSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // Each _data slot fills the rows that its twin reads back with QFETCH.
    void writesValueForms_data();
    void writesValueForms();
    void writesKeyEscapes_data();
    void writesKeyEscapes();
    void readsFormat_data();
    void readsFormat();
    void valuesSurviveRoundTrip_data();
    void valuesSurviveRoundTrip();
    void sameBytesAsQSettings_data();
    void sameBytesAsQSettings();

    void rewriteKeepsOrderAndComments();
    void linesThatAreNoKeysStay_data();
    void linesThatAreNoKeysStay();
    void valueRunningOnHidesNothing_data();
    void valueRunningOnHidesNothing();
    void layoutOfTheFileStays_data();
    void layoutOfTheFileStays();
    void lineEndingIsTheFiles_data();
    void lineEndingIsTheFiles();
    void keysIgnoreCaseAndKeepFirstSpelling();
    void encodingIsTheFiles_data();
    void encodingIsTheFiles();
    void gb18030ValuesGoBackAsRead();
    void otherWritersSpellingGoesBack_data();
    void otherWritersSpellingGoesBack();
    void valueSetAsItReadsKeepsItsSpelling_data();
    void valueSetAsItReadsKeepsItsSpelling();
    void generalSectionNames();
    void byteOrderMarkIsReadPastAndKept();
    void objectsOnOneFileShareValues();
    void readerSeesChangesOfOtherWriters();
    void sameSizeAndTimeRewriteIsSeen();
    void failedWriteKeepsChangesInMemory();
    void unwrittenChangesGoWithTheLastObject();
    void commitTellsWhetherWritten_data();
    void commitTellsWhetherWritten();
    void newFileIsOwnerOnly();
    void fileWithPasswordIsOwnerOnly_data();
    void fileWithPasswordIsOwnerOnly();
    void writeReplacesFileWhole();

    void malformedFilesLoadWhatCanBeRead_data();
    void malformedFilesLoadWhatCanBeRead();
    void fuzzFindingsLoad();

    // These two start copies of this executable as child processes; see childMain for the modes.
    void twoProcessesLoseNoKey();
    void killedLockHolderDoesNotBlock();

private:
    // Valid only after init has made the case's folder.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replaced in init for every case. Dropping the old QTemporaryDir removes the previous case's
    // folder and its files.
    QScopedPointer<QTemporaryDir> m_dir;
    // Gives each malformed-file row its own file name, so no row can read a record cached by an
    // earlier row.
    int m_counter = 0;
};

void TstCIniSettings::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Lock files go into the case's own folder, so no case starts with locks left by another, and
    // the child processes are given this path as an argument.
    platform::FileLock::setLockDirectory(m_dir->path());
}

void TstCIniSettings::writesValueForms_data()
{
    // Each row is a value set under key k, and the single line the engine must write for it below
    // the General header.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << QVariant("hello world") << QByteArray("k=hello world");
    QTest::newRow("empty") << QVariant(QString()) << QByteArray("k=");
    // A semicolon, comma, equals sign or a leading or trailing space would change how the line
    // reads back, so such values are quoted; an inner space alone stays bare.
    QTest::newRow("semicolon quoted") << QVariant("a;b") << QByteArray("k=\"a;b\"");
    QTest::newRow("comma quoted") << QVariant("a,b") << QByteArray("k=\"a,b\"");
    QTest::newRow("equals quoted") << QVariant("x=y") << QByteArray("k=\"x=y\"");
    QTest::newRow("leading space quoted") << QVariant(" lead") << QByteArray("k=\" lead\"");
    QTest::newRow("trailing space quoted") << QVariant("trail ") << QByteArray("k=\"trail \"");
    QTest::newRow("inner space bare") << QVariant("a b") << QByteArray("k=a b");
    // The expected bytes are C++ literals, so a doubled backslash there is one backslash in the
    // file: a quote is written as backslash-quote, and a backslash as two backslashes.
    QTest::newRow("double quote") << QVariant("say \"hi\"") << QByteArray("k=say \\\"hi\\\"");
    QTest::newRow("backslash") << QVariant("C:\\dir") << QByteArray("k=C:\\\\dir");
    // Codes 7 to 13 get their letter escapes. Other control characters and DEL get \x with
    // lower-case hex.
    QTest::newRow("controls 7..13") << QVariant(QString::fromLatin1("\a\b\t\n\v\f\r"))
                                    << QByteArray("k=\\a\\b\\t\\n\\v\\f\\r");
    QTest::newRow("other control lower hex") << QVariant(QString(QChar(0x1b)) + "x")
                                             << QByteArray("k=\\x1bx");
    // The reader continues an escape with any digit that follows it (\0 runs on as octal, \x as
    // hex), so a digit right after an escape is escaped itself. NUL then 1 becomes \0\x31, while z
    // is no hex digit and stays bare.
    QTest::newRow("nul then hex digit") << QVariant(QString(QChar(0)) + "1z")
                                        << QByteArray("k=\\0\\x31z");
    QTest::newRow("del") << QVariant(QString(QChar(0x7f))) << QByteArray("k=\\x7f");
    // Characters above ASCII become \x with their code, keeping the file ASCII. The a and b after
    // é are hex digits, so they are escaped too; G is not.
    QTest::newRow("latin1 then hex letters") << QVariant(QString::fromUtf8("\xc3\xa9" "abG"))
                                             << QByteArray("k=\\xe9\\x61\\x62G");
    // A character above Latin-1 takes four hex digits.
    QTest::newRow("chinese") << QVariant(QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87"))
                             << QByteArray("k=\\x4e2d\\x6587");
    // A leading @ marks a typed form, so a text that starts with @ has it doubled.
    QTest::newRow("at doubled") << QVariant("@home") << QByteArray("k=@@home");
    QTest::newRow("bool") << QVariant(true) << QByteArray("k=true");
    QTest::newRow("int") << QVariant(-42) << QByteArray("k=-42");
    // 1 shifted left by 40 is 1099511627776, written in full with no exponent.
    QTest::newRow("longlong") << QVariant(qlonglong(1) << 40) << QByteArray("k=1099511627776");
    QTest::newRow("double") << QVariant(1.5) << QByteArray("k=1.5");
    // An invalid QVariant is written as @Invalid(), and so is an empty string list further down.
    QTest::newRow("invalid") << QVariant() << QByteArray("k=@Invalid()");
    // Byte arrays are escaped byte by byte inside @ByteArray(...). The closing parenthesis inside
    // the data is written bare, so the expected line ends with two of them.
    QTest::newRow("bytearray") << QVariant(QByteArray("\0\x80" "ab)", 5))
                               << QByteArray("k=@ByteArray(\\0\\x80\\x61\\x62))");
    QTest::newRow("rect") << QVariant(QRect(1, -2, 3, 4)) << QByteArray("k=@Rect(1 -2 3 4)");
    QTest::newRow("size") << QVariant(QSize(5, 6)) << QByteArray("k=@Size(5 6)");
    QTest::newRow("point") << QVariant(QPoint(-1, 7)) << QByteArray("k=@Point(-1 7)");
    // A type with no form of its own goes into @Variant(...) as serialised bytes, escaped like a
    // byte array.
    QTest::newRow("date as variant") << QVariant(QDate(2020, 1, 2))
                                     << QByteArray("k=@Variant(\\0\\0\\0\\xe\\0%\\x84\\xe3)");
    // A list joins its items with a comma and a space and quotes any item that holds a comma. A
    // one-item list is written like a plain string.
    QTest::newRow("string list") << QVariant(QStringList{"a", "b c", "x,y"})
                                 << QByteArray("k=a, b c, \"x,y\"");
    QTest::newRow("one-item list") << QVariant(QStringList{"solo"}) << QByteArray("k=solo");
    QTest::newRow("empty list") << QVariant(QStringList()) << QByteArray("k=@Invalid()");
    QTest::newRow("list with at") << QVariant(QStringList{"@a", "b"}) << QByteArray("k=@@a, b");
    // Items of a variant list keep their own typed forms, so the size is written as @Size.
    QTest::newRow("variant list") << QVariant(QVariantList{1, QSize(2, 3)})
                                  << QByteArray("k=1, @Size(2 3)");
}

void TstCIniSettings::writesValueForms()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, line);
    const QString file = path("v.ini");
    {
        CIniSettings s(file);
        s.setValue("k", value);
    }
    // A new file gets the General header and CR LF line endings.
    QCOMPARE(readAll(file), QByteArray("[General]\r\n") + line + "\r\n");
}

void TstCIniSettings::writesKeyEscapes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("expected");

    // Letters, digits, underscore, hyphen and dot pass unchanged. Other characters become %XX, and
    // characters above Latin-1 become %U with four hex digits; a space becomes %20.
    QTest::newRow("kept") << "az_AZ-09.x" << QByteArray("[General]\r\naz_AZ-09.x=1\r\n");
    QTest::newRow("space") << "a b" << QByteArray("[General]\r\na%20b=1\r\n");
    QTest::newRow("percent and backslash") << "50%\\" << QByteArray("[General]\r\n50%25%5C=1\r\n");
    QTest::newRow("latin1") << QString::fromUtf8("\xc3\xa4") << QByteArray("[General]\r\n%E4=1\r\n");
    QTest::newRow("above latin1") << QString::fromUtf8("\xe4\xb8\xad") << QByteArray("[General]\r\n%U4E2D=1\r\n");
    // The part before the first slash names the section. Further slashes inside the key are
    // written as backslashes, and empty parts from repeated, leading or trailing slashes are
    // dropped.
    QTest::newRow("group") << "Grp/key" << QByteArray("[Grp]\r\nkey=1\r\n");
    QTest::newRow("slash in key") << "Grp/sub/key" << QByteArray("[Grp]\r\nsub\\key=1\r\n");
    // Section names are escaped the same way as keys.
    QTest::newRow("group escaped") << "a b/k" << QByteArray("[a%20b]\r\nk=1\r\n");
    QTest::newRow("slashes normalised") << "//Grp///key/" << QByteArray("[Grp]\r\nkey=1\r\n");
}

void TstCIniSettings::writesKeyEscapes()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, expected);
    const QString file = path("k.ini");
    {
        CIniSettings s(file);
        s.setValue(key, 1);
    }
    QCOMPARE(readAll(file), expected);
    // Reading the file back through its escaped spelling must give the value under the key exactly
    // as it was set.
    CIniSettings back(file);
    QCOMPARE(back.value(key).toString(), QString("1"));
}

void TstCIniSettings::readsFormat_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");

    // Passed to value() as the default, so a key the file lacks shows up as this text and not as
    // an invalid variant.
    const QVariant absent = QVariant("<absent>");
    QTest::newRow("plain") << QByteArray("[General]\r\nk=v\r\n") << "k" << QVariant("v");
    // Keys before any header belong to General. Section and key names compare without case, so g/m
    // finds m under [G].
    QTest::newRow("no header") << QByteArray("k=v\r\n") << "k" << QVariant("v");
    QTest::newRow("lf only") << QByteArray("[G]\nk=v\nm=w\n") << "g/m" << QVariant("w");
    // Spaces and tabs around the key and the value are trimmed; inner spaces and quoted padding
    // are kept.
    QTest::newRow("spaces around") << QByteArray("  k \t=  v w \t\r\n") << "k" << QVariant("v w");
    QTest::newRow("list") << QByteArray("k=a, b\r\n") << "k" << QVariant(QStringList{"a", "b"});
    QTest::newRow("quoted comma") << QByteArray("k=\"a, b\"\r\n") << "k" << QVariant("a, b");
    QTest::newRow("quoted keeps spaces") << QByteArray("k=\" v \"\r\n") << "k" << QVariant(" v ");
    // An unquoted semicolon starts a comment that ends the value. A line that starts with a
    // semicolon is a comment even when it looks like a key.
    QTest::newRow("semicolon ends") << QByteArray("k=a ;note\r\n") << "k" << QVariant("a");
    QTest::newRow("quoted semicolon") << QByteArray("k=\"a;b=c\"\r\n") << "k" << QVariant("a;b=c");
    QTest::newRow("comment lines") << QByteArray("; c\r\n;k=x\r\nk=v\r\n") << "k" << QVariant("v");
    // A backslash at the end of a line joins the next line to the value. Inside quotes a line
    // break is part of the value.
    QTest::newRow("continued line") << QByteArray("k=ab\\\r\ncd\r\n") << "k" << QVariant("abcd");
    QTest::newRow("quoted line break") << QByteArray("k=\"a\r\nb\"\r\n") << "k" << QVariant("a\r\nb");
    // Known escapes give their characters. An unknown one such as \q yields nothing at all, so
    // only the dot after it remains.
    QTest::newRow("escapes") << QByteArray("k=\\a\\t\\\"\\?\\'\\\\\\q.\r\n") << "k"
                             << QVariant(QString::fromLatin1("\a\t\"?'\\."));
    // \x takes every hex digit that follows, in either case, and \101 is octal for A.
    QTest::newRow("hex any length") << QByteArray("k=\\x4e2D\\x6587\\x41\r\n") << "k"
                                    << QVariant(QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87" "A"));
    QTest::newRow("octal") << QByteArray("k=\\101\\0\r\n") << "k" << QVariant(QString("A") + QChar(0));
    // An escaped space survives the trimming that would drop a bare one.
    QTest::newRow("escaped trailing space kept") << QByteArray("k=a\\x20\r\n") << "k" << QVariant("a ");
    // Raw bytes above ASCII are read as UTF-8 when the file decodes that way.
    QTest::newRow("utf8 raw") << QByteArray("k=\xe4\xb8\xad\xe6\x96\x87 ok\r\n") << "k"
                              << QVariant(QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87 ok"));
    QTest::newRow("equals in value") << QByteArray("k=a=b\r\n") << "k" << QVariant("a=b");
    QTest::newRow("bytearray") << QByteArray("k=@ByteArray(a\\0\\xff)\r\n") << "k"
                               << QVariant(QByteArray("a\0\xff", 3));
    QTest::newRow("rect") << QByteArray("k=@Rect(1 2 3 4)\r\n") << "k" << QVariant(QRect(1, 2, 3, 4));
    // A typed form that fails to parse comes back as plain text. Here that is three numbers for a
    // Rect, or a right edge of 2147483000 + 1000 = 2147484000, above 2147483647.
    QTest::newRow("rect wrong count") << QByteArray("k=@Rect(1 2 3)\r\n") << "k" << QVariant("@Rect(1 2 3)");
    QTest::newRow("rect corner beyond an int") << QByteArray("k=@Rect(2147483000 0 1000 1)\r\n") << "k"
                                               << QVariant("@Rect(2147483000 0 1000 1)");
    QTest::newRow("size") << QByteArray("k=@Size(10 20)\r\n") << "k" << QVariant(QSize(10, 20));
    QTest::newRow("point") << QByteArray("k=@Point(-3 4)\r\n") << "k" << QVariant(QPoint(-3, 4));
    QTest::newRow("variant") << QByteArray("k=@Variant(\\0\\0\\0\\xe\\0%\\x84\\xe3)\r\n") << "k"
                             << QVariant(QDate(2020, 1, 2));
    // A serialised value cut short, or of a kind the reader refuses, falls back to its text with
    // the NUL bytes in it. The lengths 16 and 18 make fromLatin1 keep those NULs.
    QTest::newRow("variant float") << QByteArray("k=@Variant(\\0\\0\\0\\x87?\\0\\0\\0)\r\n") << "k"
                                   << QVariant(0.5f);
    QTest::newRow("variant float cut short") << QByteArray("k=@Variant(\\0\\0\\0\\x87?\\0)\r\n") << "k"
                                             << QVariant(QString::fromLatin1("@Variant(\0\0\0\x87?\0)", 16));
    QTest::newRow("variant pointer kind") << QByteArray("k=@Variant(\\0\\0\\0\\x80\\0\\0\\0\\0)\r\n") << "k"
                                          << QVariant(QString::fromLatin1("@Variant(\0\0\0\x80\0\0\0\0)", 18));
    // @@ unescapes to a single @, and an unknown @ form stays as text.
    QTest::newRow("double at") << QByteArray("k=@@x\r\n") << "k" << QVariant("@x");
    QTest::newRow("unknown at") << QByteArray("k=@Thing(1)\r\n") << "k" << QVariant("@Thing(1)");
    QTest::newRow("list double at") << QByteArray("k=@@a, b\r\n") << "k" << QVariant(QStringList{"@a", "b"});
    // A list with a typed item becomes a variant list instead of a string list.
    QTest::newRow("list typed") << QByteArray("k=@Size(1 2), x\r\n") << "k"
                                << QVariant(QVariantList{QSize(1, 2), QString("x")});
    // A header named general in any case is the top level. [%General] is a section named General,
    // found only through general/k.
    QTest::newRow("general") << QByteArray("[general]\r\nk=v\r\n") << "k" << QVariant("v");
    QTest::newRow("percent general") << QByteArray("[%GENERAL]\r\nk=v\r\n") << "general/k" << QVariant("v");
    QTest::newRow("percent general not top") << QByteArray("[%General]\r\nk=v\r\n") << "k" << absent;
    QTest::newRow("group any case") << QByteArray("[Grp]\r\nKey=v\r\n") << "gRP/kEY" << QVariant("v");
    // Key escapes are decoded on read, and a backslash in a key is a slash in its name.
    QTest::newRow("key escapes") << QByteArray("[a%20b]\r\nc%U4E2D\\d=v\r\n") << QString::fromUtf8("a b/c\xe4\xb8\xad/d")
                                 << QVariant("v");
    QTest::newRow("slash in general key") << QByteArray("[General]\r\na\\b=v\r\n") << "a/b" << QVariant("v");
    // Of repeated keys, the last wins regardless of case. A section repeated in another case
    // merges into the first.
    QTest::newRow("repeated key last wins") << QByteArray("k=1\r\nK=2\r\n") << "k" << QVariant("2");
    QTest::newRow("repeated section") << QByteArray("[a]\r\nx=1\r\n[b]\r\ny=2\r\n[A]\r\nz=3\r\n") << "a/z"
                                      << QVariant("3");
    QTest::newRow("absent") << QByteArray("k=v\r\n") << "other" << absent;
}

void TstCIniSettings::readsFormat()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    const QString p = path("r.ini");
    writeAll(p, file);
    CIniSettings s(p);
    const QVariant got = s.value(key, QVariant("<absent>"));
    // The type is compared first, so a string cannot pass for a string list, or a number with the
    // same text.
    QCOMPARE(got.userType(), expected.userType());
    QCOMPARE(got, expected);
}

void TstCIniSettings::valuesSurviveRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    // One string that holds every character needing quotes or escapes, plus a character above
    // Latin-1 and a trailing space.
    QTest::newRow("text with everything") << QVariant(QString::fromUtf8("a;b,c=d \"e\" \\f \t\r\n\xe4\xb8\xad @ "));
    QTest::newRow("leading at") << QVariant("@Rect(1 2 3 4)");
    QTest::newRow("nul and digits") << QVariant(QString(QChar(0)) + "0123abc");
    QTest::newRow("emoji") << QVariant(QString::fromUtf8("\xf0\x9f\x98\x80"));
    QTest::newRow("bytes") << QVariant(QByteArray("\0\x01\x7f\x80\xff,;=\" ", 10));
    QTest::newRow("list") << QVariant(QStringList{" a", "b;", "@c", ""});
    QTest::newRow("date") << QVariant(QDate(1999, 12, 31));
    QTest::newRow("rect") << QVariant(QRect(-5, 6, 70, 80));
    // Its width does not fit an int.
    QTest::newRow("rect of far corners") << QVariant(QRect(QPoint(-2074576795, 0), QPoint(2074576795, 5)));
}

void TstCIniSettings::valuesSurviveRoundTrip()
{
    QFETCH(QVariant, value);
    const QString file = path("rt.ini");
    {
        CIniSettings s(file);
        s.setValue("Grp/key", value);
    }
    const QByteArray bytes = readAll(file);
    for (char c : bytes)
        QVERIFY2(uchar(c) < 0x80, "the writer writes ASCII only");
    // A fresh record: drop the cached one by changing the file under it.
    writeAll(file, bytes + "\r\n");
    CIniSettings back(file);
    // The key is looked up in another case, so the lookup's case rule is checked as well.
    QCOMPARE(back.value("grp/KEY"), value);
}

void TstCIniSettings::sameBytesAsQSettings_data()
{
    QTest::addColumn<KeyValues>("values");
    QTest::newRow("texts") << KeyValues{{"a", "plain"}, {"b", "x;y"}, {"c", " pad "}, {"d", "q\"\\"}};
    QTest::newRow("controls") << KeyValues{{"a", QString::fromLatin1("\t\n\x01" "0f")}, {"b", QString(QChar(0x7f))}};
    QTest::newRow("typed") << KeyValues{{"i", 7}, {"b", false}, {"d", 0.25}, {"r", QRect(1, 2, 3, 4)},
                                        {"s", QSize(3, 4)}, {"p", QPoint(5, 6)}, {"n", QVariant()},
                                        {"y", QByteArray("\x01\x02zz")}, {"t", QDate(2024, 2, 29)}};
    QTest::newRow("lists") << KeyValues{{"l", QStringList{"a", "b,c", "@d"}}, {"e", QStringList()},
                                        {"v", QVariantList{1, "x"}}};
    QTest::newRow("at") << KeyValues{{"a", "@x"}, {"b", "@@y"}};
    // Mixes top-level keys, a section literally named General, names that need escapes and a
    // nested key, so the order of sections and the spelling of headers are compared with Qt's.
    QTest::newRow("groups in order") << KeyValues{{"z/k", 1}, {"top", 2}, {"a/k", 3}, {"z/b", 4},
                                                  {"General/g", 5}, {"sp ace/k%", 6}, {"a/s/t", 7}};
    QTest::newRow("non-ascii escaped") << KeyValues{{"c", QString::fromUtf8("\xe4\xb8\xad\xc3\xa9")}};
    // Each small integer and float kind must give the same @Variant bytes as Qt writes.
    QTest::newRow("fixed-size kinds") << KeyValues{{"f", 0.5f}, {"s", QVariant::fromValue<short>(-3)},
                                                   {"us", QVariant::fromValue<ushort>(65535)},
                                                   {"c", QVariant::fromValue<char>('x')},
                                                   {"uc", QVariant::fromValue<uchar>(200)},
                                                   {"sc", QVariant::fromValue<signed char>(-7)},
                                                   {"l", QVariant::fromValue<long>(-1234567)},
                                                   {"ul", QVariant::fromValue<ulong>(7654321)}};
}

void TstCIniSettings::sameBytesAsQSettings()
{
    QFETCH(KeyValues, values);
    // Qt writes new keys in name order, top-level keys first; this engine writes them in the
    // order they were set. Setting them in name order makes both write the same file.
    std::sort(values.begin(), values.end(), [](const auto &x, const auto &y) {
        const bool xTop = !x.first.contains('/'), yTop = !y.first.contains('/');
        // Top-level keys sort before any key with a slash, and within each group plain QString
        // order applies. The groups row becomes top, General/g, a/k, a/s/t, sp ace/k%, z/b, z/k,
        // because capitals sort before lower case.
        return xTop != yTop ? xTop : x.first < y.first;
    });
    const QString ours = path("ours.ini");
    const QString qts = path("qt.ini");
    {
        CIniSettings s(ours);
        QSettings q(qts, QSettings::IniFormat);
        for (const auto &kv : values) {
            s.setValue(kv.first, kv.second);
            q.setValue(kv.first, kv.second);
        }
    }
    QByteArray expected = readAll(qts);
    QVERIFY(!expected.isEmpty());
    if (!expected.contains("\r\n"))
        expected.replace("\n", "\r\n"); // Qt writes CR LF only on Windows
    QCOMPARE(readAll(ours), expected);

    // Each reads what the other wrote, as the same kind of value.
    CIniSettings s(qts);
    QSettings q(ours, QSettings::IniFormat);
    for (const auto &kv : values) {
        QCOMPARE(s.value(kv.first), q.value(kv.first));
        QCOMPARE(s.value(kv.first).userType(), q.value(kv.first).userType());
    }
}

// Comment lines stay where they stood: before the key they precede, after the value on its line,
// at the top of the file; written again, they are neither lost nor repeated.
void TstCIniSettings::rewriteKeepsOrderAndComments()
{
    const QString file = path("Config.ini");
    QVERIFY(QFile::copy(clienttest::testData("/ini/commented.ini"), file));
    {
        CIniSettings s(file);
        QCOMPARE(s.value("Login_Info/UserName").toString(), QString("admin"));
        s.setValue("login_info/serverip", "10.0.0.9");
        s.setValue("Login_Info/Check", true);
        s.setValue("LocalSet_Info/RecordSize", 600);
    }
    // The whole file must match the fixture byte for byte, so a comment that moved, was lost or
    // was repeated fails here.
    QCOMPARE(readAll(file), readAll(clienttest::testData("/ini/commented-written.ini")));
    {
        // A second write on the result changes only Check, which shows that comments are not
        // repeated on each rewrite.
        CIniSettings s(file);
        QCOMPARE(s.value("Login_Info/ServerIP").toString(), QString("10.0.0.9"));
        s.setValue("Login_Info/Check", false);
    }
    QCOMPARE(readAll(file), readAll(clienttest::testData("/ini/commented-written.ini")).replace("Check=true", "Check=false"));
}

// Lines another writer put in the file that are no keys ("#" comments, a line without "=", a
// run of zero bytes left by a crash) are not read, and go back where they stood at every write.
void TstCIniSettings::linesThatAreNoKeysStay_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("hash comments")
        << QByteArray("# written by the installer\r\n[Login_Info]\r\n# the last server\r\nServerIP=10.0.0.1\r\n")
        << QByteArray("# written by the installer\r\n[Login_Info]\r\n# the last server\r\nServerIP=10.0.0.1\r\nPort=9000\r\n");
    // The stray line loses its leading spaces when written back, but is otherwise kept, its inline
    // note included.
    QTest::newRow("line without equals")
        << QByteArray("[Login_Info]\nServerIP=10.0.0.1\n  RecordPath D:\\rec ; note\nUserName=admin\n")
        << QByteArray("[Login_Info]\nServerIP=10.0.0.1\nRecordPath D:\\rec ; note\nUserName=admin\nPort=9000\n");
    QTest::newRow("after the last key")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nend of settings\r\n")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nend of settings\r\nPort=9000\r\n");
    // A quote left open runs the line on over the keys after it: written back, it would hide the
    // program's own keys, so it goes as before.
    QTest::newRow("a quote left open")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nnote \"open\r\nm=2\r\n")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nPort=9000\r\n");
    QTest::newRow("a quote closed, a backslash")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nnote \"a=b\" \\\"c\r\n")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nnote \"a=b\" \\\"c\r\nPort=9000\r\n");
    // The zero bytes have no line end after them, so the new key follows a CR LF added after them.
    QTest::newRow("zero bytes") << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n") + QByteArray(5, '\0')
                                << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n") + QByteArray(5, '\0')
                                       + "\r\nPort=9000\r\n";
}

void TstCIniSettings::linesThatAreNoKeysStay()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QString file = path("other.ini");
    writeAll(file, before);
    // The second round rewrites the engine's own output and must give the same bytes, so kept
    // lines are never doubled.
    for (int write = 0; write < 2; ++write) {
        CIniSettings s(file);
        QCOMPARE(s.value("Login_Info/ServerIP").toString(), QString("10.0.0.1"));
        s.setValue("Login_Info/Port", 9000);
        QVERIFY(s.commit());
        QCOMPARE(readAll(file), after);
    }
    // Read afresh (another path, not the record this process holds), the keys are all there.
    QVERIFY(QFile::copy(file, path("copy.ini")));
    CIniSettings copy(path("copy.ini"));
    QCOMPARE(copy.value("Login_Info/ServerIP").toString(), QString("10.0.0.1"));
    QCOMPARE(copy.value("Login_Info/Port").toInt(), 9000);
}

// A value another writer left running on over line breaks (a quote left open where the file was
// cut short, a backslash at its end) goes back as the value it reads as, and a header with such
// text after it as its name: written back as they were, they ran on over every key written
// after them, which the next read lost.
void TstCIniSettings::valueRunningOnHidesNothing_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("note");
    QTest::newRow("a quote left open") << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nNote=\"open") << "open";
    // The key here has no name, so Login_Info/Note is absent and reads as an empty string. The
    // open quote still must not swallow the keys written after it.
    QTest::newRow("a quote left open, no key name") << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n=\"") << "";
    QTest::newRow("a backslash at the end") << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nNote=open\\") << "open";
    // The open quote follows a header, so the header's name, not a value, would run on.
    QTest::newRow("a quote left open after a header")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nNote=open\r\n[Extra] \"x") << "open";
    // A closed quote runs nothing on, so this value must go back in its own bytes; the check after
    // the write looks for them.
    QTest::newRow("closed quote, as written")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nNote=\"open; shut\"") << "open; shut";
}

void TstCIniSettings::valueRunningOnHidesNothing()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, note);
    const QString file = path("runs-on.ini");
    writeAll(file, before);
    {
        CIniSettings s(file);
        QCOMPARE(s.value("Login_Info/Note").toString(), note);
        s.setValue("Login_Info/Port", 9000);
        // A key in a new section lands after everything that was read, which is where a value left
        // running on would have hidden it.
        s.setValue("Zone/Name", "North");
        QVERIFY(s.commit());
    }
    // A value that stands on its line goes back in its own bytes.
    if (QTest::currentDataTag() == QByteArray("closed quote, as written"))
        QVERIFY(readAll(file).contains("Note=\"open; shut\""));
    // Read afresh (another path, not the record this process holds), every key is there.
    QVERIFY(QFile::copy(file, path("runs-on-copy.ini")));
    CIniSettings copy(path("runs-on-copy.ini"));
    QCOMPARE(copy.value("Login_Info/ServerIP").toString(), QString("10.0.0.1"));
    QCOMPARE(copy.value("Login_Info/Note").toString(), note);
    QCOMPARE(copy.value("Login_Info/Port").toInt(), 9000);
    QCOMPARE(copy.value("Zone/Name").toString(), QString("North"));
}

// A save writes the file's layout back as another writer left it: blank lines where they stood,
// a comment just above a header above that header; a new key goes to the end of its section
// (above the blank and comment lines that lead to the next header), a new section to the end of
// the file (above the blank lines that end it).
void TstCIniSettings::layoutOfTheFileStays_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // Three sections, the last one with a comment line right above its header.
    const QByteArray depot("[Login_Info]\r\nServerIP=10.0.0.1\r\n\r\n[skin]\r\nLanguage=English\r\nStyle=Pellmark\r\n"
                           "; written by the depot admin\r\n[Depot_Extra]\r\nOwner=Li\r\n");
    QTest::newRow("comment above a header")
        << depot << "Login_Info/ServerIP" << "10.0.0.9" << QByteArray(depot).replace("10.0.0.1", "10.0.0.9");
    QTest::newRow("new key above the comment of the next header")
        << depot << "skin/Font" << "Sans"
        << QByteArray(depot).replace("Style=Pellmark\r\n", "Style=Pellmark\r\nFont=Sans\r\n");
    QTest::newRow("no blank lines between sections")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n[skin]\r\nLanguage=English\r\n[Depot_Extra]\r\nOwner=Li\r\n")
        << "Depot_Extra/Owner" << "Wu"
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n[skin]\r\nLanguage=English\r\n[Depot_Extra]\r\nOwner=Wu\r\n");
    QTest::newRow("two blank lines between sections")
        << QByteArray("[skin]\r\nLanguage=English\r\n\r\n\r\n[Login_Info]\r\nServerIP=10.0.0.1\r\n")
        << "Login_Info/ServerIP" << "10.0.0.9"
        << QByteArray("[skin]\r\nLanguage=English\r\n\r\n\r\n[Login_Info]\r\nServerIP=10.0.0.9\r\n");
    QTest::newRow("blank line inside a section")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n\r\nUserName=admin\r\n\r\n[skin]\r\nLanguage=English\r\n")
        << "skin/Language" << "Chinese"
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n\r\nUserName=admin\r\n\r\n[skin]\r\nLanguage=Chinese\r\n");
    QTest::newRow("trailing blank lines")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n\r\n[skin]\r\nLanguage=English\r\n\r\n\r\n")
        << "Login_Info/ServerIP" << "10.0.0.9"
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.9\r\n\r\n[skin]\r\nLanguage=English\r\n\r\n\r\n");
    QTest::newRow("new section above the trailing blank lines")
        << QByteArray("[skin]\r\nLanguage=English\r\n\r\n") << "Login_Info/ServerIP" << "10.0.0.9"
        << QByteArray("[skin]\r\nLanguage=English\r\n\r\n[Login_Info]\r\nServerIP=10.0.0.9\r\n\r\n");
    QTest::newRow("new key above the blank line before the next header")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n\r\n[skin]\r\nLanguage=English\r\n")
        << "Login_Info/Port" << "9000"
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nPort=9000\r\n\r\n[skin]\r\nLanguage=English\r\n");
    QTest::newRow("comment above the first header")
        << QByteArray("; Config of the depot\r\n[Login_Info]\r\nServerIP=10.0.0.1\r\n")
        << "Login_Info/ServerIP" << "10.0.0.9"
        << QByteArray("; Config of the depot\r\n[Login_Info]\r\nServerIP=10.0.0.9\r\n");
    QTest::newRow("comment above a section without keys")
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n\r\n; kept for later\r\n[Reserved]\r\n\r\n[skin]\r\nLanguage=English\r\n")
        << "Login_Info/ServerIP" << "10.0.0.9"
        << QByteArray("[Login_Info]\r\nServerIP=10.0.0.9\r\n\r\n; kept for later\r\n[Reserved]\r\n\r\n[skin]\r\nLanguage=English\r\n");
    // A comment with a blank line under it is the section's before it: a new key goes under it.
    // Keys go back under the header they were read from, a section beside its subsection too.
    QTest::newRow("a section and its subsection")
        << QByteArray("[a\\b]\nx=1\n\n[a]\ny=2\n") << "a/y" << "3" << QByteArray("[a\\b]\nx=1\n\n[a]\ny=3\n");
    QTest::newRow("a subsection after its section")
        << QByteArray("[a]\ny=2\n\n[a\\b]\nx=1\n") << "a/b/x" << "4" << QByteArray("[a]\ny=2\n\n[a\\b]\nx=4\n");
    // A blank line sets the comment apart from [skin], so the comment belongs to Login_Info, and
    // Port goes under it, below the two blank lines.
    QTest::newRow("LF, comment apart from the header")
        << QByteArray("[Login_Info]\nServerIP=10.0.0.1\n\n\n; the skin\n\n[skin]\nLanguage=English\n")
        << "Login_Info/Port" << "9000"
        << QByteArray("[Login_Info]\nServerIP=10.0.0.1\n\n\n; the skin\nPort=9000\n\n[skin]\nLanguage=English\n");
}

void TstCIniSettings::layoutOfTheFileStays()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    const QString file = path("Config.ini");
    writeAll(file, before);
    // The first round rewrites the other writer's file and the second round the engine's own
    // output; both must give the expected bytes.
    for (int write = 0; write < 2; ++write) {
        CIniSettings s(file);
        s.setValue(key, value);
        QVERIFY(s.commit());
        QCOMPARE(readAll(file), after);
    }
    // Read afresh, the written file has the same layout.
    QVERIFY(QFile::copy(file, path("copy.ini")));
    CIniSettings copy(path("copy.ini"));
    QCOMPARE(copy.value(key).toString(), value);
    // Setting the value the copy already holds must rewrite it without changing a byte.
    copy.setValue(key, value);
    QVERIFY(copy.commit());
    QCOMPARE(readAll(path("copy.ini")), after);
}

// A save writes the line ending the file has (the first one it holds: a file edited on Linux
// stays LF); a new file, or one of one line, gets CR LF.
void TstCIniSettings::lineEndingIsTheFiles_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file") << QByteArray() << QByteArray("[Login_Info]\r\nPort=9000\r\n");
    // A file with no line break has no ending to copy, so CR LF is used.
    QTest::newRow("one line") << QByteArray("[Login_Info]") << QByteArray("[Login_Info]\r\nPort=9000\r\n");
    QTest::newRow("CR LF") << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\n")
                           << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nPort=9000\r\n");
    QTest::newRow("LF") << QByteArray("[Login_Info]\nServerIP=10.0.0.1\n")
                        << QByteArray("[Login_Info]\nServerIP=10.0.0.1\nPort=9000\n");
    QTest::newRow("LF with comments and sections")
        << QByteArray("; top\n[Login_Info]\n; the server\nServerIP=10.0.0.1 ; kept\nnote\n[skin]\nLanguage=English\n")
        << QByteArray("; top\n[Login_Info]\n; the server\nServerIP=10.0.0.1 ; kept\nnote\nPort=9000\n[skin]\n"
                      "Language=English\n");
    // A byte-order mark another editor wrote stays, as the line ending does.
    QTest::newRow("LF after a byte-order mark") << QByteArray("\xEF\xBB\xBF[Login_Info]\nServerIP=10.0.0.1\n")
                                                << QByteArray("\xEF\xBB\xBF[Login_Info]\nServerIP=10.0.0.1\nPort=9000\n");
    QTest::newRow("CR LF after a byte-order mark")
        << QByteArray("\xEF\xBB\xBF[Login_Info]\r\nServerIP=10.0.0.1\r\n")
        << QByteArray("\xEF\xBB\xBF[Login_Info]\r\nServerIP=10.0.0.1\r\nPort=9000\r\n");
    QTest::newRow("a byte-order mark alone") << QByteArray("\xEF\xBB\xBF")
                                             << QByteArray("\xEF\xBB\xBF[Login_Info]\r\nPort=9000\r\n");
    // Only the first line ending counts, and later lines take it on: the CR LF after ServerIP
    // becomes LF.
    QTest::newRow("LF first, then CR LF") << QByteArray("[Login_Info]\nServerIP=10.0.0.1\r\nUserName=admin\r\n")
                                          << QByteArray("[Login_Info]\nServerIP=10.0.0.1\nUserName=admin\nPort=9000\n");
    QTest::newRow("CR LF first, then LF") << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\nUserName=admin\n")
                                          << QByteArray("[Login_Info]\r\nServerIP=10.0.0.1\r\nUserName=admin\r\nPort=9000\r\n");
    // A lone CR is kept as the line ending too.
    QTest::newRow("CR") << QByteArray("[Login_Info]\rServerIP=10.0.0.1\r")
                        << QByteArray("[Login_Info]\rServerIP=10.0.0.1\rPort=9000\r");
}

void TstCIniSettings::lineEndingIsTheFiles()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QString file = path("sound.ini");
    // A null row creates no file, so the first write makes a new one.
    if (!before.isNull())
        writeAll(file, before);
    for (int write = 0; write < 2; ++write) {
        CIniSettings s(file);
        s.setValue("Login_Info/Port", 9000);
        QVERIFY(s.commit());
        QCOMPARE(readAll(file), after);
    }
    QVERIFY(QFile::copy(file, path("copy.ini")));
    CIniSettings copy(path("copy.ini"));
    QCOMPARE(copy.value("Login_Info/Port").toInt(), 9000);
    // Rows without ServerIP have no such key to check.
    if (before.contains("ServerIP"))
        QCOMPARE(copy.value("Login_Info/ServerIP").toString(), QString("10.0.0.1"));
}

void TstCIniSettings::keysIgnoreCaseAndKeepFirstSpelling()
{
    const QString file = path("case.ini");
    writeAll(file, "[Grp]\r\nMixedKey=1\r\n");
    {
        CIniSettings s(file);
        // The file's spelling MixedKey is kept. The second spelling of the new key changes only
        // its value, and its name stays NewKey as first set.
        s.setValue("grp/mixedkey", 2);
        s.setValue("Grp/NewKey", 3);
        s.setValue("GRP/NEWKEY", 4);
        QCOMPARE(s.value("GrP/newkey").toInt(), 4);
    }
    QCOMPARE(readAll(file), QByteArray("[Grp]\r\nMixedKey=2\r\nNewKey=4\r\n"));
}

// A file another program wrote in GB18030 is GB18030 throughout, also where a value's bytes
// happen to be UTF-8 as well (职员: d6 b0 d4 b1, "ְԱ" as UTF-8); one whose text is all UTF-8 is
// UTF-8. The encoding is the file's, never a guess per value.
void TstCIniSettings::encodingIsTheFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("place");
    const QByteArray clerk = "\xd6\xb0\xd4\xb1", south = "\xc4\xcf\xc3\xc5"; // 职员, 南门 in GB18030
    QTest::newRow("GB18030 values") << "[Login_Info]\r\nUserName=" + clerk + "\r\nPlace=" + south + "\r\n"
                                    << QString::fromUtf8("职员") << QString::fromUtf8("南门");
    QTest::newRow("GB18030 comment") << "; " + south + "\r\n[Login_Info]\r\nUserName=" + clerk + "\r\nPlace=\"a, b\"\r\n"
                                     << QString::fromUtf8("职员") << "a, b";
    // The GB18030 text is split into two list items at the character boundary, the second quoted
    // with a semicolon. The case joins the list with commas, giving the expected text.
    QTest::newRow("GB18030 list") << "[Login_Info]\r\nUserName=" + clerk + "\r\nPlace=" + south.left(2) + ", \"" + south.mid(2)
                                         + ";x\"\r\n"
                                  << QString::fromUtf8("职员") << QString::fromUtf8("南,门;x");
    // The same two words as UTF-8 bytes: this file decodes as UTF-8, so the same strings come out.
    QTest::newRow("UTF-8") << QByteArray("[Login_Info]\r\nUserName=\xe8\x81\x8c\xe5\x91\x98\r\nPlace=\xe5\x8d\x97\xe9\x97\xa8\r\n")
                           << QString::fromUtf8("职员") << QString::fromUtf8("南门");
}

void TstCIniSettings::encodingIsTheFiles()
{
    QFETCH(QByteArray, text);
    const QString file = path("enc.ini");
    writeAll(file, text);
    CIniSettings s(file);
    QTEST(s.value("Login_Info/UserName").toString(), "user");
    // toStringList on a single string gives a one-item list, so one check serves both the plain
    // rows and the list row.
    QTEST(s.value("Login_Info/Place").toStringList().join(QLatin1Char(',')), "place");
}

// The values of a GB18030 file go back as their bytes were at every write of other keys; set
// to another value, one is written as the engine writes any value. Values kept in their bytes
// where nothing left in the file shows it is GB18030 are written so too: they read back the same.
void TstCIniSettings::gb18030ValuesGoBackAsRead()
{
    const QString file = path("gb.ini");
    const QByteArray clerk = "\xd6\xb0\xd4\xb1"; // 职员, UTF-8 bytes as well
    const QByteArray gb = "Name=\xc4\xcf\xc3\xc5\r\nList=\xc4\xcf, \"\xc3\xc5;x\"\r\nUser=" + clerk + "\r\n";
    writeAll(file, "[Login_Info]\r\n" + gb);
    {
        CIniSettings s(file);
        // Read back and set as it reads: no change of the operator's.
        s.setValue("Login_Info/Name", s.value("Login_Info/Name"));
        s.setValue("Login_Info/Port", 9000);
    }
    // Name, set to the value it already read, is not rewritten, and the bytes of all three values
    // stay as they were.
    QCOMPARE(readAll(file), "[Login_Info]\r\n" + gb + "Port=9000\r\n");
    {
        CIniSettings s(file);
        // Only Name changes, to ASCII text. List still holds bytes that show the file is GB18030,
        // so User keeps its bytes.
        s.setValue("Login_Info/Name", QStringLiteral("Gate"));
    }
    QCOMPARE(readAll(file), "[Login_Info]\r\nName=Gate\r\nList=\xc4\xcf, \"\xc3\xc5;x\"\r\nUser=" + clerk + "\r\nPort=9000\r\n");
    {
        CIniSettings s(file);
        // Once List is replaced, nothing GB18030-only is left. User, whose bytes also read as
        // UTF-8, is then written as \x escapes, which read back as the same two characters.
        s.setValue("Login_Info/List", QStringLiteral("x"));
    }
    QCOMPARE(readAll(file), QByteArray("[Login_Info]\r\nName=Gate\r\nList=x\r\nUser=\\x804c\\x5458\r\nPort=9000\r\n"));
    CIniSettings s(file);
    QCOMPARE(s.value("Login_Info/User").toString(), QString::fromUtf8("职员"));
}

// Keys, values and section headers another writer spelt in its own way (UTF-8 text, single
// backslashes, spaces in names, quotes, a comment after a value) go back byte for byte at a write
// of another key, and read the same before and after it.
void TstCIniSettings::otherWritersSpellingGoesBack_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("UTF-8 value") << QByteArray("[Login_Info]\r\nPlace=\xe5\x8d\x97\xe9\x97\xa8\r\n") << "Login_Info/Place"
                                 << QVariant(QString::fromUtf8("南门"));
    // Single backslashes read as escapes: \R is unknown and drops out, and \b is a backspace,
    // giving D:ecords, a backspace and us. The file keeps its own spelling anyway.
    QTest::newRow("path with single backslashes")
        << QByteArray("[LocalSet_Info]\r\nRecordPath=D:\\Records\\bus\r\n") << "LocalSet_Info/RecordPath"
        << QVariant(QString::fromLatin1("D:ecords\bus"));
    QTest::newRow("space in a key") << QByteArray("[LocalSet_Info]\r\nRecord Path=D:/rec\r\n")
                                    << "LocalSet_Info/Record Path" << QVariant("D:/rec");
    // Raw key bytes are named by their Latin-1 reading, one character per byte.
    QTest::newRow("non-ASCII key") << QByteArray("[LocalSet_Info]\r\n\xe5\x8d\x97=1\r\n")
                                   << QString::fromLatin1("LocalSet_Info/\xe5\x8d\x97") << QVariant("1");
    QTest::newRow("space in a section") << QByteArray("[Local Set]\r\nk=1\r\n") << "Local Set/k" << QVariant("1");
    QTest::newRow("quoted and padded") << QByteArray("[LocalSet_Info]\r\nk=  \"v\"  \r\n") << "LocalSet_Info/k"
                                       << QVariant("v");
    QTest::newRow("list without spaces") << QByteArray("[LocalSet_Info]\r\nk=a,b\r\n") << "LocalSet_Info/k"
                                         << QVariant(QStringList{"a", "b"});
    // Only k is looked up, but the file check after the loop also covers j's quotes, padding and
    // comment.
    QTest::newRow("comment after a value") << QByteArray("[LocalSet_Info]\r\nk=5;minutes\r\nj=\"x\"  ; y\r\n")
                                           << "LocalSet_Info/k" << QVariant("5");
    QTest::newRow("hex escape") << QByteArray("[LocalSet_Info]\r\nk=\\x41\\x42\r\n") << "LocalSet_Info/k"
                                << QVariant("AB");
}

void TstCIniSettings::otherWritersSpellingGoesBack()
{
    QFETCH(QByteArray, section);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const QString file = path("Config.ini");
    writeAll(file, section);
    for (int write = 0; write < 2; ++write) {
        CIniSettings s(file);
        QCOMPARE(s.value(key), value);
        // The first round sets Chinese and the second English, so both writes change a value in
        // the section the engine added.
        s.setValue("skin/Language", write ? "English" : "Chinese");
        QVERIFY(s.commit());
    }
    // The other writer's section comes back unchanged, followed by a blank line and the engine's
    // section.
    QCOMPARE(readAll(file), section + "\r\n[skin]\r\nLanguage=English\r\n");
    QVERIFY(QFile::copy(file, path("copy.ini")));
    QCOMPARE(CIniSettings(path("copy.ini")).value(key), value);
}

// A save sets every value the program holds (Apply sets each check box as a bool): one that
// another writer spelt otherwise ("1", "0300") but that reads as the value set is not changed.
void TstCIniSettings::valueSetAsItReadsKeepsItsSpelling_data()
{
    QTest::addColumn<QByteArray>("spelt");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("written");
    // A stored text that reads as the value being set keeps its spelling: 0300 read as an int is
    // 300, so setting 300 leaves 0300.
    QTest::newRow("1 as true") << QByteArray("1") << QVariant(true) << QByteArray("1");
    QTest::newRow("0 as false") << QByteArray("0") << QVariant(false) << QByteArray("0");
    QTest::newRow("TRUE as true") << QByteArray("TRUE") << QVariant(true) << QByteArray("TRUE");
    QTest::newRow("0300 as 300") << QByteArray("0300") << QVariant(300) << QByteArray("0300");
    QTest::newRow("+5 as 5") << QByteArray("+5") << QVariant(5) << QByteArray("+5");
    QTest::newRow("1.50 as 1.5") << QByteArray("1.50") << QVariant(1.5) << QByteArray("1.50");
    // Set to another value: written as the engine writes it.
    QTest::newRow("1 set false") << QByteArray("1") << QVariant(false) << QByteArray("false");
    QTest::newRow("0300 set 301") << QByteArray("0300") << QVariant(301) << QByteArray("301");
    QTest::newRow("abc set 0") << QByteArray("abc") << QVariant(0) << QByteArray("0");
}

void TstCIniSettings::valueSetAsItReadsKeepsItsSpelling()
{
    QFETCH(QByteArray, spelt);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, written);
    const QString file = path("Config.ini");
    writeAll(file, "[Login_Info]\r\nCheck=" + spelt + "\r\n");
    {
        CIniSettings s(file);
        s.setValue("Login_Info/Check", value);
        // A second key is set so that the file is rewritten even when Check keeps its spelling.
        s.setValue("skin/Language", "English");
        QVERIFY(s.commit());
    }
    QCOMPARE(readAll(file), "[Login_Info]\r\nCheck=" + written + "\r\n\r\n[skin]\r\nLanguage=English\r\n");
}

void TstCIniSettings::generalSectionNames()
{
    const QString file = path("general.ini");
    {
        CIniSettings s(file);
        s.setValue("GENERAL/k", "g");
    }
    // A section named General in any case is written as [%General], so it does not read back as
    // the top level.
    QCOMPARE(readAll(file), QByteArray("[%General]\r\nk=g\r\n"));
    const QString other = path("general2.ini");
    writeAll(other, "[%general]\r\nk=g\r\n");
    {
        CIniSettings s(other);
        s.setValue("top", "t");
    }
    // The header goes back as the other writer spelt it.
    QCOMPARE(readAll(other), QByteArray("[%general]\r\nk=g\r\n\r\n[General]\r\ntop=t\r\n"));
    CIniSettings s(other);
    QCOMPARE(s.value("general/k").toString(), QString("g"));
    QCOMPARE(s.value("top").toString(), QString("t"));
}

// Editors on Windows save "UTF-8 with BOM"; the mark must not hide the first section, and a
// save keeps it for the editor that wrote it.
void TstCIniSettings::byteOrderMarkIsReadPastAndKept()
{
    const QString file = path("English.lang");
    QVERIFY(QFile::copy(clienttest::testData("/ini/bom-language.lang"), file));
    // The copy's permissions are set so that the engine can rewrite it whatever mode the fixture
    // had.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const KeyValues expected{{"Info/Language", "English"},
                             {"Info/Author", "Client team"},
                             {"String/Login.Username", "User name"},
                             {"String/Login.Password", "Password"},
                             {"String/Login.OK", "LOGIN"}};
    {
        CIniSettings s(file);
        for (const auto &kv : expected)
            QCOMPARE(s.value(kv.first), kv.second);
        QCOMPARE(s.status(), CIniSettings::NoError);
        s.setValue("String/Login.Cancel", "Cancel");
    }
    const QByteArray written = readAll(file);
    // On failure, prints the first 16 bytes in hex.
    QVERIFY2(written.startsWith("\xEF\xBB\xBF[Info]\r\n"), written.left(16).toHex().constData());
    // QSettings must read the rewritten file as well.
    QSettings q(file, QSettings::IniFormat);
    for (const auto &kv : expected)
        QCOMPARE(q.value(kv.first), kv.second);
    QCOMPARE(q.value("String/Login.Cancel").toString(), QString("Cancel"));
}

void TstCIniSettings::objectsOnOneFileShareValues()
{
    const QString file = path("shared.ini");
    {
        CIniSettings a(file);
        // Another spelling of the same path names the same file and shares a's record, so b sees
        // a's change before anything is written.
        CIniSettings b(QDir(m_dir->path()).filePath("./sub/../shared.ini"));
        a.setValue("x/y", "from a");
        QCOMPARE(b.value("X/Y").toString(), QString("from a"));
        {
            CIniSettings reader(file);
            QCOMPARE(reader.value("x/y").toString(), QString("from a"));
        }
        QVERIFY2(!QFile::exists(file), "an object that only reads never writes");
    }
    // Only once a and b are gone is the file written.
    QCOMPARE(readAll(file), QByteArray("[x]\r\ny=from a\r\n"));
}

void TstCIniSettings::readerSeesChangesOfOtherWriters()
{
    const QString file = path("other.ini");
    {
        CIniSettings s(file);
        s.setValue("k", "first");
    }
    // Another program rewrites the file while the record sits in the cache.
    writeAll(file, "[General]\r\nk=second and longer\r\n");
    {
        CIniSettings s(file);
        QCOMPARE(s.value("k").toString(), QString("second and longer"));
    }
    // A writer merges with what another program wrote since it read the file.
    {
        CIniSettings s(file);
        s.setValue("mine", 1);
        // The other program writes after s read the file but before s writes on destruction; the
        // result must hold both.
        writeAll(file, "[General]\r\nk=third\r\ntheirs=2\r\n");
    }
    CIniSettings s(file);
    QCOMPARE(s.value("k").toString(), QString("third"));
    QCOMPARE(s.value("theirs").toInt(), 2);
    QCOMPARE(s.value("mine").toInt(), 1);
}

// Another writer's rewrite of the same size whose modification time reads as before (written
// within the same tick, or on a file system with coarse times): its keys are read, not
// overwritten by what was read before it.
void TstCIniSettings::sameSizeAndTimeRewriteIsSeen()
{
    const QString file = path("coarse.ini");
    writeAll(file, "[General]\r\nk=aaaa\r\n");
    // Rewrites the file in place and puts the old modification time back. With bytes of the same
    // length, size and time both look unchanged.
    const auto rewrite = [&](const QByteArray &bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QDateTime modified = f.fileTime(QFileDevice::FileModificationTime);
        QVERIFY(f.resize(0));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
        f.flush();
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    {
        CIniSettings s(file);
        QCOMPARE(s.value("k").toString(), QString("aaaa"));
    }
    // The same length as aaaa, so only the content tells the change.
    rewrite("[General]\r\nk=bbbb\r\n");
    {
        CIniSettings s(file);
        QCOMPARE(s.value("k").toString(), QString("bbbb"));
    }
    writeAll(file, "[General]\r\nk=cccc\r\ntheirs=2\r\nmine=0\r\n");
    {
        CIniSettings s(file);
        QCOMPARE(s.value("theirs").toInt(), 2);
        s.setValue("mine", 1);
        // The in-place rewrite comes while s holds a pending change. The write must keep dddd and
        // theirs=3 and set only mine.
        rewrite("[General]\r\nk=dddd\r\ntheirs=3\r\nmine=0\r\n");
    }
    QCOMPARE(readAll(file), QByteArray("[General]\r\nk=dddd\r\ntheirs=3\r\nmine=1\r\n"));
}

void TstCIniSettings::failedWriteKeepsChangesInMemory()
{
    const QString blocker = path("blocker");
    writeAll(blocker, "a file where a folder should be");
    // A plain file stands where the parent folder should be, so no write can succeed.
    const QString file = blocker + "/settings.ini";
    // keeper outlives the failed write, so the record holding the change is not dropped.
    CIniSettings keeper(file);
    {
        CIniSettings s(file);
        s.setValue("k", "kept");
    }
    QVERIFY(!QFile::exists(file));
    QCOMPARE(keeper.value("k").toString(), QString("kept"));
}

// A folder stands where the file should be while the changes are made; once the last object
// that made them is gone, the next writer of the file writes its own changes only, and no
// reader sees the lost ones.
void TstCIniSettings::unwrittenChangesGoWithTheLastObject()
{
    const QString file = path("settings.ini");
    writeAll(file, "[skin]\r\nLanguage=English\r\n");
    {
        CIniSettings s(file);
        QCOMPARE(s.value("skin/Language").toString(), QString("English"));
    }
    QVERIFY(QFile::remove(file));
    // A folder takes the file's name, so the commit below fails.
    QVERIFY(QDir(m_dir->path()).mkdir("settings.ini"));
    {
        CIniSettings s(file);
        s.setValue("skin/Language", "Deutsch");
        QVERIFY(!s.commit());
    }
    // No object holds the unwritten change any more once the folder is removed and the next object
    // opens.
    QVERIFY(QDir(file).removeRecursively());
    {
        CIniSettings s(file);
        // The unwritten Deutsch is gone, and so is the English read earlier, since its file was
        // removed.
        QVERIFY(!s.value("skin/Language").isValid());
        s.setValue("Login_Info/UserName", "admin");
    }
    QCOMPARE(readAll(file), QByteArray("[Login_Info]\r\nUserName=admin\r\n"));
}

void TstCIniSettings::commitTellsWhetherWritten_data()
{
    QTest::addColumn<QString>("where"); // the file's place: "ok", under a plain file, a folder
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("written");
    QTest::newRow("written") << "ok" << true << true;
    QTest::newRow("nothing to write") << "ok" << false << true;
    QTest::newRow("folder is a plain file") << "blocked" << true << false;
    QTest::newRow("the name is a folder") << "folder" << true << false;
}

void TstCIniSettings::commitTellsWhetherWritten()
{
    QFETCH(QString, where);
    QFETCH(bool, change);
    QFETCH(bool, written);
    // Places that no user can write into, root included.
    writeAll(path("blocker"), "a file where a folder should be");
    QVERIFY(QDir(m_dir->path()).mkpath("folder.ini"));
    // ok is a plain file in the temporary folder, blocked lies under a regular file, and folder is
    // a directory named like the ini file.
    const QString file = where == "ok" ? path("ok.ini") : where == "blocked" ? path("blocker/x.ini") : path("folder.ini");
    CIniSettings s(file);
    if (change)
        s.setValue("LocalSet_Info/AlarmVideo", true);
    QCOMPARE(s.commit(), written);
    QCOMPARE(s.status(), written ? CIniSettings::NoError : CIniSettings::AccessError);
    QCOMPARE(s.value("LocalSet_Info/AlarmVideo").toBool(), change); // kept in memory either way
    // With nothing to commit no file is written, so only the ok row with a change finds one.
    if (where == "ok" && change)
        QCOMPARE(readAll(file), QByteArray("[LocalSet_Info]\r\nAlarmVideo=true\r\n"));
    else
        QVERIFY(!QFileInfo(file).isFile());
    // A failed write stays pending: the next commit tries again and fails again.
    QCOMPARE(s.commit(), written);
}

void TstCIniSettings::newFileIsOwnerOnly()
{
    const QString file = path("perm.ini");
    {
        CIniSettings s(file);
        s.setValue("k", 1);
    }
    const QFileDevice::Permissions perms = QFile::permissions(file);
    QVERIFY(perms & QFileDevice::ReadOwner);
    QVERIFY(perms & QFileDevice::WriteOwner);
    QCOMPARE(int(perms & 0x0077), 0); // nothing for group and others
}

// A file that existed, readable by all, is tightened once a password is written into it, both by
// the engine and by the saved-login writers that the login uses.
using FileWrite = std::function<void(const QString &)>;
// Lets a data column hold a callable that writes into the folder it is given.
Q_DECLARE_METATYPE(FileWrite)

void TstCIniSettings::fileWithPasswordIsOwnerOnly_data()
{
    QTest::addColumn<FileWrite>("write");
    QTest::addColumn<bool>("ownerOnly");
    using W = FileWrite;
    // Each row writes through a different route into a file that starts readable by all. Only a
    // non-empty Password key, in any case, must tighten it.
    QTest::newRow("password in a group") << W([](const QString &dir) {
        CIniSettings(dir + "/Config.ini").setValue("Login_Info/Password", "0A1B2C");
    }) << true;
    QTest::newRow("key spelt in another case") << W([](const QString &dir) {
        CIniSettings(dir + "/Config.ini").setValue("Login_Info/PASSWORD", "0A1B2C");
    }) << true;
    // Here the password is already in the file before the engine opens it, and the write changes
    // another key only.
    QTest::newRow("password already in the file") << W([](const QString &dir) {
        writeAll(dir + "/Config.ini", "[skin]\r\nStyle=Pellmark\r\n[Login_Info]\r\nPassword=0A1B2C\r\n");
        QFile::setPermissions(dir + "/Config.ini", QFileDevice::Permissions(0x6644));
        CIniSettings(dir + "/Config.ini").setValue("skin/Language", "English");
    }) << true;
    // Writes through SavedLogins, the route the login uses, instead of CIniSettings directly.
    QTest::newRow("last login with save password") << W([](const QString &dir) {
        SavedLogin login;
        login.userName = "admin";
        login.check = true;
        login.serverIP = "10.1.1.1";
        login.serverPort = "9000";
        login.password = "0A1B2C";
        SavedLogins(dir).writeConfigLogin(login);
    }) << true;
    // An empty password, and a key that only starts with Password, leave the file readable by all.
    QTest::newRow("empty password") << W([](const QString &dir) {
        CIniSettings(dir + "/Config.ini").setValue("Login_Info/Password", "");
    }) << false;
    QTest::newRow("other keys") << W([](const QString &dir) {
        CIniSettings(dir + "/Config.ini").setValue("Login_Info/PasswordHint", "x");
    }) << false;
}

void TstCIniSettings::fileWithPasswordIsOwnerOnly()
{
    QFETCH(FileWrite, write);
    QFETCH(bool, ownerOnly);
    // A separate temporary folder for each row, since the writers build their paths from it.
    QTemporaryDir dir;
    const QString file = dir.filePath("Config.ini");
    writeAll(file, "[skin]\r\nStyle=Pellmark\r\n");
    QVERIFY(QFile::setPermissions(file, QFileDevice::Permissions(0x6644))); // rw-r--r--
    write(dir.path());
    const int perms = int(QFile::permissions(file));
    QCOMPARE(perms & 0x6000, 0x6000);                   // the owner reads and writes
    // 0x0077 masks the group and other bits; 0x0044 is read for group and others, as set by
    // rw-r--r-- before the write.
    QCOMPARE(perms & 0x0077, ownerOnly ? 0 : 0x0044); // group and others
    // The key that was there at the start survives whichever writer ran.
    QCOMPARE(CIniSettings(file).value("skin/Style").toString(), QString("Pellmark"));
}

void TstCIniSettings::writeReplacesFileWhole()
{
    // The new content goes to a separate file that replaces the old one: a reader holding the
    // old file open still sees it whole, and no temporary stays behind.
    const QString file = path("whole.ini");
    writeAll(file, "[General]\r\nold=1\r\n");
    // Opened before the write and read after it.
    QFile old(file);
    QVERIFY(old.open(QIODevice::ReadOnly));
    {
        CIniSettings s(file);
        s.setValue("new", QString(5000, QLatin1Char('x')));
    }
    QCOMPARE(old.readAll(), QByteArray("[General]\r\nold=1\r\n"));
    // A temporary named after the file would contain .ini and show up here.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).filter(".ini"), QStringList{"whole.ini"});
    QVERIFY(readAll(file).startsWith("[General]\r\nold=1\r\nnew=xxx"));
}

void TstCIniSettings::malformedFilesLoadWhatCanBeRead_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("status");

    // 64 KB from a fixed seed, so every run reads the same bytes.
    QByteArray garbage(64 * 1024, '\0');
    QRandomGenerator rng(1234);
    for (char &c : garbage)
        c = char(rng.bounded(256));
    // A status of -1 tells the case not to check the status for this row.
    QTest::newRow("binary garbage") << "[Head]\r\nkey1=v\r\n" + garbage << "head/key1" << "v" << -1;
    QTest::newRow("unterminated group") << QByteArray("[abc\r\nk=v\r\n") << "abc/k" << "v"
                                        << int(CIniSettings::FormatError);
    QTest::newRow("key without equals") << QByteArray("junk line\r\nk=v\r\n") << "k" << "v"
                                        << int(CIniSettings::FormatError);
    // A 10 MB value must not stop the reader before the next key.
    QByteArray longLine = "k=" + QByteArray(10 * 1024 * 1024, 'x') + "\r\nm=1\r\n";
    QTest::newRow("10 MB line") << longLine << "m" << "1" << int(CIniSettings::NoError);
    QTest::newRow("unterminated quote") << QByteArray("m=1\r\nk=\"abc\r\nn=2\r\n") << "m" << "1"
                                        << int(CIniSettings::NoError);
    QTest::newRow("backslash at end") << QByteArray("k=abc  \\") << "k" << "abc  "
                                      << int(CIniSettings::NoError);
    QTest::newRow("hex escape at end") << QByteArray("k=a\\x") << "k" << "a" << int(CIniSettings::NoError);
    // A \x with 5000 hex digits gives 0xffff, and does not wrap to a smaller code.
    QTest::newRow("huge hex escape") << QByteArray("k=\\x") + QByteArray(5000, 'f') << "k"
                                     << QString(QChar(0xffff)) << int(CIniSettings::NoError);
    // Lone CRs count as line ends.
    QTest::newRow("lone CRs") << QByteArray("\r\r[a]\r\r\rk=v\r") << "a/k" << "v" << int(CIniSettings::NoError);
    QTest::newRow("truncated variant") << QByteArray("k=@Variant(\\0\\0\\0)\r\nm=1") << "m" << "1"
                                       << int(CIniSettings::NoError);
    // A list nested many levels deep inside a serialised variant.
    QByteArray nested = "k=@Variant(";
    // 8000 repeats of the same escaped bytes. The reader must give up on k and still read m.
    for (int i = 0; i < 8000; ++i)
        nested += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    nested += ")\r\nm=1\r\n";
    QTest::newRow("deeply nested variant") << nested << "m" << "1" << int(CIniSettings::NoError);
    // The counts in these serialised values far exceed the bytes that follow them; the reader must
    // still go on to m.
    QTest::newRow("variant list of 2^31 items") << QByteArray("k=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\r\nm=1")
                                               << "m" << "1" << int(CIniSettings::NoError);
    QTest::newRow("variant string of 4 GB") << QByteArray("k=@Variant(\\0\\0\\0\\n\\xff\\xff\\xff\\xfe)\r\nm=1")
                                            << "m" << "1" << int(CIniSettings::NoError);
    QTest::newRow("variant of a named type") << QByteArray("k=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x8QPolygon\\0)\r\nm=1")
                                             << "m" << "1" << int(CIniSettings::NoError);
    // 200000 tab bytes inside @Variant(...).
    QByteArray deeper = "k=@Variant(" + QByteArray(200000, '\t') + ")\r\nm=1\r\n";
    QTest::newRow("oversized variant") << deeper << "m" << "1" << int(CIniSettings::NoError);
}

void TstCIniSettings::malformedFilesLoadWhatCanBeRead()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFETCH(int, status);
    // Each row gets a new name from m_counter, so no row reuses a record another row cached.
    const QString p = path(QStringLiteral("bad%1.ini").arg(++m_counter));
    writeAll(p, file);
    {
        CIniSettings s(p);
        QCOMPARE(s.value(key).toString(), expected);
        if (status >= 0)
            QCOMPARE(int(s.status()), status);
        // Adding a key and writing must not lose what could be read.
        s.setValue("added", "yes");
    }
    // Writing keeps what could be read.
    CIniSettings s(p);
    QCOMPARE(s.value(key).toString(), expected);
    QCOMPARE(s.value("added").toString(), QString("yes"));
}

// Inputs that once broke the reader under the fuzzer.
void TstCIniSettings::fuzzFindingsLoad()
{
    const QDir fixtures(clienttest::testData("/ini/fuzz"));
    // Every file in the fixtures folder is tried, and an empty folder fails the case.
    const QStringList names = fixtures.entryList(QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names) {
        const QString p = path(name);
        QVERIFY(QFile::copy(fixtures.filePath(name), p));
        {
            CIniSettings s(p);
            // The read makes the file be parsed before the write.
            s.value("k");
            s.setValue("added", name);
        }
        CIniSettings s(p);
        QCOMPARE(s.value("added").toString(), name);
    }
}

void TstCIniSettings::twoProcessesLoseNoKey()
{
    const QString file = path("race.ini");
    // 150 keys per process, each set through its own object, so each key is a separate open and
    // write racing the other child.
    const int count = 150;
    QProcess a, b;
    const QString exe = QCoreApplication::applicationFilePath();
    // Both children get the same file and lock folder, and write under their own section, A or B.
    a.start(exe, {"--writer", file, "A", QString::number(count), m_dir->path()});
    b.start(exe, {"--writer", file, "B", QString::number(count), m_dir->path()});
    QVERIFY(a.waitForFinished(120000));
    QVERIFY(b.waitForFinished(120000));
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);

    // QSettings does the final read, so the check does not rest on the engine's own reader.
    QSettings check(file, QSettings::IniFormat);
    for (const QString prefix : {"A", "B"}) {
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("%1/key%2").arg(prefix).arg(i);
            QVERIFY2(check.value(key).toInt() == i, qPrintable(key));
        }
    }
}

void TstCIniSettings::killedLockHolderDoesNotBlock()
{
    const QString file = path("held.ini");
    QProcess holder;
    // The child takes the file's write lock and prints "locked" once it holds it.
    holder.start(QCoreApplication::applicationFilePath(), {"--hold", file, m_dir->path()});
    QVERIFY(holder.waitForReadyRead(120000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

    platform::FileLock probe(lockKey(file));
    // While the child holds the write lock, even a read lock is refused.
    QVERIFY(!probe.tryLock(platform::FileLock::Read));

    // Killing the holder must free its lock without any unlock call.
    holder.kill();
    QVERIFY(holder.waitForFinished(120000));
    QTRY_VERIFY_WITH_TIMEOUT(probe.tryLock(platform::FileLock::Write), 10000);
    probe.unlock();

    std::atomic<bool> done{false};
    // The write runs on its own thread, so the main thread can wait for it with a timeout.
    std::thread writer([&] {
        {
            CIniSettings s(file);
            s.setValue("after", "restart");
        }
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    writer.join();
    QCOMPARE(CIniSettings(file).value("after").toString(), QString("restart"));
}

// Child modes for the tests between processes.
static int childMain(const QStringList &args)
{
    // --writer takes file, prefix, count and lock folder, and writes prefix/keyN = N for N below
    // count, one object per key.
    if (args.value(1) == "--writer") {
        const QString file = args.value(2);
        const QString prefix = args.value(3);
        const int count = args.value(4).toInt();
        platform::FileLock::setLockDirectory(args.value(5));
        for (int i = 0; i < count; ++i) {
            CIniSettings s(file);
            s.setValue(QStringLiteral("%1/key%2").arg(prefix).arg(i), i);
        }
        return 0;
    }
    // --hold takes file and lock folder, takes the write lock and keeps it until killed. It
    // returns 2 if the lock cannot be had.
    if (args.value(1) == "--hold") {
        platform::FileLock::setLockDirectory(args.value(3));
        platform::FileLock lock(lockKey(args.value(2)));
        if (!lock.lock(platform::FileLock::Write))
            return 2;
        // Flushed so that the parent's waitForReadyRead sees the line at once.
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    }
    // Any other mode.
    return 1;
}

static int testMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child modes run before QTest is set up and never run the test cases.
    if (args.size() > 1 && (args[1] == "--writer" || args[1] == "--hold"))
        return childMain(args);
    TstCIniSettings tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
CLIENT_TEST_REGISTER(testMain)

#include "tst_cinisettings.moc"
