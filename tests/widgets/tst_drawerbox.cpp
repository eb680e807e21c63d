// Drawer: which page is open after each press, and the order of its signals.
#include "cdrawerbox.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Fixture that builds a drawer of the given size, keeps every page pointer under the index it was
// added with, and records each signal the drawer sends. Tests compare openPages() and log against
// lists of expected indices and strings.
struct Drawer
{
    CDrawerBox box;
    // Entry i is the page given to header i, or nullptr for a header added without one. removeItem
    // never updates this list, so after a removal an index here is still the original position and
    // not the header's current one.
    QList<QWidget *> pages;
    // Gets one entry per signal emission: "changing:" or "changed:" followed by the item text,
    // "null", or the index.
    QStringList log;

    explicit Drawer(int items, bool lastWithoutPage = false)
    {
        for (int i = 0; i < items; ++i) {
            // Only the last header gets a null page when lastWithoutPage is set, which is what
            // headerWithoutPage relies on.
            QWidget *page = (lastWithoutPage && i == items - 1) ? nullptr : new QWidget;
            pages << page;
            box.addItem(QString("Item %1").arg(i), page);
        }
        // Both signals are overloaded on CDrawerBoxItem* and int, and each overload is a separate
        // signal, so QOverload picks it and both forms are logged. The tests expect the pointer
        // form just before the int form.
        QObject::connect(&box, QOverload<CDrawerBoxItem *>::of(&CDrawerBox::currentItemChanging),
                         [this](CDrawerBoxItem *it) { log << "changing:" + name(it); });
        QObject::connect(&box, QOverload<int>::of(&CDrawerBox::currentItemChanging),
                         [this](int i) { log << QString("changing:%1").arg(i); });
        QObject::connect(&box, QOverload<CDrawerBoxItem *>::of(&CDrawerBox::currentItemChanged),
                         [this](CDrawerBoxItem *it) { log << "changed:" + name(it); });
        QObject::connect(&box, QOverload<int>::of(&CDrawerBox::currentItemChanged),
                         [this](int i) { log << QString("changed:%1").arg(i); });
        // The box is shown because openPages reads isVisible(), which stays false for every page
        // until its window is shown.
        box.resize(200, 400);
        box.show();
    }
    // A null item prints as "null". That is what the first press reports as the previous item.
    static QString name(CDrawerBoxItem *it) { return it ? it->text() : QString("null"); }
    // Sends only a press, with no release; the drawer changes pages on the press itself.
    void press(int i) { QTest::mousePress(box.items().at(i), Qt::LeftButton); }
    // Returns the original indices of the visible pages and skips null ones. For example, in a
    // three-item drawer with only page 1 showing, it returns {1}.
    QList<int> openPages() const
    {
        QList<int> open;
        for (int i = 0; i < pages.size(); ++i)
            if (pages.at(i) && pages.at(i)->isVisible())
                open << i;
        return open;
    }
};
} // namespace

class TestDrawerBox : public QObject
{
    Q_OBJECT
private slots:
    void startsClosed()
    {
        Drawer d(3);
        QVERIFY(QTest::qWaitForWindowExposed(&d.box));
        QCOMPARE(d.openPages(), QList<int>{});
        QCOMPARE(d.box.currentIndex(), -1);
        // Besides the closed start, checks the header's objectName and fixed 25-pixel height, and
        // a size hint of 200×200 even though the box was resized to 200×400.
        QCOMPARE(d.box.items().at(0)->objectName(), QString("DrawerBoxItem"));
        QCOMPARE(d.box.items().at(0)->height(), 25);
        QCOMPARE(d.box.sizeHint(), QSize(200, 200));
    }

    void openCloseOrder()
    {
        Drawer d(3);
        QVERIFY(QTest::qWaitForWindowExposed(&d.box));
        d.press(0);
        // With nothing current yet, the changing signals carry null and -1 before the changed
        // signals name the new item.
        QCOMPARE(d.log, (QStringList{"changing:null", "changing:-1", "changed:Item 0", "changed:0"}));
        QCOMPARE(d.openPages(), QList<int>{0});
        d.log.clear();

        // when the current item is unchecked its page is already closed as the new one opens
        QList<int> openAtUncheck;
        // Connected only after the first press, so it sees just the uncheck caused by press(2). An
        // empty list there means page 0 was hidden before item 0 emitted toggled(false).
        connect(d.box.items().at(0), &QAbstractButton::toggled, this,
                [&](bool on) { if (!on) openAtUncheck = d.openPages(); });
        d.press(2);
        QCOMPARE(d.log, (QStringList{"changing:Item 0", "changing:0", "changed:Item 2", "changed:2"}));
        QCOMPARE(openAtUncheck, QList<int>{});
        QCOMPARE(d.openPages(), QList<int>{2});
        QVERIFY(d.box.items().at(2)->isChecked());
        QVERIFY(!d.box.items().at(0)->isChecked());
        d.log.clear();

        // pressing the open header again keeps it open and signals again
        d.press(2);
        QCOMPARE(d.log, (QStringList{"changing:Item 2", "changing:2", "changed:Item 2", "changed:2"}));
        QCOMPARE(d.openPages(), QList<int>{2});
    }

    void otherButtonsAndClickDoNothing()
    {
        Drawer d(2);
        QVERIFY(QTest::qWaitForWindowExposed(&d.box));
        QSignalSpy clicked(d.box.items().at(0), &QAbstractButton::clicked);
        QTest::mousePress(d.box.items().at(0), Qt::RightButton);
        QVERIFY(d.log.isEmpty());
        // mouseClick is a press plus a release. A clicked count of 0 shows the header opened
        // through the press handling and never emitted clicked.
        QTest::mouseClick(d.box.items().at(0), Qt::LeftButton);
        // a click opens through the drawer, not by toggling
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(d.openPages(), QList<int>{0});
    }

    void headerWithoutPage()
    {
        Drawer d(2, true);
        QVERIFY(QTest::qWaitForWindowExposed(&d.box));
        d.press(0);
        d.log.clear();
        d.press(1);
        // The current item still moves to header 1, but with page 0 closed and header 1 pageless
        // no page is visible and currentPage() is null.
        QCOMPARE(d.log, (QStringList{"changing:Item 0", "changing:0", "changed:Item 1", "changed:1"}));
        QCOMPARE(d.openPages(), QList<int>{});
        QCOMPARE(d.box.currentPage(), nullptr);
    }

    void setCurrentByIndex()
    {
        Drawer d(3);
        QVERIFY(QTest::qWaitForWindowExposed(&d.box));
        d.box.setCurrentItem(1);
        QCOMPARE(d.openPages(), QList<int>{1});
        QCOMPARE(d.box.currentIndex(), 1);
        d.log.clear();
        // negative: closes the current page, keeps the item recorded, no signals
        d.box.setCurrentItem(-1);
        QCOMPARE(d.openPages(), QList<int>{});
        QCOMPARE(d.box.currentIndex(), 1);
        QVERIFY(d.log.isEmpty());
        // out of range: ignored
        d.box.setCurrentItem(7);
        QVERIFY(d.log.isEmpty());
    }

    void removeInTheMiddle()
    {
        Drawer d(3);
        QVERIFY(QTest::qWaitForWindowExposed(&d.box));
        d.press(1);
        QPointer<CDrawerBoxItem> middle = d.box.items().at(1);
        // The removed header was current: it is deleted (the QPointer goes null) and currentIndex
        // resets to -1.
        d.box.removeItem(middle);
        QVERIFY(middle.isNull());
        QCOMPARE(d.box.count(), 2);
        QCOMPARE(d.box.currentIndex(), -1);
        // the removed header's page stays a child of the drawer, outside the layout, hidden
        QCOMPARE(d.pages.at(1)->parentWidget(), &d.box);
        QCOMPARE(d.box.layout()->indexOf(d.pages.at(1)), -1);
        QCOMPARE(d.openPages(), QList<int>{});

        // the last header opens its own page, and only that one shows
        d.press(1);
        QCOMPARE(d.openPages(), QList<int>{2});
        QCOMPARE(d.box.currentPage(), d.pages.at(2));
        QCOMPARE(d.box.currentIndex(), 1);
        // A null item leaves the count at 2.
        d.box.removeItem(nullptr);
        QCOMPARE(d.box.count(), 2);
    }

    // After a header in the middle went, each later header opens its own page and only that
    // one, not the page that its new position once stood for.
    void laterHeadersOpenTheirOwnPageAfterARemoval()
    {
        Drawer d(4);
        QVERIFY(QTest::qWaitForWindowExposed(&d.box));
        // After removing header 1 of 4, positions 0, 1 and 2 belong to the headers of pages 0, 2
        // and 3.
        d.box.removeItem(d.box.items().at(1));
        d.press(2); // the header of page 3
        QCOMPARE(d.openPages(), QList<int>{3});
        QCOMPARE(d.box.currentPage(), d.pages.at(3));
        d.press(1); // the header of page 2
        QCOMPARE(d.openPages(), QList<int>{2});
        QCOMPARE(d.box.currentPage(), d.pages.at(2));
        d.press(0);
        QCOMPARE(d.openPages(), QList<int>{0});
        QCOMPARE(d.box.currentPage(), d.pages.at(0));
    }

    void spaceBarTogglesWithoutTheDrawer()
    {
        Drawer d(2);
        // Waits for an active window rather than an exposed one, because the key event below needs
        // keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(&d.box));
        CDrawerBoxItem *item = d.box.items().at(1);
        item->setFocus();
        // Space toggles the header button directly. The page shows, but no signal is logged and
        // currentIndex stays -1.
        QTest::keyClick(item, Qt::Key_Space);
        QVERIFY(item->isChecked());
        QCOMPARE(d.openPages(), QList<int>{1});
        QVERIFY(d.log.isEmpty());
        QCOMPARE(d.box.currentIndex(), -1);
    }

    void multiOpen()
    {
        Drawer d(3);
        // With multiOpen on, each press toggles its own page. The second press on header 0 closes
        // only page 0, and no current-item signals are sent.
        d.box.setMultiOpen(true);
        QVERIFY(QTest::qWaitForWindowExposed(&d.box));
        d.press(0);
        d.press(2);
        QCOMPARE(d.openPages(), (QList<int>{0, 2}));
        d.press(0);
        QCOMPARE(d.openPages(), QList<int>{2});
        QVERIFY(d.log.isEmpty());
        QCOMPARE(d.box.currentIndex(), -1);
    }

    void headerPainting_data()
    {
        QTest::addColumn<bool>("gradientBrush");
        QTest::addColumn<QColor>("base");
        // The plain row expects its own button colour as the base. The gradient row expects the
        // header to fall back to a light grey of 230 on every channel.
        QTest::newRow("plain colour") << false << QColor(40, 90, 160);
        QTest::newRow("gradient falls back to grey") << true << QColor(230, 230, 230);
    }
    void headerPainting()
    {
        QFETCH(bool, gradientBrush);
        QFETCH(QColor, base);
        CDrawerBoxItem item("Header");
        QPalette pal = item.palette();
        if (gradientBrush) {
            // The gradient spans the 25-pixel header height.
            QLinearGradient g(0, 0, 0, 25);
            g.setColorAt(0, Qt::red);
            g.setColorAt(1, Qt::blue);
            pal.setBrush(QPalette::Button, QBrush(g));
        } else {
            pal.setColor(QPalette::Button, QColor(40, 90, 160));
        }
        item.setPalette(pal);
        // At 25 pixels high, rows 0 and 24 are the header's top and bottom lines.
        item.resize(100, 25);
        const QImage img = item.grab().toImage();
        // lighter(130) raises the HSV value by 30% and darker(150) divides it by 1.5. For the blue
        // base, value 160 becomes 208 at the top and about 106 at the bottom.
        QCOMPARE(img.pixelColor(50, 0).rgb(), base.lighter(130).rgb());
        QCOMPARE(img.pixelColor(50, 24).rgb(), base.darker(150).rgb());
        // the middle lies between the lightened and darkened base
        const QColor mid = img.pixelColor(3, 12);
        QVERIFY(qAbs(mid.red() - base.red()) <= 12);
        QVERIFY(qAbs(mid.blue() - base.blue()) <= 12);
    }
};

// QTEST_MAIN supplies main(), creating the application and running every private slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestDrawerBox)
#include "tst_drawerbox.moc"
