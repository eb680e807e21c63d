// The closable check list: clicks, the current entry, removals with veto, the close cross.
#include "cmyctrllist.h"
#include "helper_mouse.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>


namespace {

// Records every signal of the list as one line each.
struct Log
{
    // One entry per emitted signal, in emission order, so tests can compare the exact sequence
    // with a QStringList.
    QStringList lines;
    explicit Log(CMyCtrlList *list, bool veto = false)
    {
        // Removal hands the handler a flag through a pointer. With veto set, the handler writes
        // false, and the list is expected to keep the entry.
        QObject::connect(list, &CMyCtrlList::preItemRemove, [this, veto](int i, bool *ok) {
            lines << QString("pre %1").arg(i);
            if (veto)
                *ok = false;
        });
        QObject::connect(list, &CMyCtrlList::itemRemoved,
                         [this](int i) { lines << QString("removed %1").arg(i); });
        QObject::connect(list, &CMyCtrlList::currentItemRemoved,
                         [this](int i) { lines << QString("currentRemoved %1").arg(i); });
        // currentItemChanged and itemClicked each exist in an item-pointer and an int form, so
        // QOverload picks which one each lambda hears.
        QObject::connect(list, QOverload<CMyListItem *>::of(&CMyCtrlList::currentItemChanged),
                         [this](CMyListItem *it) {
                             // The item form can carry null when nothing is current, as on an
                             // empty list, and it is logged as "currentItem null".
                             lines << "currentItem " + (it ? it->text() : QString("null"));
                         });
        QObject::connect(list, QOverload<int>::of(&CMyCtrlList::currentItemChanged),
                         [this](int i) { lines << QString("current %1").arg(i); });
        QObject::connect(list, QOverload<CMyListItem *>::of(&CMyCtrlList::itemClicked),
                         [this](CMyListItem *it) { lines << "clickedItem " + it->text(); });
        QObject::connect(list, QOverload<int>::of(&CMyCtrlList::itemClicked),
                         [this](int i) { lines << QString("clicked %1").arg(i); });
    }
};

// x = 30 lands on the entry's text, well left of the close cross at the right edge. y is the
// vertical middle, 13 for a 26-pixel entry.
QPoint textPoint(CMyListItem *item)
{
    return QPoint(30, item->height() / 2);
}

// Centre of the entry's close rectangle, in the entry's own coordinates. For a 200-wide entry that
// is the middle of the 180..189 by 8..17 square.
QPoint crossPoint(CMyListItem *item)
{
    return item->closeRect().center();
}

} // namespace

class TestCtrlList : public QObject
{
    Q_OBJECT

    CMyCtrlList *m_list = nullptr;

    // Entries are named e0, e1, … so that logged texts identify an entry by where it was added.
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            m_list->addItem(QString("e%1").arg(i));
    }

private slots:
    // Each test gets a fresh, exposed list so that clicks and geometry refer to a real window.
    // cleanup deletes it together with its entries.
    void init()
    {
        m_list = new CMyCtrlList;
        m_list->resize(240, 200);
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list));
    }
    void cleanup() { delete m_list; }

    // Adding neither emits signals nor makes an entry current. Indexes outside 0..count-1, here 3
    // and -1, return null rather than an entry.
    void addingChecksNothing()
    {
        Log log(m_list);
        fill(3);
        QCOMPARE(m_list->count(), 3);
        QCOMPARE(m_list->currentIndex(), -1);
        QVERIFY(!m_list->currentItem());
        QVERIFY(log.lines.isEmpty());
        CMyListItem *item = m_list->item(1);
        QVERIFY(item->isCheckable());
        QCOMPARE(item->height(), 26);
        QCOMPARE(item->maximumWidth(), 209);
        QCOMPARE(m_list->indexOf(item), 1);
        QVERIFY(!m_list->item(3));
        QVERIFY(!m_list->item(-1));
    }

    void clickMakesCurrentOnce()
    {
        fill(3);
        // Pending events are handled before the log connects, so the log holds only what the click
        // produces.
        QApplication::processEvents();
        Log log(m_list);
        CMyListItem *item = m_list->item(1);
        QTest::mouseClick(item, Qt::LeftButton, {}, textPoint(item));
        // Order per click: the clicked pair (item, then index), then the current pair. A second
        // click on the entry that is already current emits nothing and leaves it checked.
        QCOMPARE(log.lines, QStringList({"clickedItem e1", "clicked 1", "currentItem e1", "current 1"}));
        QCOMPARE(m_list->currentIndex(), 1);
        log.lines.clear();
        QTest::mouseClick(item, Qt::LeftButton, {}, textPoint(item));
        QVERIFY(log.lines.isEmpty());
        QVERIFY(item->isChecked());
    }

    // Each row names the list size, the current index before removal, the index to remove, the
    // exact log, and the expected current index afterwards.
    void removal_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("remove");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("newCurrent");
        // Another entry that was current stays current, at its new place.
        QTest::newRow("entry before the current one")
            << 3 << 2 << 0 << QStringList{"pre 0", "removed 0", "currentItem e2", "current 1"} << 1;
        QTest::newRow("last entry after the current one")
            << 3 << 0 << 2 << QStringList{"pre 2", "removed 2", "currentItem e0", "current 0"} << 0;
        // When the current entry goes, currentRemoved falls between pre and removed. The next
        // entry takes over at the same index: e2 moves from 2 to 1.
        QTest::newRow("the current entry")
            << 3 << 1 << 1
            << QStringList{"pre 1", "currentRemoved 1", "removed 1", "currentItem e2", "current 1"}
            << 1;
        // With no entry after it, the previous entry becomes current: e1 at 1.
        QTest::newRow("the current last entry")
            << 3 << 2 << 2
            << QStringList{"pre 2", "currentRemoved 2", "removed 2", "currentItem e1", "current 1"}
            << 1;
        QTest::newRow("the only entry")
            << 1 << 0 << 0
            << QStringList{"pre 0", "currentRemoved 0", "removed 0", "currentItem null", "current -1"}
            << -1;
        // Out-of-range removals, 3 or -1 with three entries, emit nothing, not even pre, and leave
        // the current index at 1.
        QTest::newRow("outside the list") << 3 << 1 << 3 << QStringList{} << 1;
        QTest::newRow("negative") << 3 << 1 << -1 << QStringList{} << 1;
    }
    void removal()
    {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, remove);
        QFETCH(QStringList, expected);
        QFETCH(int, newCurrent);
        fill(count);
        m_list->setCurrentIndex(current);
        // The QPointer is taken before removal so the test can later see whether the entry object
        // was destroyed.
        QPointer<CMyListItem> removed = m_list->item(remove);
        // The log connects after setCurrentIndex so the setup's own signals are not recorded.
        Log log(m_list);
        m_list->removeItemAt(remove);
        QCOMPARE(log.lines, expected);
        QCOMPARE(m_list->currentIndex(), newCurrent);
        if (!expected.isEmpty()) {
            QCOMPARE(m_list->count(), count - 1);
            // Flushing deferred deletions lets an entry scheduled with deleteLater be gone before
            // the QPointer is checked.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!removed);
        } else {
            QCOMPARE(m_list->count(), count);
        }
    }

    // A vetoed removal logs only "pre 0". Count and current index stay as they were, so no removal
    // or current signals follow the veto.
    void vetoKeepsEntry()
    {
        fill(3);
        m_list->setCurrentIndex(2);
        Log log(m_list, true);
        m_list->removeItemAt(0);
        QCOMPARE(log.lines, QStringList{"pre 0"});
        QCOMPARE(m_list->count(), 3);
        QCOMPARE(m_list->currentIndex(), 2);
    }

    // Example: with three entries, 3 and 99 clamp to the last index, 2, and -1 clamps to 0.
    void setCurrentIndexClamps_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("count") << 3 << 2;
        QTest::newRow("far past the end") << 99 << 2;
        QTest::newRow("negative") << -1 << 0;
        QTest::newRow("inside") << 1 << 1;
    }
    void setCurrentIndexClamps()
    {
        QFETCH(int, index);
        QFETCH(int, expected);
        fill(3);
        QSignalSpy spy(m_list, QOverload<int>::of(&CMyCtrlList::currentItemChanged));
        m_list->setCurrentIndex(index);
        QCOMPARE(m_list->currentIndex(), expected);
        // Exactly one int notification, carrying the clamped index, and only the entry at that
        // index ends up checked.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), expected);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_list->item(i)->isChecked(), i == expected);
    }

    // Even with no entries, setCurrentIndex still reports "no current" through both signal forms.
    void emptyListReportsNoCurrent()
    {
        Log log(m_list);
        m_list->setCurrentIndex(0);
        QCOMPARE(log.lines, QStringList({"currentItem null", "current -1"}));
    }

    void setCurrentItemNotifies()
    {
        fill(3);
        Log log(m_list);
        // The second argument decides whether the change is announced. false moves the current
        // entry silently, true emits both current signals.
        m_list->setCurrentItem(m_list->item(2), false);
        QVERIFY(log.lines.isEmpty());
        QCOMPARE(m_list->currentIndex(), 2);
        m_list->setCurrentItem(m_list->item(0), true);
        QCOMPARE(log.lines, QStringList({"currentItem e0", "current 0"}));
    }

    // Taking an entry before the current one: a click on the entry now at the current one's old
    // place is a click like any other.
    void takeBeforeTheCurrentEntry()
    {
        fill(3);
        m_list->setCurrentIndex(1);
        // takeItem gives the entry back to the caller, and QScopedPointer deletes it at the end of
        // the test.
        QScopedPointer<CMyListItem> first(m_list->takeItem(0));
        // The current entry e1 slid from 1 to 0, so the current index follows the entry, not the
        // position.
        QCOMPARE(m_list->currentIndex(), 0);
        Log log(m_list);
        QTest::mouseClick(m_list->item(1), Qt::LeftButton, {}, textPoint(m_list->item(1)));
        QCOMPARE(log.lines, QStringList({"clickedItem e2", "clicked 1", "currentItem e2", "current 1"}));
        QVERIFY(m_list->item(1)->isChecked());
    }

    void takeClearAndErase()
    {
        fill(4);
        m_list->setCurrentIndex(1);
        Log log(m_list);
        // Taking a non-current entry returns it and emits nothing at all.
        QScopedPointer<CMyListItem> taken(m_list->takeItem(3));
        QCOMPARE(taken->text(), QString("e3"));
        QCOMPARE(m_list->count(), 3);
        QVERIFY(log.lines.isEmpty());

        QPointer<CMyListItem> erased = m_list->item(1);
        // erase skips pre and removed but reports the current entry's loss and its successor, e2
        // now at 1, and it does not destroy the entry.
        QCOMPARE(m_list->erase(1), 1);
        QCOMPARE(log.lines, QStringList({"currentRemoved 1", "currentItem e2", "current 1"}));
        QVERIFY(erased); // not destroyed
        QCOMPARE(m_list->count(), 2);

        log.lines.clear();
        QPointer<CMyListItem> first = m_list->item(0);
        // clear destroys the remaining entries at once (no deferred-delete flush is needed)
        // without emitting any signal, and it resets the current index to -1.
        m_list->clear();
        QVERIFY(log.lines.isEmpty());
        QVERIFY(!first);
        QCOMPARE(m_list->count(), 0);
        QCOMPARE(m_list->currentIndex(), -1);
        // The erased entry is outside the list after clear, so the test deletes it itself.
        delete erased;
    }
};

class TestListItem : public QObject
{
    Q_OBJECT
private slots:
    void crossGeometry_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("200") << 200;
        QTest::newRow("120") << 120;
    }
    // Worked for width 200: left 180, right 189, so the cross is a 10-pixel square whose distance
    // from the right edge does not depend on the width. QRect's right and bottom are inclusive.
    void crossGeometry()
    {
        QFETCH(int, width);
        CMyListItem item(QStringLiteral("x"));
        item.resize(width, 26);
        item.show();
        QCOMPARE(item.height(), 26);
        QCOMPARE(item.closeRect().left(), width - 20);
        QCOMPARE(item.closeRect().right(), width - 11);
        QCOMPARE(item.closeRect().top(), 8);
        QCOMPARE(item.closeRect().bottom(), 17);
    }

    // An entry made without text is given no size limits. setData keeps one value per role, the
    // later call replacing the earlier, and an unset role yields an invalid QVariant.
    void parentOnlyItemHasNoLimits()
    {
        CMyListItem item;
        QVERIFY(item.text().isEmpty());
        QCOMPARE(item.maximumWidth(), QWIDGETSIZE_MAX);
        QCOMPARE(item.maximumHeight(), QWIDGETSIZE_MAX);
        item.setData(3, 7);
        item.setData(3, 8);
        QCOMPARE(item.data(3).toInt(), 8);
        QVERIFY(!item.data(4).isValid());
    }

    // The highlight over the cross goes when the mouse leaves the entry, whether onto the next
    // entry or off the list; the mouse goes through the list's window as a person's does.
    void hoverLeavesWithTheMouse_data()
    {
        QTest::addColumn<bool>("offTheList");
        QTest::newRow("onto the next entry") << false;
        QTest::newRow("below the entries") << true;
    }
    void hoverLeavesWithTheMouse()
    {
        QFETCH(bool, offTheList);
        CMyCtrlList list;
        list.resize(240, 200);
        list.addItem(QStringLiteral("e0"));
        list.addItem(QStringLiteral("e1"));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Moves go to the QWindow rather than the entry, so Qt itself works out enter and leave
        // between child widgets.
        QWindow *window = list.windowHandle();
        QVERIFY(window);
        CMyListItem *first = list.item(0);
        CMyListItem *second = list.item(1);
        // Maps a point local to an entry into the window's coordinates through global coordinates.
        const auto at = [window](QWidget *w, const QPoint &p) {
            return window->mapFromGlobal(w->mapToGlobal(p));
        };
        QTest::mouseMove(window, at(first, textPoint(first)));
        QTest::mouseMove(window, at(first, crossPoint(first)));
        QTRY_VERIFY(first->isCloseHovered());
        // Off the list: y = 3 × 26 = 78 in the second entry's coordinates, below both entries, in
        // the list's empty space.
        const QPoint off = offTheList ? at(second, QPoint(textPoint(second).x(), 3 * second->height()))
                                      : at(second, textPoint(second));
        QTest::mouseMove(window, off);
        // QTRY_VERIFY keeps processing events until the hover state catches up with the move or
        // the timeout expires.
        QTRY_VERIFY(!first->isCloseHovered());
        QVERIFY(!second->isCloseHovered());
        // back over the cross, the highlight comes back
        QTest::mouseMove(window, at(first, crossPoint(first)));
        QTRY_VERIFY(first->isCloseHovered());
    }

    void crossCloses_data()
    {
        QTest::addColumn<bool>("moveOff");
        QTest::addColumn<int>("buttonValue");
        QTest::addColumn<bool>("closes");
        QTest::newRow("press and release on the cross") << false << int(Qt::LeftButton) << true;
        QTest::newRow("right button on the cross") << false << int(Qt::RightButton) << true;
        QTest::newRow("moved off before release") << true << int(Qt::LeftButton) << false;
    }
    void crossCloses()
    {
        QFETCH(bool, moveOff);
        QFETCH(int, buttonValue);
        // The column holds the button as an int, which is converted back to the enum here.
        const auto button = Qt::MouseButton(buttonValue);
        QFETCH(bool, closes);
        CMyCtrlList list;
        list.resize(240, 200);
        for (int i = 0; i < 3; ++i)
            list.addItem(QString("e%1").arg(i));
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        CMyListItem *item = list.item(1);
        QSignalSpy clicked(&list, QOverload<int>::of(&CMyCtrlList::itemClicked));
        // Hovering over the cross comes first, as a real pointer would, before pressing there.
        AuxTest::move(item, crossPoint(item));
        AuxTest::press(item, crossPoint(item), button);
        // A press on the cross marks it pressed but does not check the entry.
        QVERIFY(item->isClosePressed());
        QVERIFY(!item->isChecked());
        if (moveOff)
            AuxTest::move(item, textPoint(item), button);
        AuxTest::release(item, moveOff ? textPoint(item) : crossPoint(item), button);
        // Releasing on the cross with either button removes the entry. Moving off before the
        // release cancels the close. Neither case counts as a click.
        QCOMPARE(list.count(), closes ? 2 : 3);
        QCOMPARE(clicked.count(), 0);
        if (!closes)
            QVERIFY(!item->isChecked());
    }
};

// Both test objects share one QApplication. Their statuses are OR-ed, so any failure gives a
// nonzero result. Each object lives in its own scope and is destroyed before the next runs.
static int ctrlListMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestCtrlList t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestListItem t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(ctrlListMain)

#include "tst_ctrllist.moc"
