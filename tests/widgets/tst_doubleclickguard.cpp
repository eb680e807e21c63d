// A double-click on a close mark or on a Delete button removes one entry: the one under the first
// press, never the one that moves into its place for the second.
#include "clistwidget.h"
#include "ctabletree.h"
#include "doubleclickguard.h"
#include "doubleclick.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace {
const QStringList kNames{QStringLiteral("Front"), QStringLiteral("Door"), QStringLiteral("Cabin"),
                         QStringLiteral("Rear")};

// Rows of one of the three kinds of control that remove an entry, with the owner's handling:
// it removes the entry asked for, or (refusing) keeps it.
struct Host
{
    QWidget window;
    CTableTree *table = nullptr;
    CListWidget *list = nullptr;
    QPushButton *remove = nullptr;
    QStringList asked;

    Host(const QString &kind, bool refuse)
    {
        auto *layout = new QVBoxLayout(&window);
        if (kind == QLatin1String("table")) {
            table = new CTableTree(&window);
            table->setHeaders({QStringLiteral("No."), QStringLiteral("Device Name"), QStringLiteral("Channel"),
                               QStringLiteral("Dwell time"), QStringLiteral("Stream"), QStringLiteral("Delete")},
                              1);
            for (const QString &name : kNames)
                table->addItem({name, name}, name)->setData(0, CTableTree::ClosableRole, 1);
            QObject::connect(table, &CTableTree::closed, [this, refuse](QTreeWidgetItem *item) {
                asked << item->text(0);
                if (!refuse)
                    table->remove(item), delete item;
            });
            layout->addWidget(table);
        } else {
            list = new CListWidget(&window);
            for (const QString &name : kNames)
                list->addItem(name);
            layout->addWidget(list);
            if (kind == QLatin1String("list")) {
                QObject::connect(list, &CListWidget::closed, [this, refuse](const QModelIndex &index) {
                    asked << index.sibling(index.row(), 0).data().toString();
                    if (!refuse)
                        list->removeRow(index);
                });
            } else {
                // A Delete button under the list, for its highlighted row, with the list's rows
                // running under the button's place as they go.
                remove = new QPushButton(QStringLiteral("Delete"), &window);
                DoubleClickGuard::install(remove);
                layout->addWidget(remove);
                QObject::connect(remove, &QPushButton::clicked, [this, refuse] {
                    const QModelIndex row = list->currentRowIndex();
                    if (!row.isValid())
                        return;
                    asked << row.data().toString();
                    if (!refuse)
                        list->removeRow(row);
                });
                list->setCurrentRow(0);
            }
        }
        window.resize(1100, 300);
        window.show();
    }
    QStringList names() const
    {
        QStringList n;
        QTreeWidget *view = table ? static_cast<QTreeWidget *>(table) : list;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            n << view->topLevelItem(i)->text(0);
        return n;
    }
    // Where the person double-clicks to remove the second entry.
    QPair<QWidget *, QPoint> target() const
    {
        if (table)
            return {table->viewport(), table->visualRect(table->model()->index(1, CTableTree::CloseColumn)).center()};
        if (remove)
            return {remove, remove->rect().center()};
        return {list->viewport(), list->visualRect(list->model()->index(1, 1)).center()};
    }
};
} // namespace

class TestDoubleClickGuard : public QObject
{
    Q_OBJECT
private slots:
    void doubleClickRemovesOneEntry_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QStringList>("left");
        const QStringList second{QStringLiteral("Front"), QStringLiteral("Cabin"), QStringLiteral("Rear")};
        QTest::newRow("table close mark") << "table" << false << second;
        QTest::newRow("table close mark, refused") << "table" << true << kNames;
        QTest::newRow("list close mark") << "list" << false << second;
        QTest::newRow("list close mark, refused") << "list" << true << kNames;
        QTest::newRow("Delete button") << "button" << false << second;
        QTest::newRow("Delete button, refused") << "button" << true << kNames;
    }
    void doubleClickRemovesOneEntry()
    {
        QFETCH(QString, kind);
        QFETCH(bool, refuse);
        QFETCH(QStringList, left);
        Host host(kind, refuse);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        if (host.list && host.remove)
            host.list->setCurrentRow(1);
        const auto at = host.target();
        clienttest::doubleClickAt(at.first, at.second);
        QCOMPARE(host.asked, QStringList{QStringLiteral("Door")});
        QCOMPARE(host.names(), left);
        // A click afterwards acts again, on what now lies there.
        if (!refuse && !host.remove) {
            const auto again = host.target();
            QTest::mouseClick(again.first, Qt::LeftButton, {}, again.second);
            QCOMPARE(host.asked, (QStringList{QStringLiteral("Door"), QStringLiteral("Cabin")}));
        }
    }

    // A double-click away from the close marks is the list's own (a task's name, the row that
    // adds a new entry), also right after a close mark was clicked.
    void doubleClickElsewhereIsTheList()
    {
        Host host(QStringLiteral("list"), false);
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        QSignalSpy doubled(host.list, &QAbstractItemView::doubleClicked);
        QTest::mouseClick(host.list->viewport(), Qt::LeftButton, {},
                          host.list->visualRect(host.list->model()->index(3, 1)).center());
        QCOMPARE(host.asked, QStringList{QStringLiteral("Rear")});
        clienttest::doubleClickAt(host.list->viewport(), host.list->visualRect(host.list->model()->index(0, 0)).center());
        QCOMPARE(doubled.count(), 1);
        QCOMPARE(doubled.at(0).at(0).toModelIndex().row(), 0);
        QCOMPARE(host.asked.size(), 1);
    }
    // A control whose click puts something else under the cursor (the page it opens, the tab
    // that takes a closed one's place): the second press of the double-click acts on nothing
    // there, whether or not that control is guarded itself; a double-click of its own, begun
    // with a press, is taken as usual.
    void secondPressOnWhatTheClickPutThere_data()
    {
        QTest::addColumn<bool>("guardedBeneath");
        QTest::newRow("an unguarded control beneath") << false;
        QTest::newRow("a guarded control beneath") << true;
    }
    void secondPressOnWhatTheClickPutThere()
    {
        QFETCH(bool, guardedBeneath);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *pages = new QStackedWidget(&window);
        layout->addWidget(pages);
        auto *open = new QPushButton(QStringLiteral("Open the page"));
        auto *beneath = new QPushButton(QStringLiteral("Apply"));
        pages->addWidget(open);
        pages->addWidget(beneath);
        DoubleClickGuard::install(open);
        if (guardedBeneath)
            DoubleClickGuard::install(beneath);
        QObject::connect(open, &QPushButton::clicked, pages, [pages] { pages->setCurrentIndex(1); });
        QSignalSpy applied(beneath, &QPushButton::clicked);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        clienttest::doubleClickAt(open, open->rect().center());
        QCOMPARE(pages->currentIndex(), 1);
        QCOMPARE(applied.count(), 0);
        // A click afterwards, and a double-click of its own, act on what lies there now.
        QTest::mouseClick(beneath, Qt::LeftButton, {}, beneath->rect().center());
        QCOMPARE(applied.count(), 1);
        if (!guardedBeneath) {
            clienttest::doubleClickAt(beneath, beneath->rect().center());
            QCOMPARE(applied.count(), 3);
        }
    }
};

QTEST_MAIN(TestDoubleClickGuard)
#include "tst_doubleclickguard.moc"
