// The one reader of the program's XML files: GB18030 names under any declaration, UTF-8 as
// UTF-8, the bytes of names kept, and what makes a file unreadable rather than empty.
#include "xmlread.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <tinyxml.h>

namespace {
const QByteArray kManage = "\xb9\xdc\xc0\xed";             // 管理: ends in a UTF-8 lead byte
const QByteArray kQi = "\xe7\xf7";                          // 琪
const QByteArray kJinxin = "\xbd\xf0\xf6\xce";              // 金鑫
const QByteArray kUtf8Name = "\xe8\xa7\xa3\xe7\xa0\x81\xe5\x99\xa8"; // 解码器 in UTF-8
} // namespace

class TestXmlRead : public QObject
{
    Q_OBJECT
private slots:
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
        const QByteArray text = declaration + "<List>\r\n<Item title=\"" + name + "\" id=\"7\"/><Item title=\"b\"/></List>\r\n";
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        for (int way = 0; way < 2; ++way) {
            TiXmlDocument doc;
            if (way == 0) {
                QVERIFY(XmlRead::parse(doc, text.constData(), size_t(text.size())));
            } else {
                QString why;
                QCOMPARE(XmlRead::load(doc, path, &why), XmlRead::State::Loaded);
            }
            const TiXmlElement *item = doc.RootElement()->FirstChildElement("Item");
            QCOMPARE(QByteArray(item->Attribute("title")), name);
            QCOMPARE(QByteArray(item->Attribute("id")), QByteArray("7"));
            QCOMPARE(QByteArray(item->NextSiblingElement()->Attribute("title")), QByteArray("b"));
        }
    }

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
        QTest::newRow("zero byte inside") << QByteArray("<a t=\"x\">\0</a>", 14) << unreadable;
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
        QCOMPARE(why.isEmpty(), state != int(XmlRead::State::Unreadable));
    }

    void folderIsUnreadable()
    {
        QTemporaryDir dir;
        TiXmlDocument doc;
        QCOMPARE(XmlRead::load(doc, dir.path()), XmlRead::State::Unreadable);
    }
};

QTEST_APPLESS_MAIN(TestXmlRead)
#include "tst_xmlread.moc"
