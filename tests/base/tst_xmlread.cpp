// The one reader of the program's XML files: GB18030 names under any declaration, UTF-8 as
// UTF-8, the bytes of names kept, and what makes a file unreadable rather than empty.
#include "xmlread.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <tinyxml.h>

namespace {
// The raw bytes of this and the other GB18030 names below must come back from the title attribute
// unchanged, under every declaration.
const QByteArray kManage = "\xb9\xdc\xc0\xed";             // 管理: ends in a UTF-8 lead byte
const QByteArray kQi = "\xe7\xf7";                          // 琪
const QByteArray kJinxin = "\xbd\xf0\xf6\xce";              // 金鑫
// Used whole and also cut to its first 7 bytes in the row loop: two whole three-byte characters
// and one byte of the third, so one name is real UTF-8 and one ends inside a character.
const QByteArray kUtf8Name = "\xe8\xa7\xa3\xe7\xa0\x81\xe5\x99\xa8"; // 解码器 in UTF-8
// GB18030 texts whose bytes are UTF-8 as well ("վ̨", "ְԱ"), and one whose bytes are not.
const QByteArray kPlatform = "\xd5\xbe\xcc\xa8"; // 站台
const QByteArray kClerk = "\xd6\xb0\xd4\xb1";    // 职员
const QByteArray kSouthGate = "\xc4\xcf\xc3\xc5"; // 南门
// Declares UTF-8 yet is put in front of rows below whose values are GB18030 bytes, so the
// declaration alone cannot decide the encoding.
const QByteArray kUtf8Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// The text as a file, for the way through XmlRead::load.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    // True only when the file opens and every byte is written; a short write counts as failure, so
    // QVERIFY stops the row before load reads a partial file.
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}
} // namespace

// Each slot is a Qt Test case; a slot ending in _data fills the rows that the slot of the same
// name without the suffix runs once per row through QFETCH and QTEST.
class TestXmlRead : public QObject
{
    Q_OBJECT
private slots:
    // Five declarations times five names give 25 rows. Each row name joins the declaration's label
    // with the name in hex, which keeps the names printable and distinct.
    void namesUnderAnyDeclaration_data()
    {
        QTest::addColumn<QByteArray>("declaration");
        QTest::addColumn<QByteArray>("name");
        const QList<QPair<const char *, QByteArray>> declarations = {
            {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"},
            {"no encoding", "<?xml version=\"1.0\" ?>\n"},
            {"GB18030", "<?xml version=\"1.0\" encoding=\"GB18030\" ?>\n"},
            {"none", ""},
            {"byte-order mark", "\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"},
        };
        for (const auto &d : declarations)
            for (const QByteArray &name : {kManage, kQi, kJinxin, kUtf8Name, kUtf8Name.left(7)})
                QTest::newRow(QByteArray(d.first + QByteArray(" ") + name.toHex()).constData()) << d.second << name;
    }

    void namesUnderAnyDeclaration()
    {
        QFETCH(QByteArray, declaration);
        QFETCH(QByteArray, name);
        // The name comes before id and before a second Item, so a name whose last byte swallowed
        // the closing quote shows up as a wrong id or a missing sibling; the CR LF line ends are
        // part of what each way must read.
        const QByteArray text = declaration + "<List>\r\n<Item title=\"" + name + "\" id=\"7\"/><Item title=\"b\"/></List>\r\n";
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        QVERIFY(writeFile(path, text));
        // Way 0 parses the bytes in memory and way 1 reads the same bytes from the file through
        // load; each builds a fresh document and both must give the same results.
        for (int way = 0; way < 2; ++way) {
            TiXmlDocument doc;
            if (way == 0) {
                QVERIFY(XmlRead::parse(doc, text.constData(), size_t(text.size())));
            } else {
                QString why;
                QCOMPARE(XmlRead::load(doc, path, &why), XmlRead::State::Loaded);
            }
            const TiXmlElement *item = doc.RootElement()->FirstChildElement("Item");
            // Compared as raw bytes, not decoded text: the reader keeps a name's bytes whatever
            // the declaration says.
            QCOMPARE(QByteArray(item->Attribute("title")), name);
            QCOMPARE(QByteArray(item->Attribute("id")), QByteArray("7"));
            QCOMPARE(QByteArray(item->NextSiblingElement()->Attribute("title")), QByteArray("b"));
        }
    }

    // The state column carries the enum as int so QFETCH can hold it. Absent, empty and
    // blanks-only files are Missing; every other row but the whole one is Unreadable, among them a
    // file holding only a comment.
    void states_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // "<none>": no file
        QTest::addColumn<int>("state");
        const int missing = int(XmlRead::State::Missing), loaded = int(XmlRead::State::Loaded),
                  unreadable = int(XmlRead::State::Unreadable);
        QTest::newRow("no file") << QByteArray("<none>") << missing;
        QTest::newRow("empty") << QByteArray() << missing;
        QTest::newRow("blanks only") << QByteArray(" \r\n\t\n") << missing;
        QTest::newRow("whole") << QByteArray("<a><b/></a>") << loaded;
        QTest::newRow("cut short") << QByteArray("<a><b title=\"x") << unreadable;
        QTest::newRow("comment only") << QByteArray("<!-- nothing -->\n") << unreadable;
        // The length 14 is passed so the QByteArray keeps the zero byte: 9 bytes of start tag, the
        // zero, then 4 of end tag. Built from the literal alone it would stop at the zero.
        QTest::newRow("zero byte inside") << QByteArray("<a t=\"x\">\0</a>", 14) << unreadable;
        // 300 opening tags in a row, 900 bytes.
        QTest::newRow("nested too deep") << QByteArray("<a>").repeated(300) << unreadable;
        QTest::newRow("not XML") << QByteArray("[Section]\nkey=value\n") << unreadable;
    }

    void states()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("file.xml");
        if (bytes != "<none>") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QFETCH(int, state);
        TiXmlDocument doc;
        QString why;
        QCOMPARE(int(XmlRead::load(doc, path, &why)), state);
        // why is filled exactly when the state is Unreadable; Missing and Loaded leave it empty.
        QCOMPARE(why.isEmpty(), state != int(XmlRead::State::Unreadable));
    }

    // The encoding is decided once for a document, never per value: a text that is not UTF-8
    // anywhere in it (a comment, another element) makes every text GB18030, as a GB declaration
    // does; a document that is all UTF-8 and says nothing is what its kind of file holds.
    void encodingPerDocument_data()
    {
        // otherwise is the encoding encodingOf falls back to when the whole document reads as
        // UTF-8 and nothing in it points to GB18030.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("otherwise");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("user");
        const int utf8 = int(XmlRead::Encoding::Utf8), gb = int(XmlRead::Encoding::Gb18030);
        const auto item = [](const QByteArray &title, const QByteArray &user) {
            return "<Item title=\"" + title + "\" user=\"" + user + "\" />";
        };
        // kPlatform and kClerk are valid UTF-8 too, but the kSouthGate title of the second Item is
        // not, so the first Item reads as GB18030 although UTF-8 is declared and the fallback is
        // UTF-8.
        QTest::newRow("GB18030 beside a text that is not UTF-8")
            << kUtf8Decl + "<List>" + item(kPlatform, kClerk) + "<Item title=\"" + kSouthGate + "\" /></List>" << utf8
            << QString::fromUtf8("站台") << QString::fromUtf8("职员");
        QTest::newRow("GB18030 with a comment that is not UTF-8")
            << kUtf8Decl + "<!-- " + kSouthGate + " -->\n<List>" + item(kPlatform, kClerk) + "</List>" << utf8
            << QString::fromUtf8("站台") << QString::fromUtf8("职员");
        // The lower-case gb18030 here and GBK in the next row both make the document GB18030
        // despite a UTF-8 fallback.
        QTest::newRow("GB18030 declared")
            << "<?xml version=\"1.0\" encoding=\"gb18030\" ?>\n<List>" + item(kPlatform, kClerk) + "</List>" << utf8
            << QString::fromUtf8("站台") << QString::fromUtf8("职员");
        QTest::newRow("GBK declared")
            << "<?xml version=\"1.0\" encoding=\"GBK\" ?>\n<List>" + item(kPlatform, "admin") + "</List>" << utf8
            << QString::fromUtf8("站台") << "admin";
        // Bytes valid in both encodings under a UTF-8 declaration: only the fallback decides, here
        // GB18030.
        QTest::newRow("GB18030 where the kind of file holds it")
            << kUtf8Decl + "<List>" + item(kPlatform, kClerk) + "</List>" << gb
            << QString::fromUtf8("站台") << QString::fromUtf8("职员");
        QTest::newRow("UTF-8 where all of it is")
            << kUtf8Decl + "<List>" + item(QString::fromUtf8("站台").toUtf8(), QString::fromUtf8("职员").toUtf8()) + "</List>"
            << utf8 << QString::fromUtf8("站台") << QString::fromUtf8("职员");
        // One value that is not UTF-8 turns the whole document to GB18030 under a UTF-8
        // declaration, so kSouthGate decodes and kClerk still reads as GB18030.
        QTest::newRow("UTF-8 declared, one value not UTF-8")
            << kUtf8Decl + "<List>" + item(kSouthGate, kClerk) + "</List>" << utf8
            << QString::fromUtf8("南门") << QString::fromUtf8("职员");
    }

    void encodingPerDocument()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, otherwise);
        TiXmlDocument doc;
        QVERIFY(XmlRead::parse(doc, text.constData(), size_t(text.size())));
        // The fallback comes from the row; encodingOf judges the whole document once, and every
        // value below is decoded with that one result.
        const XmlRead::Encoding encoding = XmlRead::encodingOf(doc, XmlRead::Encoding(otherwise));
        const TiXmlElement *item = doc.RootElement()->FirstChildElement("Item");
        QTEST(XmlRead::text(item->Attribute("title"), encoding), "title");
        QTEST(XmlRead::text(item->Attribute("user"), encoding), "user");
        // Written back in the document's encoding, each text is the bytes it was read from.
        QCOMPARE(XmlRead::bytes(XmlRead::text(item->Attribute("user"), encoding), encoding), QByteArray(item->Attribute("user")));
    }

    // A character reference gives the character in the document's encoding, as the texts
    // beside it are: never one byte of it, which would make a UTF-8 document read as GB18030.
    // In a comment or a CDATA section it is text like any other.
    void characterReferences_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("body");
        const QByteArray gbDecl = "<?xml version=\"1.0\" encoding=\"GB18030\" ?>\n";
        const QString platform = QString::fromUtf8("站台"), clerk = QString::fromUtf8("职员");
        // A character above U+FFFF, held in QString as a surrogate pair, followed by x.
        const QString beyond = QString::fromUcs4(U"\U00020000x");
        const auto item = [](const QByteArray &title, const QByteArray &user, const QByteArray &body = QByteArray()) {
            return "<List><Item title=\"" + title + "\" user=\"" + user + "\">" + body + "</Item></List>";
        };
        // Decimal and hexadecimal references mixed in one value; the body holds a reference too
        // and is read like an attribute.
        QTest::newRow("UTF-8, nothing declared")
            << item("&#31449;&#x53F0;", clerk.toUtf8(), "&#31449;") << platform << clerk << QString::fromUtf8("站");
        QTest::newRow("UTF-8 declared")
            << kUtf8Decl + item("&#31449;&#x53F0;", clerk.toUtf8(), "&#31449;") << platform << clerk << QString::fromUtf8("站");
        QTest::newRow("GB18030 declared")
            << gbDecl + item("&#31449;&#21488;", kClerk, "&#x7AD9;") << platform << clerk << QString::fromUtf8("站");
        // UTF-8 is declared but user holds kSouthGate, so the document is GB18030, and the
        // references in title must give GB18030 bytes that decode to the same characters.
        QTest::newRow("GB18030 by its bytes")
            << kUtf8Decl + item("&#x7AD9;&#x53F0;", kSouthGate) << platform << QString::fromUtf8("南门") << QString();
        QTest::newRow("beyond two bytes, UTF-8") << item("&#x20000;x", "a") << beyond << "a" << QString();
        QTest::newRow("beyond two bytes, GB18030") << gbDecl + item("&#131072;x", kClerk) << beyond << clerk << QString();
        // ASCII references give the same byte in both encodings: <&b.
        QTest::newRow("ASCII, GB18030") << gbDecl + item("&#60;&#x26;b", kClerk) << "<&b" << clerk << QString();
        // The reference in the comment does not count, and the one in CDATA stays literal, so body
        // is the reference text itself.
        QTest::newRow("in a comment and a CDATA section, GB18030")
            << gbDecl + "<!-- &#31449; -->" + item(kPlatform, "a", "<![CDATA[&#31449;]]>") << platform << "a" << "&#31449;";
    }

    void characterReferences()
    {
        QFETCH(QByteArray, text);
        TiXmlDocument doc;
        QVERIFY(XmlRead::parse(doc, text.constData(), size_t(text.size())));
        // No fallback is passed here, unlike encodingPerDocument; each row decides from its
        // declaration or its bytes.
        const XmlRead::Encoding encoding = XmlRead::encodingOf(doc);
        const TiXmlElement *item = doc.RootElement()->FirstChildElement("Item");
        QTEST(XmlRead::text(item->Attribute("title"), encoding), "title");
        QTEST(XmlRead::text(item->Attribute("user"), encoding), "user");
        // Rows whose Item has no body content expect an empty QString.
        QTEST(XmlRead::text(item->GetText(), encoding), "body");
    }

    // A reader whose fields hold one encoding whatever the document declares gets the references
    // in those fields as bytes of that encoding; the other texts stay as the document decides,
    // also where the bytes a fixed field's references became are not UTF-8 (南门).
    void fixedEncodings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("encoding");
        const int utf8 = int(XmlRead::Encoding::Utf8), gb18030 = int(XmlRead::Encoding::Gb18030);
        const QByteArray gbDecl = "<?xml version=\"1.0\" encoding=\"GB18030\" ?>\n";
        const QString platform = QString::fromUtf8("站台"), clerk = QString::fromUtf8("职员");
        const auto item = [](const QByteArray &title, const QByteArray &user) {
            // user is written with spaces around = and in single quotes, a form the reader must
            // accept as well.
            return "<List><Item title=\"" + title + "\" user = '" + user + "'/></List>";
        };
        // Rows marked whole fix every field to GB18030, so references come out as GB18030 bytes
        // even under a UTF-8 declaration or none.
        QTest::newRow("all GB18030, UTF-8 declared") << kUtf8Decl + item("&#31449;&#21488;", "&#x804C;&#x5458;") << true
                                                     << platform << clerk << gb18030;
        QTest::newRow("all GB18030, nothing declared") << item("&#31449;&#21488;", kClerk) << true << platform << clerk << gb18030;
        QTest::newRow("a fixed field, UTF-8 declared")
            << kUtf8Decl + item("&#31449;&#21488;", "&#x804C;&#x5458;") << false << platform << clerk << utf8;
        // title's references become bytes that are not UTF-8, yet user stays UTF-8 and so does the
        // document: the encoding is judged without the fixed field's bytes.
        QTest::newRow("a fixed field not UTF-8 beside UTF-8")
            << kUtf8Decl + item("&#21335;&#38376;", clerk.toUtf8()) << false << QString::fromUtf8("南门") << clerk << utf8;
        QTest::newRow("a fixed field, GB18030 declared")
            << gbDecl + item("&#31449;&#21488;", "&#x804C;&#x5458;") << false << platform << clerk << gb18030;
        // Nothing is declared and user holds kSouthGate raw, so the document is GB18030 by its
        // bytes.
        QTest::newRow("a fixed field, GB18030 by its bytes")
            << item("&#31449;&#21488;", kSouthGate) << false << platform << QString::fromUtf8("南门") << gb18030;
    }

    void fixedEncodings()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, whole);
        QFETCH(int, encoding);
        // Either one encoding for every field, or a list of element, attribute and encoding, where
        // only Item's title is fixed.
        const XmlRead::Texts texts = whole ? XmlRead::Texts(XmlRead::Encoding::Gb18030)
                                           : XmlRead::Texts({{"Item", "title", XmlRead::Encoding::Gb18030}});
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        QVERIFY(writeFile(path, text));
        for (int way = 0; way < 2; ++way) {
            TiXmlDocument doc;
            if (way == 0)
                QVERIFY(XmlRead::parse(doc, text.constData(), size_t(text.size()), texts));
            else
                QCOMPARE(XmlRead::load(doc, path, texts), XmlRead::State::Loaded);
            // With every field fixed, encodingOf is not asked; the document is taken as GB18030.
            const XmlRead::Encoding document = whole ? XmlRead::Encoding::Gb18030 : XmlRead::encodingOf(doc);
            QCOMPARE(int(document), encoding);
            const TiXmlElement *item = doc.RootElement()->FirstChildElement("Item");
            // title is always decoded as GB18030, the encoding its references were turned into.
            QTEST(XmlRead::text(item->Attribute("title"), XmlRead::Encoding::Gb18030), "title");
            QTEST(XmlRead::text(item->Attribute("user"), document), "user");
        }
    }

    void folderIsUnreadable()
    {
        QTemporaryDir dir;
        TiXmlDocument doc;
        // A path that exists but is a folder is Unreadable, not Missing; load is called here
        // without the why argument.
        QCOMPARE(XmlRead::load(doc, dir.path()), XmlRead::State::Unreadable);
    }
};

// No application object is created; nothing here needs widgets.
QTEST_APPLESS_MAIN(TestXmlRead)
#include "tst_xmlread.moc"
