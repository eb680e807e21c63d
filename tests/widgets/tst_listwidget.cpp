// List with close marks: activation, closing and current-row reports.
#include "cinitlanguage.h"
#include "clistwidget.h"

#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Test fixture. It fills a CListWidget with the given names and logs each activted, closed and
// currentRowChanged(int, int) signal as text in order, so a test can compare whole sequences. The
// list is shown at 200 x 300.
struct List
{
    CListWidget list;
    QStringList log;

    explicit List(const QStringList &names)
    {
        for (int i = 0; i < names.size(); ++i)
            list.addItem(names.at(i), i * 10);
        QObject::connect(&list, &CListWidget::activted,
                         [this](const QModelIndex &i) { log << QString("activated:%1").arg(i.row()); });
        QObject::connect(&list, &CListWidget::closed,
                         [this](const QModelIndex &i) { log << QString("closed:%1").arg(i.row()); });
        // currentRowChanged has two overloads, (int, int) and (QModelIndex, QModelIndex), so
        // QOverload picks the int one here.
        QObject::connect(&list, QOverload<int, int>::of(&CListWidget::currentRowChanged),
                         [this](int c, int p) { log << QString("current:%1<-%2").arg(c).arg(p); });
        list.resize(200, 300);
        list.show();
    }
    QPoint textAt(int row) const
    {
        // Column 0 holds the row's text.
        return list.visualRect(list.model()->index(row, 0)).center();
    }
    QPoint markAt(int row) const
    {
        // Column 1 holds the close mark, so pressing here hits the mark and not the text.
        return list.visualRect(list.model()->index(row, 1)).center();
    }
    QStringList texts() const
    {
        QStringList t;
        // Reads column 0 of each top-level item, which shows renames and removals.
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            t << list.topLevelItem(i)->text(0);
        return t;
    }
};
} // namespace

class TestListWidget : public QObject
{
    Q_OBJECT
    QTemporaryDir m_appDir;

    // One cell of the close column painted by the delegate with the given state.
    static QImage paintCloseCell(CListWidget &list, int row, QStyle::State state, int column = 1)
    {
        QImage img(40, 18, QImage::Format_ARGB32);
        // The cell starts purple, so a pixel the delegate leaves alone can be told from either
        // close-mark picture.
        img.fill(QColor(128, 0, 128));
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.initFrom(&list);
        opt.rect = QRect(0, 0, 40, 18);
        opt.state = QStyle::State_Enabled | state;
        // The test calls the delegate directly instead of going through the view, so the test sets
        // the exact state flags.
        list.listDelegate()->paint(&p, opt, list.model()->index(row, column));
        return img;
    }
    // Centre of the 16 x 16 mark, aligned right and centred in the 18 x 18 square at the end.
    static QColor markCentre(const QImage &cell) { return cell.pixelColor(40 - 16 + 8, 1 + 8); }

private slots:
    void initTestCase()
    {
        // An application folder with the built skin, so the marks' pictures are found.
        QVERIFY(QDir().mkpath(m_appDir.filePath("Language")));
        // QFile::link makes a symbolic link to the built skin folder, not a copy.
        QVERIFY(QFile::link(clienttest::appDir("/skin"), m_appDir.filePath("skin")));
        CInitLanguage::instance()->init(m_appDir.path());
        // Both close-mark pictures must exist, or the painting tests below would compare against
        // null images.
        QVERIFY(QFile::exists(CListDelegate::closeIconPath(true)));
        QVERIFY(QFile::exists(CListDelegate::closeIconPath(false)));
    }

    void closeMarkPainting()
    {
        // Row 1 is marked as a fixed row through FixedRowRole.
        List l({"a", "New..."});
        l.list.topLevelItem(1)->setData(0, CListWidget::FixedRowRole, 1);
        // Pixel (8, 8) is the centre of each 16 x 16 picture. markCentre reads the matching cell
        // pixel at (32, 9).
        const QColor light = QImage(CListDelegate::closeIconPath(true)).pixelColor(8, 8);
        const QColor dark = QImage(CListDelegate::closeIconPath(false)).pixelColor(8, 8);
        // The two pictures must differ at the centre, or the checks below could not tell which one
        // was painted.
        QVERIFY(light != dark);
        const QStyle::State hover = QStyle::State_MouseOver;
        // Hovered and selected, the light mark (closeIconPath(true)) is drawn. Hovered only, the
        // dark one is drawn.
        QCOMPARE(markCentre(paintCloseCell(l.list, 0, hover | QStyle::State_Selected)).rgb(), light.rgb());
        QCOMPARE(markCentre(paintCloseCell(l.list, 0, hover)).rgb(), dark.rgb());
        // not hovered, a fixed row, or the text column: no mark
        for (const QImage &cell : {paintCloseCell(l.list, 0, QStyle::State_Selected),
                                   paintCloseCell(l.list, 1, hover),
                                   paintCloseCell(l.list, 0, hover, 0)}) {
            QVERIFY(markCentre(cell).rgb() != light.rgb());
            QVERIFY(markCentre(cell).rgb() != dark.rgb());
        }
    }

    // Pressing the mark makes the delegate remember the pressed cell, and while the button is held
    // the hovered cell is filled with the palette's dark colour. After release, the next paint
    // forgets the cell and fills with alternateBase.
    void pressedCloseCellIsDarkWhileHeld()
    {
        List l({"a"});
        QVERIFY(QTest::qWaitForWindowExposed(&l.list));
        const QColor darkBrush = l.list.palette().dark().color();
        QTest::mousePress(l.list.viewport(), Qt::LeftButton, {}, l.markAt(0));
        QCOMPARE(l.list.listDelegate()->pressedIndex(), l.list.model()->index(0, 1));
        // Pixel (2, 2) is left of the mark, which starts at x = 24, so it shows the cell's
        // background.
        QCOMPARE(paintCloseCell(l.list, 0, QStyle::State_MouseOver).pixelColor(2, 2).rgb(), darkBrush.rgb());
        QTest::mouseRelease(l.list.viewport(), Qt::LeftButton, {}, l.markAt(0));
        // the next hovered paint with the button up forgets the pressed cell
        const QImage after = paintCloseCell(l.list, 0, QStyle::State_MouseOver);
        QVERIFY(!l.list.listDelegate()->pressedIndex().isValid());
        QCOMPARE(after.pixelColor(2, 2).rgb(), l.list.palette().alternateBase().color().rgb());
    }

    void rowsAndValues()
    {
        List l({"Cruise 1", "Cruise 2"});
        // Row 1 was added with value 1 * 10.
        QCOMPARE(l.list.model()->index(1, 0).data(CListWidget::ValueRole).toInt(), 10);
        // Two columns: the text and the close mark.
        QCOMPARE(l.list.columnCount(), 2);
        // Rows are 18 pixels high, matching the 18-pixel cells paintCloseCell draws.
        QCOMPARE(l.list.itemDelegate()->sizeHint(QStyleOptionViewItem(), l.list.model()->index(0, 0)).height(), 18);
    }

    void pressMakesCurrentThenActivates()
    {
        List l({"a", "b", "c"});
        QVERIFY(QTest::qWaitForWindowExposed(&l.list));
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.textAt(1));
        // "current:1<--1" means row 1 became current after row -1, which is no row. The
        // current-row report comes before the activation.
        QCOMPARE(l.log, (QStringList{"current:1<--1", "activated:1"}));
        QVERIFY(l.list.selectionModel()->isRowSelected(1, QModelIndex()));
        l.log.clear();
        // clicking the current row again only activates
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.textAt(1));
        QCOMPARE(l.log, QStringList{"activated:1"});
        l.log.clear();
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.textAt(2));
        QCOMPARE(l.log, (QStringList{"current:2<-1", "activated:2"}));
        QCOMPARE(l.list.currentRowIndex().row(), 2);
    }

    // Whatever moves the highlight moves the current row with it, and the owner hears of it;
    // what must not move the current row leaves the highlight where it is.
    void highlightIsTheCurrentRow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected"); // the current row's text afterwards, "" for none
        QTest::newRow("left click") << "left click b" << "b";
        QTest::newRow("right click") << "right click c" << "c";
        QTest::newRow("middle click") << "middle click b" << "b";
        // The press chooses the row, so releasing over c leaves b current.
        QTest::newRow("press, release elsewhere") << "press b, release c" << "b";
        QTest::newRow("drag over rows") << "press b, move to c, release" << "c";
        QTest::newRow("arrow down") << "key down" << "b";
        // From a, the arrows reach b and then c. The third press would land on the fixed row,
        // which cannot become current, so c stays.
        QTest::newRow("arrow down onto the fixed row") << "key down x3" << "c";
        QTest::newRow("end key") << "key end" << "c";
        QTest::newRow("fixed row clicked") << "left click New" << "a";
        QTest::newRow("fixed row right-clicked") << "right click New" << "a";
        // Pressing a close mark and releasing away from it neither closes nor moves the current
        // row.
        QTest::newRow("close mark pressed, released elsewhere") << "press mark of c, release b" << "a";
        // A control-click would toggle the selection, but the current row must stay highlighted.
        QTest::newRow("control-click on the current row") << "control click a" << "a";
        QTest::newRow("row inserted above") << "insert above a" << "a";
        // Removing the current row through takeTopLevelItem leaves no current row. removeRow
        // instead makes the next row current.
        QTest::newRow("current row removed by the owner") << "take a" << "";
        QTest::newRow("another row removed by the owner") << "take b" << "a";
        // removeRow hands the current row to the row that moves up into its place.
        QTest::newRow("current row removed through removeRow") << "removeRow a" << "b";
        QTest::newRow("row below removed through removeRow") << "removeRow b" << "a";
        QTest::newRow("last row removed through removeRow") << "removeRow c" << "a";
        QTest::newRow("row above removed through removeRow") << "left click c, removeRow a" << "c";
        QTest::newRow("reload") << "clear and refill" << "";
        // A fixed row asked for by the owner is not made current, and no row is current
        // afterwards, not even the previous one.
        QTest::newRow("owner chooses the fixed row") << "setCurrentRow New" << "";
    }
    void highlightIsTheCurrentRow()
    {
        QFETCH(QString, action);
        QFETCH(QString, expected);
        List l({"a", "b", "c", "New..."});
        l.list.topLevelItem(3)->setData(0, CListWidget::FixedRowRole, 1);
        QVERIFY(QTest::qWaitForWindowActive(&l.list));
        l.list.setFocus();
        // Every action starts with row a current.
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.textAt(0));
        QCOMPARE(l.list.currentRowIndex().data().toString(), QString("a"));
        // A persistent index keeps pointing at the same row when rows are inserted or removed
        // above it. The lambda overwrites it with each reported current row.
        QPersistentModelIndex told = l.list.currentRowIndex();
        connect(&l.list, QOverload<const QModelIndex &, const QModelIndex &>::of(&CListWidget::currentRowChanged),
                [&told](const QModelIndex &c, const QModelIndex &) { told = c; });
        // Returns the first row whose text starts with the given text, so "New" finds "New...". It
        // returns -1 when none matches.
        auto row = [&l](const QString &text) {
            for (int i = 0; i < l.list.topLevelItemCount(); ++i)
                if (l.list.topLevelItem(i)->text(0).startsWith(text))
                    return i;
            return -1;
        };
        QWidget *vp = l.list.viewport();
        if (action == "left click b")
            QTest::mouseClick(vp, Qt::LeftButton, {}, l.textAt(1));
        else if (action == "right click c")
            QTest::mouseClick(vp, Qt::RightButton, {}, l.textAt(2));
        else if (action == "middle click b")
            QTest::mouseClick(vp, Qt::MiddleButton, {}, l.textAt(1));
        else if (action == "press b, release c") {
            QTest::mousePress(vp, Qt::LeftButton, {}, l.textAt(1));
            QTest::mouseRelease(vp, Qt::LeftButton, {}, l.textAt(2));
        } else if (action == "press b, move to c, release") {
            QTest::mousePress(vp, Qt::LeftButton, {}, l.textAt(1));
            // The hand-built move carries the held left button in its buttons state, which a drag
            // across rows needs.
            QMouseEvent move(QEvent::MouseMove, l.textAt(2), vp->mapToGlobal(l.textAt(2)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
            QTest::mouseRelease(vp, Qt::LeftButton, {}, l.textAt(2));
        } else if (action == "key down")
            QTest::keyClick(&l.list, Qt::Key_Down);
        else if (action == "key down x3")
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(&l.list, Qt::Key_Down);
        else if (action == "key end")
            QTest::keyClick(&l.list, Qt::Key_End);
        else if (action == "left click New")
            QTest::mouseClick(vp, Qt::LeftButton, {}, l.textAt(3));
        else if (action == "right click New")
            QTest::mouseClick(vp, Qt::RightButton, {}, l.textAt(3));
        else if (action == "press mark of c, release b") {
            QTest::mousePress(vp, Qt::LeftButton, {}, l.markAt(2));
            QTest::mouseRelease(vp, Qt::LeftButton, {}, l.textAt(1));
        } else if (action == "control click a")
            QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, l.textAt(0));
        else if (action == "insert above a")
            l.list.insertTopLevelItem(0, new QTreeWidgetItem(QStringList{"z"}));
        else if (action == "take a")
            delete l.list.takeTopLevelItem(row("a"));
        else if (action == "take b")
            delete l.list.takeTopLevelItem(row("b"));
        else if (action.startsWith("removeRow "))
            l.list.removeRow(l.list.model()->index(row(action.mid(10)), 0));
        else if (action == "left click c, removeRow a") {
            QTest::mouseClick(vp, Qt::LeftButton, {}, l.textAt(2));
            l.list.removeRow(l.list.model()->index(row("a"), 0));
        } else if (action == "clear and refill") {
            l.list.clear();
            for (const char *name : {"a", "b", "c"})
                l.list.addItem(QString::fromLatin1(name));
        } else if (action == "setCurrentRow New")
            l.list.setCurrentRow(row("New"));
        else
            QFAIL(qPrintable("unknown action " + action));

        const QModelIndex current = l.list.currentRowIndex();
        QCOMPARE(current.data().toString(), expected);
        // the owner was told of the row that is current
        QCOMPARE(told, QPersistentModelIndex(current));
        // exactly that row is highlighted, and the keys act on it
        QModelIndexList highlighted = l.list.selectionModel()->selectedRows(0);
        // With no current row, nothing may be highlighted.
        QCOMPARE(highlighted.size(), expected.isEmpty() ? 0 : 1);
        if (!expected.isEmpty()) {
            QCOMPARE(highlighted.first(), current);
            // The view's own current index must be on the same row, because the keys act on it.
            QCOMPARE(l.list.currentIndex().row(), current.row());
        } else {
            QVERIFY(!l.list.currentIndex().isValid());
        }
    }

    // Taking the keyboard focus chooses no row.
    void focusChoosesNoRow()
    {
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *list = new CListWidget(&window);
        list->addItem("a");
        list->addItem("b");
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(list);
        // The string form of SIGNAL picks the (int, int) overload.
        QSignalSpy told(list, SIGNAL(currentRowChanged(int,int)));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        // Tab moves the focus from the line edit into the list.
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(list->hasFocus());
        QVERIFY(!list->currentRowIndex().isValid());
        QVERIFY(list->selectionModel()->selectedRows().isEmpty());
        QCOMPARE(told.count(), 0);
        // the first arrow key chooses the first row
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRowIndex().row(), 0);
        // Only the arrow key produces a report. Taking the focus produced none.
        QCOMPARE(told.count(), 1);
    }

    void fixedRowIsActivatedButNeverCurrent()
    {
        List l({"a", "New..."});
        l.list.topLevelItem(1)->setData(0, CListWidget::FixedRowRole, 1);
        QVERIFY(QTest::qWaitForWindowExposed(&l.list));
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.textAt(1));
        // Clicking the fixed row only activates it. No current-row report comes before the
        // activation.
        QCOMPARE(l.log, QStringList{"activated:1"});
        QVERIFY(!l.list.currentRowIndex().isValid());
    }

    void closeMarkEmitsTheRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("first") << 0;
        QTest::newRow("middle") << 1;
        QTest::newRow("last") << 2;
    }
    void closeMarkEmitsTheRow()
    {
        QFETCH(int, row);
        List l({"a", "b", "c"});
        QVERIFY(QTest::qWaitForWindowExposed(&l.list));
        QSignalSpy closed(&l.list, &CListWidget::closed);
        // Clicking a mark logs only the closing: no activation and no change of current row.
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.markAt(row));
        QCOMPARE(l.log, QStringList{QString("closed:%1").arg(row)});
        QCOMPARE(closed.at(0).at(0).toModelIndex().row(), row);
        // the owner removes rows: the list keeps it
        QCOMPARE(l.list.topLevelItemCount(), 3);
        // The click on a mark made no row current.
        QVERIFY(!l.list.currentRowIndex().isValid());
    }

    void removeRowMovesCurrent()
    {
        List l({"a", "b", "c"});
        QVERIFY(QTest::qWaitForWindowExposed(&l.list));
        // Row 1 is b. The previous row is reported as -1 because no row was current before.
        l.list.setCurrentRow(1);
        QCOMPARE(l.log, QStringList{"current:1<--1"});
        l.log.clear();
        l.list.removeRow(l.list.currentRowIndex());
        // the next row moves up into the place and becomes current
        QCOMPARE(l.texts(), (QStringList{"a", "c"}));
        // The previous row is reported as -1 because the removed row no longer exists.
        QCOMPARE(l.log, QStringList{"current:1<--1"});
        QCOMPARE(l.list.currentRowIndex().data().toString(), QString("c"));
        l.log.clear();
        l.list.removeRow(l.list.currentRowIndex());
        // When the removed current row was the last row, the row above it, a at row 0, becomes
        // current.
        QCOMPARE(l.log, QStringList{"current:0<--1"});
        QCOMPARE(l.list.currentRowIndex().data().toString(), QString("a"));
        l.list.setCurrentItemText("renamed");
        QCOMPARE(l.texts(), QStringList{"renamed"});
        l.log.clear();
        QSignalSpy byIndex(&l.list, SIGNAL(currentRowChanged(QModelIndex,QModelIndex)));
        l.list.removeRow(l.list.currentRowIndex());
        // With the list empty, both the new and the previous rows are -1, and both index arguments
        // are invalid.
        QCOMPARE(l.log, QStringList{"current:-1<--1"});
        QVERIFY(!byIndex.at(0).at(0).toModelIndex().isValid());
        QVERIFY(!byIndex.at(0).at(1).toModelIndex().isValid());
        QVERIFY(!l.list.currentRowIndex().isValid());
        // With no current row, setCurrentItemText changes nothing.
        l.list.setCurrentItemText("nothing");
        QCOMPARE(l.list.topLevelItemCount(), 0);
        // a row number without an item: nothing
        l.log.clear();
        // Row 5 has no item, so no report is made.
        l.list.setCurrentRow(5);
        QVERIFY(l.log.isEmpty());
    }

    // A row made current by the owner is the row the keys act on and the view shows, not the
    // one the mouse last pressed.
    void currentRowTakesKeysAndView_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Return") << int(Qt::Key_Return) << "activated:50";
        QTest::newRow("Delete") << int(Qt::Key_Delete) << "closed:50";
    }
    void currentRowTakesKeysAndView()
    {
        QFETCH(int, key);
        QFETCH(QString, expected);
        QStringList names;
        // Sixty rows of 18 pixels need 1080 pixels, so row 50 starts out of view in the 300-pixel
        // list.
        for (int i = 0; i < 60; ++i)
            names << QString("row %1").arg(i);
        List l(names);
        QVERIFY(QTest::qWaitForWindowActive(&l.list));
        // The click makes the mouse last press row 0. setCurrentRow(50) must then beat it for the
        // keys.
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.textAt(0));
        l.list.setCurrentRow(50);
        QVERIFY(l.list.selectionModel()->isRowSelected(50, QModelIndex()));
        l.log.clear();
        QTest::keyClick(&l.list, Qt::Key(key));
        QCOMPARE(l.log, QStringList{expected});
        // The view has scrolled, so row 50's text centre is inside the viewport.
        QVERIFY(l.list.viewport()->rect().contains(l.textAt(50)));
    }

    // Asked for no row while one is current: none is current afterwards, and the report says
    // which one it was.
    void noCurrentRowForgetsTheOldOne()
    {
        List l({"a", "b"});
        l.list.setCurrentRow(1);
        l.log.clear();
        l.list.setCurrentRow(-1);
        // The report names row 1 as the previous row even though the new row is -1.
        QCOMPARE(l.log, QStringList{"current:-1<-1"});
        QVERIFY(!l.list.currentRowIndex().isValid());
        QVERIFY(l.list.selectionModel()->selectedRows().isEmpty());
        // With no current row, the rename touches no row.
        l.list.setCurrentItemText("renamed");
        QCOMPARE(l.texts(), (QStringList{"a", "b"}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("expected");
        // Return and Enter activate the current row, row 1. Delete and Backspace close it. Delete
        // with Shift, or Return with Control, does nothing.
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << QStringList{"activated:1"};
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << QStringList{"closed:1"};
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << QStringList{"closed:1"};
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << QStringList{};
        // the keypad's Enter and Delete are the same keys
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QStringList{"activated:1"};
        QTest::newRow("keypad Delete") << int(Qt::Key_Delete) << int(Qt::KeypadModifier) << QStringList{"closed:1"};
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << QStringList{};
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, expected);
        List l({"a", "b", "c"});
        QVERIFY(QTest::qWaitForWindowActive(&l.list));
        // The view's current index is set directly, and the log is cleared so that only the key's
        // own reports are compared.
        l.list.setCurrentIndex(l.list.model()->index(1, 0));
        l.log.clear();
        QTest::keyClick(&l.list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(l.log, expected);
    }
};

QTEST_MAIN(TestListWidget)
#include "tst_listwidget.moc"
