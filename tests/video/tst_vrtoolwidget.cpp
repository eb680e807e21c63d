// The fisheye tool strip: its buttons by fish type (ids mount x 11 + shape, icons, places),
// clicks and reports of the renderer, and the surface that shows it beside its tool button.
#include <QButtonGroup>
#include <QGridLayout>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "cinitlanguage.h"
#include "cvrtoolwidget.h"
#include "qsubwidget.h"

namespace {

// Takes the icon name from the button's style sheet, for example "VR_Ball_Hat_Normal.png" gives
// "Ball_Hat", because the greedy \w+ backtracks to the "_Normal" suffix; a sheet with no such file
// gives an empty string.
QString iconOf(const QWidget *b)
{
    const QRegularExpressionMatch m = QRegularExpression("VR_(\\w+)_Normal\\.png").match(b->styleSheet());
    return m.hasMatch() ? m.captured(1) : QString();
}

// "row,column:id:icon" of every button, ids "m" for the mount buttons.
QStringList table(const CVRToolWidget &strip)
{
    QStringList out;
    // A missing layout yields the single entry "no layout", so the comparison fails with readable
    // output instead of crashing.
    auto *grid = strip.findChild<QGridLayout *>("VRtoolWidget");
    if (!grid)
        return {"no layout"};
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int col = 0; col < grid->columnCount(); ++col) {
            QLayoutItem *item = grid->itemAtPosition(row, col);
            // Grid cells may be empty or hold something other than a button; both are skipped.
            auto *b = item ? qobject_cast<QAbstractButton *>(item->widget()) : nullptr;
            if (!b)
                continue;
            // The ceiling and wall buttons are not in the shape group, so id() returns -1 for them
            // and they print as "m".
            const int id = strip.shapeGroup()->id(b);
            out << QString("%1,%2:%3:%4").arg(row).arg(col).arg(id < 0 ? QString("m") : QString::number(id), iconOf(b));
        }
    return out;
}

// Lists the ids of the checked buttons in the shape group, in the group's order; mount buttons
// never appear here.
QList<int> checkedIds(const CVRToolWidget &strip)
{
    QList<int> out;
    for (QAbstractButton *b : strip.shapeGroup()->buttons())
        if (b->isChecked())
            out << strip.shapeGroup()->id(b);
    return out;
}

} // namespace

class TestVRToolWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Loads the translations once, so tooltips can be compared against translate().
        CInitLanguage::instance()->init(clienttest::appDir());
    }

    void buttonsByFishType_data()
    {
        QTest::addColumn<int>("fishType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("buttons");
        // The ids follow mount x 11 + shape: row 0 holds ceiling shapes 0 to 9 as ids 0 to 9, and
        // row 1 holds the wall ball 1*11+0 = 11 and the wall rectangle 1*11+5 = 16.
        const QStringList kind1{"0,0:m:Ceiling",     "0,1:0:Ball",         "0,2:1:Ball_Hat",   "0,3:2:Ball_Bowl",
                                "0,4:3:Cylinder",    "0,5:4:Cylinders",    "0,6:5:Rectangle",  "0,7:6:Rectangle_2R",
                                "0,8:7:Grid_4R",     "0,9:8:Grid_1O_5R",   "0,10:9:Grid_1L_2R", "1,0:m:Wall",
                                "1,1:11:Ball",       "1,2:16:Rectangle"};
        // This is a single row for mount 4 with no mount buttons: 44 = 4*11+0, 47 = 4*11+3, 54 =
        // 4*11+10.
        const QStringList kind2{"0,0:44:Cylinders", "0,1:47:Cylinder", "0,2:49:Rectangle", "0,3:51:Grid_4R",
                                "0,4:54:Grid_3R"};
        QTest::newRow("1") << 1 << 1 << kind1;
        QTest::newRow("2") << 2 << 1 << kind1;
        QTest::newRow("4") << 4 << 1 << kind1;
        QTest::newRow("3") << 3 << 2 << kind2;
        QTest::newRow("5") << 5 << 2 << kind2;
        // Fish types 0, 6 and -1 all give kind 0 and no buttons.
        QTest::newRow("0") << 0 << 0 << QStringList();
        QTest::newRow("6") << 6 << 0 << QStringList();
        QTest::newRow("-1") << -1 << 0 << QStringList();
    }
    void buttonsByFishType()
    {
        QFETCH(int, fishType);
        QFETCH(int, kind);
        QFETCH(QStringList, buttons);
        // The constructor takes the fish type, the mount and the shape in effect.
        CVRToolWidget strip(fishType, 0, 0);
        QCOMPARE(strip.layoutKind(), kind);
        QCOMPARE(table(strip), buttons);
        // fish type 0 hides the strip itself
        QCOMPARE(strip.testAttribute(Qt::WA_WState_ExplicitShowHide), fishType == 0);
        for (QAbstractButton *b : strip.findChildren<QAbstractButton *>()) {
            QVERIFY(b->isCheckable());
            QCOMPARE(b->maximumSize(), QSize(20, 20));
        }
        if (kind == 2) // the first button shows the split panorama but is named after the ball
            QCOMPARE(strip.shapeGroup()->button(44)->toolTip(), CInitLanguage::instance()->translate("Ball"));
        if (kind == 1)
            QCOMPARE(strip.wallButton()->toolTip(), CInitLanguage::instance()->translate("Wall"));
    }

    void everyIconIsThere()
    {
        // "Tool" is the surface's tool button icon; no strip button uses it.
        QStringList names{"Tool"};
        // Fish type 2 gives layout kind 1 and fish type 5 gives kind 2, so both layouts are
        // covered.
        for (int fishType : {2, 5}) {
            CVRToolWidget strip(fishType, 0, 0);
            for (QAbstractButton *b : strip.findChildren<QAbstractButton *>())
                names << iconOf(b);
        }
        names.removeDuplicates();
        // 14 is Tool, Ceiling and Wall, plus ten ceiling shapes, plus Grid_3R; the other kind 2
        // icons repeat kind 1 names.
        QCOMPARE(names.size(), 14); // Cylinders serves both kinds
        for (const QString &name : names)
            for (const QString &state : {"Normal", "Select"}) {
                const QString file = CVRToolWidget::iconDir() + "/Lumavik/VR_" + name + "_" + state + ".png";
                QImage img(file);
                QVERIFY2(!img.isNull(), qPrintable(file));
                QCOMPARE(img.size(), QSize(40, 40));
            }
        // the style sheet names both pictures of the button
        CVRToolWidget strip(2, 0, 0);
        const QString sheet = strip.ceilingButton()->styleSheet();
        QVERIFY(sheet.contains(CVRToolWidget::iconDir() + "/Lumavik/VR_Ceiling_Normal.png"));
        QCOMPARE(sheet.count("VR_Ceiling_Select.png"), 3);
    }

    void clicks_data()
    {
        QTest::addColumn<int>("fishType");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("mount");
        QTest::addColumn<int>("shape");
        QTest::addColumn<bool>("ceilingChecked");
        QTest::addColumn<bool>("wallChecked");
        // Id 16 decodes to mount 1 and shape 5, so the wall button is checked and the ceiling
        // button is not.
        QTest::newRow("wall rectangle") << 2 << 16 << 1 << 5 << false << true;
        QTest::newRow("ceiling four views") << 2 << 7 << 0 << 7 << true << false;
        // A kind 2 strip has no mount buttons, so ceilingButton() is null and the mount checks
        // below are skipped.
        QTest::newRow("third of kind 2") << 5 << 49 << 4 << 5 << false << false;
        QTest::newRow("last of kind 2") << 3 << 54 << 4 << 10 << false << false;
    }
    void clicks()
    {
        QFETCH(int, fishType);
        QFETCH(int, id);
        QFETCH(int, mount);
        QFETCH(int, shape);
        QFETCH(bool, ceilingChecked);
        QFETCH(bool, wallChecked);
        // The strip starts at mount 0 and shape 1, which differs from every row's target, so each
        // click is a change that emits.
        CVRToolWidget strip(fishType, 0, 1);
        QSignalSpy chosen(&strip, SIGNAL(sig_setVRMountAndShapeType(int,int)));
        QTest::mouseClick(strip.shapeGroup()->button(id), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        // The signal's arguments are the mount, then the shape.
        QCOMPARE(chosen.first(), (QVariantList{mount, shape}));
        // The group is exclusive, so only the clicked button stays checked.
        QCOMPARE(checkedIds(strip), QList<int>{id});
        QCOMPARE(strip.mount(), mount);
        QCOMPARE(strip.shape(), shape);
        if (strip.ceilingButton()) {
            QCOMPARE(strip.ceilingButton()->isChecked(), ceilingChecked);
            QCOMPARE(strip.wallButton()->isChecked(), wallChecked);
        }
    }

    void reportsOfTheRenderer()
    {
        CVRToolWidget strip(2, 0, 7);
        QSignalSpy chosen(&strip, SIGNAL(sig_setVRMountAndShapeType(int,int)));
        // Mount 0 and shape 7 give id 7, and the ceiling mount button is checked.
        QCOMPARE(checkedIds(strip), QList<int>{7});
        QVERIFY(strip.ceilingButton()->isChecked());
        // no wall button for shape 3: the mount buttons follow, and no shape of the ceiling
        // stays checked beside the wall
        strip.setMountAndShape(1, 3);
        QVERIFY(strip.wallButton()->isChecked());
        QVERIFY(!strip.ceilingButton()->isChecked());
        QCOMPARE(checkedIds(strip), QList<int>{});
        // The group must still be exclusive after every button was cleared, so later clicks again
        // leave exactly one checked.
        QVERIFY(strip.shapeGroup()->exclusive());
        // 1*11+0 = 11 is the wall ball.
        strip.setMountAndShape(1, 0);
        QCOMPARE(checkedIds(strip), QList<int>{11});
        // a mount button shows the mount in effect: clicking either changes nothing
        for (QToolButton *b : {strip.ceilingButton(), strip.wallButton()}) {
            QTest::mouseClick(b, Qt::LeftButton);
            QVERIFY(strip.wallButton()->isChecked());
            QVERIFY(!strip.ceilingButton()->isChecked());
        }
        // Neither setMountAndShape nor the mount button clicks emit the signal.
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(checkedIds(strip), QList<int>{11});

        // the one-row strip alike: a shape it does not offer leaves none checked, and the next
        // click checks one alone
        CVRToolWidget row(5, 4, 3);
        QCOMPARE(checkedIds(row), QList<int>{47});
        // 4*11+1 = 45 is not offered by the one-row strip.
        row.setMountAndShape(4, 1);
        QCOMPARE(checkedIds(row), QList<int>{});
        QTest::mouseClick(row.shapeGroup()->button(49), Qt::LeftButton);
        QTest::mouseClick(row.shapeGroup()->button(51), Qt::LeftButton);
        QCOMPARE(checkedIds(row), QList<int>{51});
    }

    void smallButtons()
    {
        CVRToolWidget strip(2, 0, 0);
        // Small buttons are 10 by 10, half the normal 20 by 20.
        strip.setSmallButtons(true);
        for (QAbstractButton *b : strip.findChildren<QAbstractButton *>())
            QCOMPARE(b->size(), QSize(10, 10));
        // the same request again does nothing
        QAbstractButton *ball = strip.shapeGroup()->button(0);
        // The size is set by hand so it shows whether a repeated request applies sizes again.
        ball->setFixedSize(15, 15);
        strip.setSmallButtons(true);
        QCOMPARE(ball->size(), QSize(15, 15));
        // Turning small buttons off restores the normal 20 by 20 on every button.
        strip.setSmallButtons(false);
        for (QAbstractButton *b : strip.findChildren<QAbstractButton *>())
            QCOMPARE(b->size(), QSize(20, 20));
    }

    void translucentBackground()
    {
        // Without buttons, only the strip's own background is painted.
        CVRToolWidget strip(6, 0, 0); // no buttons
        strip.resize(30, 10);
        QImage img(30, 10, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        strip.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        // The centre pixel is black with alpha 200 over the transparent image.
        QCOMPARE(img.pixel(15, 5), qRgba(0, 0, 0, 200));
    }

    void surfaceShowsTheTools()
    {
        QWidget host;
        host.resize(500, 400);
        auto *s = new QSubWidget(&host, 3);
        s->setGeometry(10, 30, 400, 300); // below a title bar, as in a play window
        host.show();
        QSignalSpy chosen(s, SIGNAL(sig_setVRMountAndShapeType(int,int)));
        // The arguments are the fish type, the mount and the shape; 0*11+5 gives the checked id 5.
        s->onSetVRFishType(2, 0, 5);
        auto *tool = s->findChild<QToolButton *>("VRTool");
        auto *strip = s->findChild<CVRToolWidget *>();
        QVERIFY(tool && strip);
        QCOMPARE(s->fishType(), 2);
        // The strip stays hidden until the tool button is clicked.
        QVERIFY(strip->isHidden());
        QCOMPARE(checkedIds(*strip), QList<int>{5});
        // the button in the surface's lower left corner, the strip right of it, bottoms aligned
        QCOMPARE(tool->geometry(), QRect(0, 280, 20, 20));
        // A kind 1 strip has two rows of 20-pixel buttons.
        QCOMPARE(strip->height(), 40);
        QTest::mouseClick(tool, Qt::LeftButton);
        QVERIFY(strip->isVisible());
        // The strip starts right after the 20-wide tool button.
        QCOMPARE(strip->geometry().left(), 20);
        QCOMPARE(strip->geometry().bottom(), tool->geometry().bottom());
        QVERIFY(s->rect().contains(strip->geometry()));
        QVERIFY(s->styleSheet().contains(CVRToolWidget::iconDir() + "/Lumavik/VR_Tool_Normal.png"));
        // a later report only updates the strip; a click reaches the surface's signal
        s->onSetVRFishType(2, 1, 0);
        QCOMPARE(strip, s->findChild<CVRToolWidget *>());
        QCOMPARE(checkedIds(*strip), QList<int>{11});
        // Id 3 decodes to mount 0 and shape 3, and the surface passes that on as its own signal.
        QTest::mouseClick(strip->shapeGroup()->button(3), Qt::LeftButton);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first(), (QVariantList{0, 3}));
        // A second click on the tool button hides the strip again.
        QTest::mouseClick(tool, Qt::LeftButton);
        QVERIFY(strip->isHidden());
        // a small window gets small tools
        s->resize(200, 150);
        s->onSetVRFishType(0, 0, 0);
        QVERIFY(!s->findChild<QToolButton *>("VRTool"));
        QVERIFY(!s->findChild<CVRToolWidget *>());
        QCOMPARE(s->fishType(), 0);
        // 4*11+5 = 49; a kind 2 strip is one row, so with small buttons it is 10 tall.
        s->onSetVRFishType(5, 4, 5);
        tool = s->findChild<QToolButton *>("VRTool");
        strip = s->findChild<CVRToolWidget *>();
        QCOMPARE(tool->size(), QSize(10, 10));
        QCOMPARE(strip->height(), 10);
        QCOMPARE(checkedIds(*strip), QList<int>{49});
        // The button's bottom is the last row of the surface, 150 - 1 = 149.
        QCOMPARE(tool->geometry().bottom(), s->height() - 1);
    }
};

// Creates the application object and runs every private slot of the test class in turn.
QTEST_MAIN(TestVRToolWidget)
#include "tst_vrtoolwidget.moc"
