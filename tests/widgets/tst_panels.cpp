// Button panel and tool panel: ids, tips and what a click reports.
#include "cbuttonpanel.h"
#include "ctoolpanel.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QLayout>
#include <QtTest>

// Tests CButtonPanel: the ids its buttons get, their sizes and names, the hover tip and the click
// signal. Its first case relies on no other panel having taken an automatic id yet in this
// process.
class TestButtonPanel : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: the automatic ids are one sequence for the whole process.
    void automaticIdsAreSharedByAllPanels()
    {
        CButtonPanel first;
        CButtonPanel second;
        QCOMPARE(first.addButton("A", "", QIcon(), -1, QSize(100, 100)), 1);
        QCOMPARE(first.addButton("B", "", QIcon(), -1, QSize(100, 100)), 2);
        // An explicit id is kept as given, and it does not use up a number from the automatic
        // sequence.
        QCOMPARE(second.addButton("C", "", QIcon(), 40, QSize(100, 100)), 40);
        // After 1 and 2 went to the first panel, and the explicit 40 left the counter alone, the
        // next automatic id, now on another panel, is 3.
        QCOMPARE(second.addButton("D", "", QIcon(), -1, QSize(100, 100)), 3);
        QVERIFY(second.button(3));
        // Lookup by id is per panel: id 1 was handed out by the first panel, so the second one has
        // no button with it.
        QVERIFY(!second.button(1));
    }

    void buttons()
    {
        CButtonPanel p;
        // The panel and its group box are found by these exact object names, so renaming them
        // breaks these lookups.
        QCOMPARE(p.objectName(), QString("ButtonPannel"));
        p.setTitle("Device");
        QCOMPARE(p.findChild<QGroupBox *>("ButtonPanelGroup")->title(), QString("Device"));
        const int id = p.addButton("Network", "Network settings", QIcon(), 7, QSize(100, 100));
        QAbstractButton *b = p.button(id);
        QVERIFY(b);
        QCOMPARE(b->objectName(), QString("PannelButton"));
        // A button asked for at 100 x 100 gets that size and a 60 x 60 icon, and its description
        // becomes its whatsThis text.
        QCOMPARE(b->iconSize(), QSize(60, 60));
        QCOMPARE(b->size(), QSize(100, 100));
        QCOMPARE(b->whatsThis(), QString("Network settings"));
    }

    void clicksAndTips()
    {
        CButtonPanel p;
        const int a = p.addButton("Network", "Network settings", QIcon(), 11, QSize(90, 90));
        const int b = p.addButton("Storage", "Disks", QIcon(), 12, QSize(90, 90));
        // The panel is shown and exposed first, so that the simulated mouse clicks reach real,
        // visible buttons.
        p.resize(500, 200);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QSignalSpy clicked(&p, &CButtonPanel::btnClicked);
        // Clicking in the opposite order to adding shows that each signal carries the clicked
        // button's id, not its position.
        QTest::mouseClick(p.button(b), Qt::LeftButton);
        QTest::mouseClick(p.button(a), Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(0).at(0).toInt(), b);
        QCOMPARE(clicked.at(1).at(0).toInt(), a);

        // Entering a button puts its description in the tip label, and leaving clears it to an
        // empty string.
        auto *tip = p.findChild<QLabel *>("ButtonPannelTip");
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(p.button(b), &enter);
        QCOMPARE(tip->text(), QString("Disks"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(p.button(b), &leave);
        QCOMPARE(tip->text(), QString());

        p.setButtonHidden(a, true);
        QVERIFY(p.button(a)->isHidden());
        p.setButtonHidden(a, false);
        QVERIFY(!p.button(a)->isHidden());
        // An id no button has must be ignored without failing.
        p.setButtonHidden(999, true);
    }
};

class TestToolPanel : public QObject
{
    Q_OBJECT
private slots:
    // Ids 5 to 9 each map to their own tip key. Any other id, 0 included, gets an empty comment.
    void tipsById_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("comment");
        QTest::newRow("alarm") << 5 << "Tip.AlarmSetTip";
        QTest::newRow("tour") << 6 << "Tip.TourTip";
        QTest::newRow("map") << 7 << "Tip.EMapTip";
        QTest::newRow("decoder") << 8 << "Tip.DecSetTip";
        QTest::newRow("local") << 9 << "Tip.LocalConfigTip";
        QTest::newRow("other") << 10 << "";
        QTest::newRow("zero") << 0 << "";
    }
    void tipsById()
    {
        QFETCH(int, id);
        QFETCH(QString, comment);
        CToolPanel panel;
        CToolPanelItem *item = panel.addItem(QIcon(), "Title", id);
        QCOMPARE(item->comment(), comment);
        QCOMPARE(item->data(CToolPanelItem::IdRole).toInt(), id);
        // Every item has a fixed 145 x 250 size with a 100 x 100 icon, whatever its id.
        QCOMPARE(item->size(), QSize(145, 250));
        QCOMPARE(item->iconSize(), QSize(100, 100));
        QCOMPARE(item->property("subtitle").toString(), QString("Title"));
        QVERIFY(item->property("titledAction").toBool());
        QCOMPARE(item->findChild<QLabel *>("titleLB")->text(), QString("Title"));
        QVERIFY(item->findChild<QLabel *>("commentLB"));
        // The id is stored only under IdRole, so role 1 holds nothing.
        QVERIFY(!item->data(1).isValid());
    }

    // Each text is measured once for the width it has, and the panel evening out the items'
    // heights measures nothing again.
    void textsMeasuredOncePerWidth()
    {
        // Logs "objectName@width" on every measure, so the test can count how often each label is
        // measured.
        struct Counted : CToolPanelItem
        {
            using CToolPanelItem::CToolPanelItem;
            QSize wrappedSize(const QLabel *label, int width) const override
            {
                widths << QString("%1@%2").arg(label->objectName()).arg(width);
                return CToolPanelItem::wrappedSize(label, width);
            }
            // Mutable because the overridden wrappedSize is const.
            mutable QStringList widths;
        };
        Counted item("Alarm Settings");
        item.setFixedSize(145, 250);
        item.setComment("Arm, disarm and link the alarms of every channel");
        item.show();
        QVERIFY(QTest::qWaitForWindowExposed(&item));
        const QMargins m = item.layout()->contentsMargins();
        // The width a label can wrap in: the item's width less the layout's side margins.
        const int room = item.width() - m.left() - m.right();
        QCOMPARE(item.widths.count(QString("titleLB@%1").arg(room)), 1);
        QCOMPARE(item.widths.count(QString("commentLB@%1").arg(room)), 1);
        const int height = item.neededHeight();
        QVERIFY(height > 0);
        item.widths.clear();
        // Only the height changes here. The labels' width stays the same, so nothing should be
        // measured again.
        item.setFixedSize(145, 300);
        QCoreApplication::processEvents();
        QVERIFY(item.widths.isEmpty());
        // a new text is measured again
        item.setComment("Another tip");
        // A new comment is measured once, at the unchanged width.
        QCOMPARE(item.widths.count(QString("commentLB@%1").arg(room)), 1);
    }

    // The control panel's items, as wide as their letters need to break into the lines they
    // take at 96 DPI where the panel has room (this test runs again at 144 DPI), and never asking
    // the window for more than the form's 145 px an item.
    void itemsWidenWithTheirLetters()
    {
        const QList<QPair<QString, QString>> texts{
            {"Alarm Settings", "Switch alarms on and choose what they set off"},
            {"Tour", "Plan tours and monitor plans"},
            {"Electronic Map", "Place devices on the electronic map"},
            {"TV Wall", "Set up decoders and the TV wall"},
            {"Local Settings", "Settings of this computer"}};
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *panel = new CToolPanel(&window);
        layout->addWidget(panel);
        QFont skin = panel->font();
        skin.setPointSize(9);
        panel->setFont(skin);
        QList<CToolPanelItem *> items;
        for (const auto &t : texts) {
            items << panel->addItem(QIcon(), t.first, 10);
            items.last()->setComment(t.second);
        }
        window.resize(1600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        for (CToolPanelItem *item : qAsConst(items)) {
            for (QLabel *label : item->findChildren<QLabel *>()) {
                const QFontMetrics fm(label->font());
                // Lines are the wrapped height divided by the line spacing, using integer
                // division. A label whose text needs three line spacings at its width counts as 3.
                const int lines = fm.boundingRect(QRect(0, 0, label->width(), 100000), Qt::TextWordWrap, label->text()).height()
                                  / fm.lineSpacing();
                // A title may take at most one line and a comment at most three.
                QVERIFY2(lines <= (label->objectName() == "titleLB" ? 1 : 3),
                         qPrintable(QString("\"%1\": %2 lines in %3 px").arg(label->text()).arg(lines).arg(item->width())));
            }
        }
        const QMargins m = panel->layout()->contentsMargins();
        // The minimum width is 145 px per item plus the side margins. For example, five items with
        // margins of 9 px on each side need 743 px.
        QCOMPARE(panel->minimumSizeHint().width(), m.left() + m.right() + 145 * items.size());
        // Made as small as it goes: every item at the form's width, side by side within it.
        window.resize(1, 400);
        QCoreApplication::processEvents();
        QCOMPARE(panel->width(), panel->minimumSizeHint().width());
        for (CToolPanelItem *item : qAsConst(items)) {
            QCOMPARE(item->width(), 145);
            QVERIFY(panel->rect().contains(item->geometry()));
        }
    }

    void clicksReportTheId()
    {
        CToolPanel panel;
        CToolPanelItem *tour = panel.addItem(QIcon(), "Tour", 6);
        CToolPanelItem *other = panel.addItem(QIcon(), "Other", 10);
        panel.resize(400, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy clicked(&panel, &CToolPanel::itemClicked);
        // The item with id 10 is clicked before the one with id 6, so the spy's order ties each
        // reported id to its own item.
        QTest::mouseClick(other, Qt::LeftButton);
        QTest::mouseClick(tour, Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(0).at(0).toInt(), 10);
        QCOMPARE(clicked.at(1).at(0).toInt(), 6);
        // without a tool item as sender: nothing
        panel.onItemClicked();
        panel.onItemHovered();
        QCOMPARE(clicked.count(), 2);
    }
};

// Both test classes run under one QApplication. Each test object is destroyed in its own scope
// before the next one starts.
static int runPanelsTests(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestButtonPanel t;
        // qExec returns the number of failures. ORing the two counts gives a nonzero status if
        // either class failed: for example, 2 | 1 gives 3.
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestToolPanel t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
// Both classes are run through this single runner rather than each having a QTEST_MAIN of its own.
CLIENT_TEST_REGISTER(runPanelsTests)

#include "tst_panels.moc"
