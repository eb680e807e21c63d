/*
 * Checks the skin-colour code through its free functions: parseSkinColor reads one colour text,
 * loadSkinColors fills the colour table and the variable map from a skin file, and
 * applySkinVariables and scaleSkinIndicators rewrite a style sheet. Each test builds its skin file
 * in a TempAppFolder and reads the results back through skinColor, textColor, titleColor and
 * skinVariables. init empties the tables and the recorded modal requests before every row, so each
 * row sees only its own load. Any warning a load raises is captured by ModalSeam and answered Ok,
 * so the tests can count and inspect it.
 */
#include <QtTest>
#include "cinitlanguage.h"
#include "helper_appfolder.h"
#include "modalseam.h"
#include "skincolors.h"

// Registers QList<QColor> with the meta-type system so that colourTable_data can use it as a
// column and colourTable can QFETCH it.
Q_DECLARE_METATYPE(QList<QColor>)

namespace {
// Wraps the given entries in a Color element inside Skin, with an empty Other element placed
// before it, so Color is not the first child of Skin.
QByteArray skinXml(const QByteArray &items)
{
    return "<?xml version=\"1.0\"?>\n<Skin><Other/><Color>" + items + "</Color></Skin>\n";
}
const QColor kGreen(Qt::darkGreen);
} // namespace

class TestSkinColors : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every data row, so no colours, variables, language instance or recorded requests
    // are carried over from an earlier row.
    void init()
    {
        resetSkinTables();
        CInitLanguage::release();
        ModalSeam::clearRequests();
        // Any modal request is recorded and answered Ok, so a failed load can be checked through
        // ModalSeam::requests().
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    }
    void cleanup() { ModalSeam::setAnswerer({}); }

    void parseColorText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected"); // starting colour is blue
        const QColor blue(Qt::blue);
        QTest::newRow("hex") << "#1a2b3c" << QColor(0x1a, 0x2b, 0x3c);
        QTest::newRow("hex upper case") << "#FF0080" << QColor(255, 0, 128);
        QTest::newRow("hex with blanks") << "  #010203\t" << QColor(1, 2, 3);
        // Five or seven hex digits are rejected outright, and the colour stays blue.
        QTest::newRow("hex five digits") << "#12345" << blue;
        QTest::newRow("hex seven digits") << "#1234567" << blue;
        // Each pair of digits is read on its own, and a pair that is not hex counts as 0: zz→0,
        // 2b→43, 3c→60.
        QTest::newRow("hex bad pair counts 0") << "#zz2b3c" << QColor(0, 0x2b, 0x3c);
        QTest::newRow("rgb") << "rgb(12,34,56)" << QColor(12, 34, 56);
        QTest::newRow("rgb with blanks around") << "  rgb(12,34,56)  " << QColor(12, 34, 56);
        QTest::newRow("RGB upper case") << "RGB(1, 2, 3)" << QColor(1, 2, 3);
        // Exactly three parts are needed, so rgba with four parts and rgb with two both leave the
        // colour unchanged.
        QTest::newRow("rgba four parts") << "rgba(1,2,3,4)" << blue;
        QTest::newRow("rgb two parts") << "rgb(1,2)" << blue;
        // An empty part reads as 0.
        QTest::newRow("rgb empty part") << "rgb(1,,3)" << QColor(1, 0, 3);
        QTest::newRow("rgb above 255 is invalid") << "rgb(300,0,0)" << QColor();
        QTest::newRow("colour name") << "blue" << blue;
        QTest::newRow("empty") << "" << blue;
    }
    void parseColorText()
    {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        QColor c(Qt::blue);
        parseSkinColor(text, c);
        // Two invalid colours are only compared for validity, and a valid result must also be
        // fully opaque.
        QCOMPARE(c.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(c, expected);
            QCOMPARE(c.alpha(), 255);
        }
    }

    // Each of the four colours comes from its own entry: one that is missing or no colour
    // answers dark green, whatever the entries before it hold.
    void colourTable_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QList<QColor>>("expected"); // index 0..3
        const QColor red(255, 0, 0), c1(1, 2, 3), c2(4, 5, 6);
        QTest::newRow("all four")
            << QByteArray("<a name=\"#Text\" value=\"#ff0000\"/><a name=\"#Title\" value=\"rgb(1,2,3)\"/>"
                          "<a name=\"#CtrlBack\" value=\"#040506\"/><a name=\"#Video\" value=\"#000000\"/>")
            << QList<QColor>{red, c1, c2, QColor(0, 0, 0)};
        // Each entry fills only its own slot, so #Title does not fall back to #Text here.
        QTest::newRow("title missing does not take text")
            << QByteArray("<a name=\"#Text\" value=\"#ff0000\"/>") << QList<QColor>{red, kGreen, kGreen, kGreen};
        QTest::newRow("text missing is dark green")
            << QByteArray("<a name=\"#Title\" value=\"rgb(1,2,3)\"/>")
            << QList<QColor>{kGreen, c1, kGreen, kGreen};
        QTest::newRow("ctrlback missing does not take video")
            << QByteArray("<a name=\"#Text\" value=\"#ff0000\"/><a name=\"#Video\" value=\"#040506\"/>")
            << QList<QColor>{red, kGreen, kGreen, c2};
        QTest::newRow("bad hex is no colour")
            << QByteArray("<a name=\"#Text\" value=\"#ff0000\"/><a name=\"#Title\" value=\"#12345\"/>")
            << QList<QColor>{red, kGreen, kGreen, kGreen};
        QTest::newRow("invalid number is dark green")
            << QByteArray("<a name=\"#Text\" value=\"rgb(300,1,1)\"/>")
            << QList<QColor>{kGreen, kGreen, kGreen, kGreen};
        // An entry needs both a name and a value: the first has no value, the second no name, so
        // neither counts.
        QTest::newRow("entry without value skipped")
            << QByteArray("<a name=\"#Text\"/><a value=\"#ff0000\"/>")
            << QList<QColor>{kGreen, kGreen, kGreen, kGreen};
        // The tag of an entry (a or b) is not looked at, and a later entry with the same name
        // overwrites the earlier one.
        QTest::newRow("later entry replaces earlier")
            << QByteArray("<a name=\"#Text\" value=\"#010203\"/><b name=\"#Text\" value=\"#ff0000\"/>")
            << QList<QColor>{red, kGreen, kGreen, kGreen};
    }
    void colourTable()
    {
        QFETCH(QByteArray, items);
        QFETCH(QList<QColor>, expected);
        TempAppFolder app;
        app.write("skin.xml", skinXml(items));
        loadSkinColors(app.path() + "/skin.xml");
        // Slots 0 to 3 hold #Text, #Title, #CtrlBack and #Video, in the order the "all four" row
        // sets them.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(skinColor(i), expected[i]);
        QCOMPARE(textColor(), expected[0]);
        QCOMPARE(titleColor(), expected[1]);
        // Index 7 lies past the four slots and still answers dark green.
        QCOMPARE(skinColor(7), kGreen);
        // Loading a good file raises no warning.
        QVERIFY(ModalSeam::requests().isEmpty());
    }

    void badSkinFileWarnsAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("malformed") << QByteArray("<Skin><Color><a name=\"#Text\" value=\"#ff0000\">");
        // A file nested this deep counts as a failed load, just like a missing or broken one.
        QTest::newRow("nested 50000 deep") << "<Skin>" + QByteArray("<a>").repeated(50000);
    }
    void badSkinFileWarnsAndChangesNothing()
    {
        QFETCH(QByteArray, content);
        TempAppFolder app;
        app.write("good.xml", skinXml("<a name=\"#Text\" value=\"#ff0000\"/><a name=\"$v\" value=\"x\"/>"));
        loadSkinColors(app.path() + "/good.xml");
        // With empty content skin.xml is never written, so the load meets a path that does not
        // exist.
        if (!content.isEmpty())
            app.write("skin.xml", content);
        const QString path = app.path() + "/skin.xml";
        loadSkinColors(path);
        const auto reqs = ModalSeam::requests();
        // Each failure raises exactly one warning, titled Prompt, whose text names the path.
        QCOMPARE(reqs.size(), 1);
        QCOMPARE(reqs[0].icon, QMessageBox::Warning);
        QCOMPARE(reqs[0].title, QString("Prompt"));
        QCOMPARE(reqs[0].text, QString("file:%1 load failed!").arg(path));
        QCOMPARE(textColor(), QColor(255, 0, 0));
        QCOMPARE(skinVariables().value("$v"), QString("x"));
    }

    // A Skin element with no Color child (here Colour) is not a failure: no warning is raised and
    // nothing is loaded, so the variables stay empty and the text colour stays dark green.
    void noColorElementIsQuiet()
    {
        TempAppFolder app;
        app.write("skin.xml", "<Skin><Colour><a name=\"#Text\" value=\"#ff0000\"/></Colour></Skin>");
        loadSkinColors(app.path() + "/skin.xml");
        QVERIFY(ModalSeam::requests().isEmpty());
        QVERIFY(skinVariables().isEmpty());
        QCOMPARE(textColor(), kGreen);
    }

    void variablesSubstituted_data()
    {
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("expected");
        // A name that starts another name must not eat into it: $backDark becomes blue, not
        // "redDark".
        QTest::newRow("a name that begins a longer one")
            << QByteArray("<a name=\"$back\" value=\"red\"/><a name=\"$backDark\" value=\"blue\"/>")
            << "a{c:$back} b{c:$backDark}" << "a{c:red} b{c:blue}";
        // @skinpath is also expanded when it appears inside the value a variable brings in.
        QTest::newRow("skinpath inside a value")
            << QByteArray("<a name=\"$img\" value=\"url(@skinpath/icon/x.png)\"/>")
            << "QLabel{image:$img}" << "QLabel{image:url(<skin>/icon/x.png)}";
        QTest::newRow("no variables, only skinpath") << QByteArray()
            << "a{image:url(@skinpath/a.png)} $none" << "a{image:url(<skin>/a.png)} $none";
        // Both variable names and @skinpath are matched case-sensitively, so only the exact $Back
        // and @skinpath are replaced.
        QTest::newRow("case-sensitive") << QByteArray("<a name=\"$Back\" value=\"red\"/>")
            << "$back $Back @SKINPATH" << "$back red @SKINPATH";
        // Colour entries work as variables too, and they put back the raw text of their value.
        QTest::newRow("colour names are variables too")
            << QByteArray("<a name=\"#Text\" value=\"#ff0000\"/>") << "color:#Text;" << "color:#ff0000;";
        QTest::newRow("empty name ignored") << QByteArray("<a name=\"\" value=\"X\"/>") << "ab" << "ab";
    }
    void variablesSubstituted()
    {
        QFETCH(QByteArray, items);
        QFETCH(QString, sheet);
        QFETCH(QString, expected);
        TempAppFolder app;
        app.write("Language/en.lang", "[Info]\nLanguage=English\n");
        app.write("skin/Pellmark/skin.xml", skinXml(items));
        CInitLanguage::instance()->init(app.path());
        applySkinVariables(sheet);
        // The <skin> placeholder in the expected text becomes the real skin folder of this run.
        expected.replace("<skin>", app.path() + "/skin/Pellmark");
        QCOMPARE(sheet, expected);
    }

    void indicatorsScaled_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("expected");
        const QString sheet = "QCheckBox::indicator, QTreeView::indicator {\n    width: 14px;\n    height: 14px;\n"
                              "    border: 1px solid red;\n    border-radius: 2px;\n}\n"
                              "QRadioButton::indicator { border-radius: 8px; min-width: 3px; }\n"
                              "QPushButton { width: 14px; height: 20px; }";
        // At 96 and 100 DPI the sheet comes back unchanged.
        QTest::newRow("96 DPI: as written") << 96 << sheet << sheet;
        QTest::newRow("100 DPI: as written") << 100 << sheet << sheet;
        // Going from 96 to 144 DPI scales by 1.5: 14px→21, 2px→3, 8px→12. The 1px border,
        // min-width and the QPushButton rule are left alone.
        QTest::newRow("144 DPI: indicators grow, borders and buttons stay")
            << 144 << sheet
            << "QCheckBox::indicator, QTreeView::indicator {\n    width: 21px;\n    height: 21px;\n"
               "    border: 1px solid red;\n    border-radius: 3px;\n}\n"
               "QRadioButton::indicator { border-radius: 12px; min-width: 3px; }\n"
               "QPushButton { width: 14px; height: 20px; }";
        // 9 × 120 / 96 = 11.25, which is rounded up to 12.
        QTest::newRow("120 DPI: rounded up") << 120 << QString("QCheckBox::indicator { width: 9px; }")
                                             << QString("QCheckBox::indicator { width: 12px; }");
        // A rule that is never closed with } is not touched.
        QTest::newRow("unclosed rule left as it is") << 144 << QString("QCheckBox::indicator { width: 9px;")
                                                     << QString("QCheckBox::indicator { width: 9px;");
    }
    // Check and radio indicators grow with the letters beside them; nothing else changes.
    void indicatorsScaled()
    {
        QFETCH(int, dpi);
        QFETCH(QString, sheet);
        QFETCH(QString, expected);
        scaleSkinIndicators(sheet, dpi);
        QCOMPARE(sheet, expected);
    }
};

QTEST_MAIN(TestSkinColors)
#include "tst_skincolors.moc"
