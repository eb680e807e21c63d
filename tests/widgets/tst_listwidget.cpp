// List with close marks: activation, closing and current-row reports.
#include "clistwidget.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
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
        QObject::connect(&list, QOverload<int, int>::of(&CListWidget::currentRowChanged),
                         [this](int c, int p) { log << QString("current:%1<-%2").arg(c).arg(p); });
        list.resize(200, 300);
        list.show();
    }
    QPoint textAt(int row) const
    {
        return list.visualRect(list.model()->index(row, 0)).center();
    }
    QPoint markAt(int row) const
    {
        return list.visualRect(list.model()->index(row, 1)).center();
    }
    QStringList texts() const
    {
        QStringList t;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            t << list.topLevelItem(i)->text(0);
        return t;
    }
};
} // namespace

class TestListWidget : public QObject
{
    Q_OBJECT
private slots:
    void rowsAndValues()
    {
        List l({"Cruise 1", "Cruise 2"});
        QCOMPARE(l.list.model()->index(1, 0).data(CListWidget::ValueRole).toInt(), 10);
        QCOMPARE(l.list.columnCount(), 2);
        QCOMPARE(l.list.itemDelegate()->sizeHint(QStyleOptionViewItem(), l.list.model()->index(0, 0)).height(), 18);
    }

    void pressActivatesBeforeClickMakesCurrent()
    {
        List l({"a", "b", "c"});
        QVERIFY(QTest::qWaitForWindowExposed(&l.list));
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.textAt(1));
        QCOMPARE(l.log, (QStringList{"activated:1", "current:1<--1"}));
        QVERIFY(l.list.selectionModel()->isRowSelected(1, QModelIndex()));
        l.log.clear();
        // clicking the current row again only activates
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.textAt(1));
        QCOMPARE(l.log, QStringList{"activated:1"});
        l.log.clear();
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.textAt(2));
        QCOMPARE(l.log, (QStringList{"activated:2", "current:2<-1"}));
        QCOMPARE(l.list.currentRowIndex().row(), 2);
    }

    void fixedRowIsActivatedButNeverCurrent()
    {
        List l({"a", "New..."});
        l.list.topLevelItem(1)->setData(0, CListWidget::FixedRowRole, 1);
        QVERIFY(QTest::qWaitForWindowExposed(&l.list));
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.textAt(1));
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
        QTest::mouseClick(l.list.viewport(), Qt::LeftButton, {}, l.markAt(row));
        QCOMPARE(l.log, QStringList{QString("closed:%1").arg(row)});
        QCOMPARE(closed.at(0).at(0).toModelIndex().row(), row);
        // the owner removes rows: the list keeps it
        QCOMPARE(l.list.topLevelItemCount(), 3);
        QVERIFY(!l.list.currentRowIndex().isValid());
    }

    void removeRowMovesCurrent()
    {
        List l({"a", "b", "c"});
        QVERIFY(QTest::qWaitForWindowExposed(&l.list));
        l.list.setCurrentRow(1);
        QCOMPARE(l.log, QStringList{"current:1<--1"});
        l.log.clear();
        l.list.removeRow(l.list.currentRowIndex());
        // the next row moves up into the place and becomes current
        QCOMPARE(l.texts(), (QStringList{"a", "c"}));
        QCOMPARE(l.log, QStringList{"current:1<--1"});
        QCOMPARE(l.list.currentRowIndex().data().toString(), QString("c"));
        l.log.clear();
        l.list.removeRow(l.list.currentRowIndex());
        QCOMPARE(l.log, QStringList{"current:0<--1"});
        QCOMPARE(l.list.currentRowIndex().data().toString(), QString("a"));
        l.list.setCurrentItemText("renamed");
        QCOMPARE(l.texts(), QStringList{"renamed"});
        l.log.clear();
        QSignalSpy byIndex(&l.list, SIGNAL(currentRowChanged(QModelIndex,QModelIndex)));
        l.list.removeRow(l.list.currentRowIndex());
        QCOMPARE(l.log, QStringList{"current:-1<--1"});
        QVERIFY(!byIndex.at(0).at(0).toModelIndex().isValid());
        QVERIFY(!byIndex.at(0).at(1).toModelIndex().isValid());
        QVERIFY(!l.list.currentRowIndex().isValid());
        l.list.setCurrentItemText("nothing");
        QCOMPARE(l.list.topLevelItemCount(), 0);
        // a row number without an item: nothing
        l.log.clear();
        l.list.setCurrentRow(5);
        QVERIFY(l.log.isEmpty());
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("Return") << int(Qt::Key_Return) << 0 << QStringList{"activated:1"};
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << QStringList{"closed:1"};
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << QStringList{"closed:1"};
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << QStringList{};
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QStringList{};
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, expected);
        List l({"a", "b", "c"});
        QVERIFY(QTest::qWaitForWindowActive(&l.list));
        l.list.setCurrentIndex(l.list.model()->index(1, 0));
        l.log.clear();
        QTest::keyClick(&l.list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(l.log, expected);
    }

    void pressedCloseCell()
    {
        List l({"a"});
        QVERIFY(QTest::qWaitForWindowExposed(&l.list));
        QTest::mousePress(l.list.viewport(), Qt::LeftButton, {}, l.markAt(0));
        QCOMPARE(l.list.listDelegate()->pressedIndex(), l.list.model()->index(0, 1));
        QTest::mouseRelease(l.list.viewport(), Qt::LeftButton, {}, l.markAt(0));
    }
};

QTEST_MAIN(TestListWidget)
#include "tst_listwidget.moc"
