// The tour editor's tree: only device rows shown with their channels get the menu, and its
// one entry sends the device's id.
#include "cinitlanguage.h"
#include "ctourdevicetree.h"

#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

namespace {

// kIdRole and kTypeRole are the data roles row() writes the id and the type under; the test
// expects the tree to read the same offsets, since it checks that the id "dev-gate" comes back out
// of addDevice.
const int kIdRole = Qt::UserRole + 2;
const int kTypeRole = Qt::UserRole + 4;

// Builds one item with a display name, a type and an id, appends it under parent, and returns it
// so child rows can be hung below it; the model takes ownership through appendRow.
QStandardItem *row(QStandardItem *parent, const QString &name, int type, const QString &id)
{
    auto *item = new QStandardItem(name);
    item->setData(type, kTypeRole);
    item->setData(id, kIdRole);
    parent->appendRow(item);
    return item;
}

// Answers the next context menu: chooses its first entry or closes it; records what it saw.
struct MenuAnswer
{
    bool choose = true;
    bool opened = false;
    QString text;
    QVariant data;

    // The zero-delay timer fires only once the event loop turns, which happens while the menu is
    // open and running its own loop. If no popup is active at that moment, it returns without
    // setting opened, and that is how the tests tell that no menu appeared.
    void arm()
    {
        QTimer::singleShot(0, [this] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            opened = true;
            // value(0) yields a null pointer for a menu with no actions, so text and data stay
            // empty instead of being read through null.
            QAction *a = menu->actions().value(0);
            text = a ? a->text() : QString();
            data = a ? a->data() : QVariant();
            // The chosen action is triggered before close, so its signal arrives while the menu is
            // still up; with choose false only close runs, which is the cancel path.
            if (choose && a)
                a->trigger();
            menu->close();
        });
    }
};

} // namespace

class TestTourTree : public QObject
{
    Q_OBJECT

    QStandardItemModel m_model;
    // Created in initTestCase and deleted in cleanupTestCase; m_model is a member, so it outlives
    // the view that shows it.
    CTourDeviceTree *m_tree = nullptr;

    // Searches the view's own model() rather than m_model, so the index is valid for visualRect
    // and onRightClicked. It matches the display name exactly and recursively from the first
    // top-level row, returning an invalid index when nothing matches.
    QModelIndex find(const QString &name)
    {
        const auto hits = m_tree->model()->match(m_tree->model()->index(0, 0), Qt::DisplayRole,
                                                 name, 1, Qt::MatchRecursive | Qt::MatchExactly);
        return hits.value(0);
    }

private slots:
    // Tree: HQ (type 0) holds Gate (type 1, with a channel of type 4 and an alarm input of type 6)
    // and Roof cam (type 3, one channel). expandAll, show and the wait for exposure give Gate a
    // real on-screen rect to click.
    void initTestCase()
    {
        QStandardItem *root = m_model.invisibleRootItem();
        QStandardItem *hq = row(root, "HQ", 0, "d1");
        QStandardItem *gate = row(hq, "Gate", 1, "dev-gate");
        row(gate, "Ch1", 4, "dev-gate:1");
        row(gate, "Alarm In 1", 6, "dev-gate:a1");
        QStandardItem *roof = row(hq, "Roof cam", 3, "dev-roof");
        row(roof, "North", 4, "dev-roof:1");
        m_tree = new CTourDeviceTree;
        m_tree->setModel(&m_model);
        m_tree->expandAll();
        m_tree->resize(300, 300);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree));
    }
    void cleanupTestCase() { delete m_tree; }

    void deviceRowOffersAddDevice()
    {
        QSignalSpy spy(m_tree, &CMyFilterTreeView::addDevice);
        MenuAnswer answer;
        answer.arm();
        // a real right click: the base reports the row through rightClicked
        const QModelIndex gate = find("Gate");
        QVERIFY(gate.isValid());
        // A real right click at the centre of Gate's row, which only has a non-empty rect because
        // the tree is expanded and exposed.
        QTest::mouseClick(m_tree->viewport(), Qt::RightButton, {},
                          m_tree->visualRect(gate).center());
        QVERIFY(answer.opened);
        QCOMPARE(answer.text, CInitLanguage::instance()->translate("Tour.AddDevice"));
        // The entry carries data 13; an action with data 12 is ignored in otherActionsAreIgnored.
        QCOMPARE(answer.data.toInt(), 13);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("dev-gate"));
        QCOMPARE(m_tree->lastDeviceId(), QString("dev-gate"));
    }

    // The department, the type 3 device, the channel and the alarm input must each get no menu.
    void otherRowsGetNoMenu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("department") << "HQ";
        QTest::newRow("single-channel device") << "Roof cam";
        QTest::newRow("channel") << "Ch1";
        QTest::newRow("alarm input") << "Alarm In 1";
    }
    void otherRowsGetNoMenu()
    {
        QFETCH(QString, name);
        MenuAnswer first;
        first.choose = false;
        first.arm();
        // Opening and cancelling Gate's menu first makes lastDeviceId "dev-gate" whatever row ran
        // before, so the final check shows that the row under test leaves it untouched.
        m_tree->onRightClicked(find("Gate"));
        QVERIFY(first.opened);
        QSignalSpy spy(m_tree, &CMyFilterTreeView::addDevice);
        MenuAnswer answer;
        answer.arm();
        m_tree->onRightClicked(find(name));
        // Lets the armed timer fire; with no popup open it finds none and leaves opened false.
        QCoreApplication::processEvents();
        QVERIFY(!answer.opened);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m_tree->lastDeviceId(), QString("dev-gate"));
    }

    void closingTheMenuSendsNothing()
    {
        QSignalSpy spy(m_tree, &CMyFilterTreeView::addDevice);
        MenuAnswer answer;
        answer.choose = false;
        answer.arm();
        m_tree->onRightClicked(find("Gate"));
        QVERIFY(answer.opened);
        QCOMPARE(spy.count(), 0);
    }

    void otherActionsAreIgnored()
    {
        QSignalSpy spy(m_tree, &CMyFilterTreeView::addDevice);
        QAction other;
        other.setData(12);
        // An action with other data and a null action must both be ignored without emitting.
        m_tree->onMenuTriggered(&other);
        m_tree->onMenuTriggered(nullptr);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(TestTourTree)
#include "tst_tourtree.moc"
