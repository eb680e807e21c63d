// The window tour dialog against the demo server and the demo decoder: the window tree, steps
// read from the decoder's tour list, channels added and removed through the task worker and
// written to the decoder's relation file, the refusals, the stream address and the worker's
// failure messages.
#include "bramlin.h"
#include "cclient.h"
#include "clock.h"
#include "cdevicemanager.h"
#include "cinitlanguage.h"
#include "cmatrixsdkconnect.h"
#include "cmatrixtourconfigpanel.h"
#include "cmyfiltertreeview.h"
#include "cnode.h"
#include "cnvddevice.h"
#include "cnvddevicehandle.h"
#include "corsett_control.h"
#include "ctabletree.h"
#include "decodercall.h"
#include "fancymessagebox.h"
#include "florganization.h"
#include "helper_loggedclient.h"
#include "helper_wallfixture.h"
#include "helper_walltests.h"
#include "modalseam.h"
#include "queuedspy.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>
#include <QScrollBar>
#include <QHeaderView>
#include <QHelpEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>

#include "shippedskin.h"
#include "textfit.h"

#include <chrono>
#include <QElapsedTimer>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The task worker's idle look at its queue, held while the gate is shut: what the dialog queues
// meanwhile has certainly not run. Open, the worker looks at once.
class WorkerGate : public platform::Clock
{
public:
    qint64 tickMs() const override { return m_timer.elapsed(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    void sleepMs(qint64) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_idleLooks;
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_open; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // How often the worker found its queue empty: once it has, a closed gate holds every
    // task queued afterwards (a thread slow to start would otherwise take the first at once).
    int idleLooks()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_idleLooks;
    }
    void setOpen(bool open)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = open;
        }
        m_changed.notify_all();
    }

private:
    QElapsedTimer m_timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_idleLooks = 0;
};

const QString kTourDecoder = QStringLiteral("X9001");

// Decoder inputs for Bus 101 (D1001) and the single-channel yard camera (D1004) only.
const char *const kTourInputs =
    "@600/[{\"id\":1,\"num\":1,\"name\":\"Camera 1\",\"typeName\":\"\",\"group\":\"0\",\"location\":\"10.0.0.1\","
    "\"gn\":1,\"port\":\"554\",\"stream\":0,\"userName\":\"\",\"password\":\"\",\"remark\":\"D1001;x\",\"time\":0,"
    "\"fond\":\"\",\"fondColor\":\"\",\"fondSize\":\"\",\"show\":0,\"grName\":null,\"ad\":0},"
    "{\"id\":2,\"num\":2,\"name\":\"Camera 2\",\"typeName\":\"\",\"group\":\"0\",\"location\":\"10.0.0.2\","
    "\"gn\":1,\"port\":\"554\",\"stream\":0,\"userName\":\"\",\"password\":\"\",\"remark\":\"D1004;x\",\"time\":0,"
    "\"fond\":\"\",\"fondColor\":\"\",\"fondSize\":\"\",\"show\":0,\"grName\":null,\"ad\":0}]";
const char *const kTourDecoderIp = clienttest::kDemoDecoderIp;

struct Step
{
    int window, input, channel, stay;
    bool operator==(const Step &o) const
    {
        return window == o.window && input == o.input && channel == o.channel && stay == o.stay;
    }
};

char *toString(const Step &s)
{
    return QTest::toString(QStringLiteral("window %1 input %2 channel %3 stay %4")
                               .arg(s.window).arg(s.input).arg(s.channel).arg(s.stay));
}

// The tour steps of window 1 (every window for 0) in the decoder's relation file, read on a
// connection of our own.
QList<Step> decoderSteps(int window = 1)
{
    QList<Step> out;
    uint32_t info[6];
    HdSocket s = 0;
    if (NetworkHdLogin("admin", "", info, kTourDecoderIp, &s) != 0)
        return out;
    int32_t err = 0;
    HdWinListNode *list = NetworkHdGetRelationConfigFile(&err, s);
    for (const HdWinListNode *w = err == 0 ? list : nullptr; w; w = w->next)
        for (const HdInputTurningNode *n = window == 0 || int(w->outputId) == window ? w->turningList : nullptr; n; n = n->next)
            out.append({w->outputId, n->inputId, n->gn, n->longTime});
    NetworkHdFreeWinList(list);
    NetworkHdLogout(s);
    return out;
}

QModelIndex windowItem(CMatrixTourConfigPanel &d, int screenRow, int child)
{
    return d.windowModel()->index(child, 0, d.windowModel()->index(screenRow, 0));
}

QModelIndex firstOfKind(QAbstractItemModel *m, const QModelIndex &parent, int kind)
{
    for (int r = 0; r < m->rowCount(parent); ++r) {
        const QModelIndex i = m->index(r, 0, parent);
        if (i.data(NodeKindRole).toInt() == kind)
            return i;
        const QModelIndex below = firstOfKind(m, i, kind);
        if (below.isValid())
            return below;
    }
    return QModelIndex();
}

// The device tree's row of the node with that id and kind (any id when empty).
QModelIndex node(CMatrixTourConfigPanel &d, const QString &id, int kind)
{
    QAbstractItemModel *m = d.deviceTree()->model();
    if (id.isEmpty()) {
        // Alarm inputs are not shown in the tree: the organisation model has them.
        const QModelIndex shown = firstOfKind(m, QModelIndex(), kind);
        return shown.isValid() ? shown : firstOfKind(CClient::instance()->configTreeModel(), QModelIndex(), kind);
    }
    for (const QModelIndex &i : m->match(m->index(0, 0), NodeIdRole, id, -1, Qt::MatchExactly | Qt::MatchRecursive))
        if (i.data(NodeKindRole).toInt() == kind)
            return i;
    return QModelIndex();
}

QList<QVariant> rowValues(const QTreeWidgetItem *row)
{
    return {row->data(0, CMatrixTourConfigPanel::SourceDeviceRole), row->data(0, CMatrixTourConfigPanel::DecoderChannelRole),
            row->data(0, CTableTree::ClosableRole), row->data(0, CMatrixTourConfigPanel::StayTimeRole),
            row->data(0, CMatrixTourConfigPanel::StreamTypeRole), row->data(0, CMatrixTourConfigPanel::SpareRole),
            row->data(0, CMatrixTourConfigPanel::InputIdRole)};
}

QStringList columnTexts(const QTreeWidgetItem *row)
{
    QStringList out;
    for (int c = 0; c < 5; ++c)
        out << row->text(c);
    return out;
}

QString fancyText()
{
    return FancyMessageBox::instance()->text();
}

} // namespace

class TestMatrixTour : public QObject {
    Q_OBJECT

    LoggedClientFixture m_client;

    CMatrixSdkConnect *registry() { return CMatrixSdkConnect::instance(); }

    // A dialog on the demo decoder with window wnd of the first screen chosen.
    void openOn(CMatrixTourConfigPanel &d, int child = 0)
    {
        d.setDeviceId(kTourDecoder);
        d.loadWindows();
        d.onWindowClick(windowItem(d, 1, child));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_client.setUp());
        // The messages in their words: a code in a message is checked where it stands.
        QVERIFY(useShippedEnglish(m_client.dir()));
        QVERIFY(registry()->AddDevice(kTourDecoder, "Wall", kTourDecoderIp, "admin", "", 2, 2, 0, 0));
        QCOMPARE(static_cast<CNvdDevice *>(registry()->GetDevice(kTourDecoder))->Login(), 0);
    }

    void init()
    {
        ModalSeam::clearRequests();
        FancyMessageBox::instance()->setText(QString());
    }

    void cleanup() { CNvdDeviceHandle::release(); }

    void cleanupTestCase()
    {
        CMatrixSdkConnect::release();
        m_client.tearDown();
    }

    // Screens sit at the row of their id; windows below them carry their id and kind.
    void windowTree()
    {
        CMatrixTourConfigPanel d;
        QVERIFY(!d.tourTable()->isEnabled());
        QVERIFY(!d.deviceTree()->isEnabled());
        d.setDeviceId(kTourDecoder);
        d.loadWindows();
        QStandardItemModel *m = d.windowModel();
        QCOMPARE(m->rowCount(), 5);
        QVERIFY(!m->item(0));
        for (int s = 1; s <= 4; ++s) {
            QStandardItem *screen = m->item(s);
            QCOMPARE(screen->text(), tr_("Screen") + QStringLiteral("_%1").arg(s));
            QCOMPARE(screen->data(CMatrixTourConfigPanel::ItemKindRole).toInt(), 9);
            QCOMPARE(screen->rowCount(), 1);
            QCOMPARE(screen->child(0)->text(), tr_("Window") + QStringLiteral("_%1").arg(s));
            QCOMPARE(screen->child(0)->data(CMatrixTourConfigPanel::WindowIdRole).toInt(), s);
            QCOMPARE(screen->child(0)->data(CMatrixTourConfigPanel::ItemKindRole).toInt(), 8);
        }

        // A window enables the table and the tree, a screen disables them again.
        d.onWindowClick(windowItem(d, 3, 0));
        QVERIFY(d.tourTable()->isEnabled() && d.deviceTree()->isEnabled());
        d.onWindowClick(m->index(1, 0));
        QVERIFY(!d.tourTable()->isEnabled() && !d.deviceTree()->isEnabled());

        // A decoder that does not answer leaves the tree as it was, and says so; a web matrix,
        // which has no windows, says nothing.
        QCOMPARE(fancyText(), QString());
        QVERIFY(registry()->AddDevice(QStringLiteral("web"), "Web", "127.0.0.1", "admin", "", 1, 1, 1, 8088));
        d.setDeviceId(QStringLiteral("web"));
        d.loadWindows();
        QCOMPARE(fancyText(), QString());
        registry()->RemoveDevice(QStringLiteral("web"));
        d.setDeviceId(QStringLiteral("not registered"));
        d.loadWindows();
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(m->item(4)->rowCount(), 1);
        QCOMPARE(fancyText(), QStringLiteral("Could not read the wall's layout, please check that the device is online"));

        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        for (QToolButton *b : d.findChildren<QToolButton *>())
            if (b->text() == tr_("Cancel"))
                b->click();
        QVERIFY(!d.isVisible());
    }

    // The window the steps go to is the one the tree highlights, whatever moved the highlight.
    void stepGoesToTheHighlightedWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("arrow keys") << "keys";
        QTest::newRow("right click") << "right click";
        QTest::newRow("pressed, released on another window") << "press, release elsewhere";
    }
    void stepGoesToTheHighlightedWindow()
    {
        QFETCH(QString, how);
        QSignalSpy saved(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        for (int w : {1, 2})
            registry()->RemoveTour(kTourDecoder, w);
        registry()->SaveTourConfig(kTourDecoder);
        saved.clear();
        QVERIFY(decoderSteps(0).isEmpty());
        CMatrixTourConfigPanel d;
        d.setDeviceId(kTourDecoder);
        d.loadWindows();
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTreeView *tree = d.windowTree();
        tree->expandAll();
        auto at = [tree, &d](int screen) { return tree->visualRect(windowItem(d, screen, 0)).center(); };
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at(1));
        QVERIFY(d.tourTable()->isEnabled());
        if (how == "keys") {
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Down); // Screen_2
            QVERIFY(!d.tourTable()->isEnabled());
            QTest::keyClick(tree, Qt::Key_Down); // Window_2
        } else if (how == "right click") {
            QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at(2));
        } else {
            QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at(2));
            QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at(1));
        }
        QCOMPARE(tree->selectionModel()->selectedRows(), QModelIndexList{windowItem(d, 2, 0)});
        QVERIFY(d.tourTable()->isEnabled());
        d.stayTimeEdit()->setText("25");
        emit d.deviceTree()->doubleClicked(node(d, "D1001C02", KindChannel));
        QCOMPARE(d.tourTable()->itemCount(), 1);
        QTRY_COMPARE(saved.count(), 1);
        QCOMPARE(decoderSteps(0), QList<Step>({{2, 1, 2, 25}}));
        registry()->RemoveTour(kTourDecoder, 2);
        registry()->SaveTourConfig(kTourDecoder);
    }

    // The whole road on the demo decoder: channels double-clicked into window 1 become steps of
    // its relation file through the worker, a step already touring is refused, a removed row
    // leaves the file, and rows read back from the decoder remove by their input id.
    void stepsReachTheDecoder()
    {
        QSignalSpy saved(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        auto tourSaves = [&saved] {
            int n = 0;
            for (const QList<QVariant> &s : saved)
                n += s.at(0).toString() == kTourDecoder && s.at(1).toInt() == 3;
            return n;
        };
        // Window 1 starts without a tour.
        registry()->RemoveTour(kTourDecoder, 1);
        registry()->SaveTourConfig(kTourDecoder);
        saved.clear();
        QVERIFY(decoderSteps().isEmpty());
        CMatrixTourConfigPanel d;
        openOn(d);
        QCOMPARE(d.tourTable()->itemCount(), 0);

        auto add = [&d](const QString &channel, const QString &stay) {
            d.stayTimeEdit()->setText(stay);
            emit d.deviceTree()->doubleClicked(node(d, channel, KindChannel));
        };
        add("D1001C02", "25");
        // The row is there before the worker has run.
        QCOMPARE(d.tourTable()->itemCount(), 1);
        const QTreeWidgetItem *first = d.tourTable()->topLevelItem(0);
        QCOMPARE(columnTexts(first), QStringList({"1", "Bus 101", "Door", "25", tr_("Auto")}));
        QCOMPARE(rowValues(first), QList<QVariant>({"D1001", 2, 1, 25, 0, 0, -1}));
        QTRY_COMPARE(tourSaves(), 1);
        QCOMPARE(decoderSteps(), QList<Step>({{1, 1, 2, 25}}));

        // Touring already: refused with the window's number, whatever the answer.
        add("D1001C02", "25");
        QCOMPARE(d.tourTable()->itemCount(), 1);
        QCOMPARE(ModalSeam::requests().size(), 1);
        const ModalRequest box = ModalSeam::requests().first();
        QCOMPARE(box.title, tr_("System.Prompt"));
        QCOMPARE(box.text, tr_("This channel used in %1 windows").arg(1));
        QCOMPARE(box.buttons, QMessageBox::Ok);
        QCOMPARE(CNvdDeviceHandle::instance()->pendingTasks(), 0);

        add("D1002C01", "30");
        add("D3003C04", "20");
        QTRY_COMPARE(tourSaves(), 3);
        QCOMPARE(decoderSteps(), QList<Step>({{1, 1, 2, 25}, {1, 2, 1, 30}, {1, 3, 4, 20}}));

        // The close column of the second row: gone at once, the rest renumbered, and gone from
        // the decoder once the worker has run.
        d.tourTable()->handleClicked(d.tourTable()->model()->index(1, CTableTree::CloseColumn));
        QCOMPARE(d.tourTable()->itemCount(), 2);
        QCOMPARE(d.tourTable()->topLevelItem(0)->text(0), "1");
        QCOMPARE(d.tourTable()->topLevelItem(1)->text(0), "2");
        QCOMPARE(d.tourTable()->topLevelItem(1)->text(1), "Service van 303");
        QTRY_COMPARE(tourSaves(), 4);
        QCOMPARE(decoderSteps(), QList<Step>({{1, 1, 2, 25}, {1, 3, 4, 20}}));

        // Another window and back: the rows come from the decoder's tour list.
        d.onWindowClick(windowItem(d, 2, 0));
        QCOMPARE(d.tourTable()->itemCount(), 0);
        d.onWindowClick(windowItem(d, 1, 0));
        QCOMPARE(d.tourTable()->itemCount(), 2);
        QCOMPARE(columnTexts(d.tourTable()->topLevelItem(0)), QStringList({"1", "Bus 101", "Door", "25", tr_("Auto")}));
        QCOMPARE(rowValues(d.tourTable()->topLevelItem(0)), QList<QVariant>({"D1001", 0, 1, 25, 0, 0, 1}));
        QCOMPARE(columnTexts(d.tourTable()->topLevelItem(1)),
                 QStringList({"2", "Service van 303", "Rear", "20", tr_("Auto")}));
        QCOMPARE(rowValues(d.tourTable()->topLevelItem(1)), QList<QVariant>({"D3003", 0, 1, 20, 0, 0, 3}));
        // The close column, where a row's mark is drawn at its start, lies within the table.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect close = d.tourTable()->visualRect(d.tourTable()->model()->index(0, CTableTree::CloseColumn));
        QVERIFY2(d.tourTable()->viewport()->rect().contains(QRect(close.topLeft(), QSize(close.height(), close.height()))),
                 qPrintable(QStringLiteral("%1 in %2").arg(close.x()).arg(d.tourTable()->viewport()->width())));
        d.hide();

        // A row read back carries decoder channel 0: the tour list, not the table, refuses it.
        ModalSeam::clearRequests();
        add("D3003C04", "20");
        QCOMPARE(d.tourTable()->itemCount(), 2);
        QCOMPARE(ModalSeam::requests().value(0).text, tr_("This channel used in %1 windows").arg(1));

        d.tourTable()->handleClicked(d.tourTable()->model()->index(0, CTableTree::CloseColumn));
        d.tourTable()->handleClicked(d.tourTable()->model()->index(0, CTableTree::CloseColumn));
        QCOMPARE(d.tourTable()->itemCount(), 0);
        QTRY_COMPARE(tourSaves(), 6);
        QVERIFY(decoderSteps().isEmpty());
        QCOMPARE(fancyText(), QString());
    }

    // Two steps on one input (two channels of one device): the close column removes the step of
    // its own row from the decoder, for rows added here and rows read back alike.
    void removalHitsTheNamedStep_data()
    {
        QTest::addColumn<bool>("readBack");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("keptName");
        QTest::addColumn<int>("keptChannel");
        QTest::addColumn<int>("keptStay");
        QTest::newRow("added here, second") << false << 1 << "Front" << 1 << 25;
        QTest::newRow("added here, first") << false << 0 << "Door" << 2 << 30;
        QTest::newRow("read back, second") << true << 1 << "Front" << 1 << 25;
        QTest::newRow("read back, first") << true << 0 << "Door" << 2 << 30;
    }

    void removalHitsTheNamedStep()
    {
        QFETCH(bool, readBack);
        QFETCH(int, row);
        QFETCH(QString, keptName);
        QFETCH(int, keptChannel);
        QFETCH(int, keptStay);
        QSignalSpy saved(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        auto tourSaves = [&saved] {
            int n = 0;
            for (const QList<QVariant> &s : saved)
                n += s.at(0).toString() == kTourDecoder && s.at(1).toInt() == 3;
            return n;
        };
        auto clearTour = [this] {
            registry()->RemoveTour(kTourDecoder, 1);
            registry()->SaveTourConfig(kTourDecoder);
        };
        clearTour();
        const auto leaveEmpty = qScopeGuard(clearTour);
        saved.clear();
        CMatrixTourConfigPanel d;
        openOn(d);
        auto add = [&d](const QString &channel, const QString &stay) {
            d.stayTimeEdit()->setText(stay);
            emit d.deviceTree()->doubleClicked(node(d, channel, KindChannel));
        };
        add("D1001C01", "25");
        add("D1001C02", "30");
        QTRY_COMPARE_WITH_TIMEOUT(tourSaves(), 2, 15000);
        QCOMPARE(decoderSteps(), QList<Step>({{1, 1, 1, 25}, {1, 1, 2, 30}}));
        if (readBack) {
            d.onWindowClick(windowItem(d, 2, 0));
            d.onWindowClick(windowItem(d, 1, 0));
        }
        QCOMPARE(d.tourTable()->itemCount(), 2);

        d.tourTable()->handleClicked(d.tourTable()->model()->index(row, CTableTree::CloseColumn));
        QTRY_COMPARE_WITH_TIMEOUT(tourSaves(), 3, 15000);
        QCOMPARE(decoderSteps(), QList<Step>({{1, 1, keptChannel, keptStay}}));
        QCOMPARE(d.tourTable()->itemCount(), 1);
        QCOMPARE(d.tourTable()->topLevelItem(0)->text(2), keptName);
        // Read again from the decoder, the table shows the same step.
        d.onWindowClick(windowItem(d, 2, 0));
        d.onWindowClick(windowItem(d, 1, 0));
        QCOMPARE(d.tourTable()->itemCount(), 1);
        QCOMPARE(d.tourTable()->topLevelItem(0)->text(2), keptName);
        QCOMPARE(fancyText(), QString());
    }

    // Under the shipped skin, at the size the dialog opens with: each row's close mark shows
    // inside the dialog, and a click where it shows removes the row and leaves the table where
    // it was, "No." in sight.
    void closeClickKeepsTheFirstColumns()
    {
        QVERIFY(clienttest::applyShippedSkin());
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        QSignalSpy saved(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        auto tourSaves = [&saved] {
            int n = 0;
            for (const QList<QVariant> &s : saved)
                n += s.at(0).toString() == kTourDecoder && s.at(1).toInt() == 3;
            return n;
        };
        auto clearTour = [this] {
            registry()->RemoveTour(kTourDecoder, 1);
            registry()->SaveTourConfig(kTourDecoder);
        };
        clearTour();
        const auto leaveEmpty = qScopeGuard(clearTour);
        saved.clear();
        CMatrixTourConfigPanel d;
        openOn(d);
        for (const char *channel : {"D1001C01", "D1001C02"}) {
            d.stayTimeEdit()->setText("25");
            emit d.deviceTree()->doubleClicked(node(d, channel, KindChannel));
        }
        QTRY_COMPARE_WITH_TIMEOUT(tourSaves(), 2, 15000);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        CTableTree *table = d.tourTable();
        // The columns lie within the table: there is nothing to scroll sideways.
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(table->horizontalScrollBar()->value(), 0);
        // The close cell, its mark drawn at its start, lies whole where the table shows.
        for (int row = 0; row < 2; ++row) {
            const QRect cell = table->visualRect(table->model()->index(row, CTableTree::CloseColumn));
            for (const QPoint &at : {cell.topLeft(), cell.topLeft() + QPoint(2 + cell.height(), cell.height() / 2), cell.bottomRight()}) {
                const QPoint p = table->viewport()->mapTo(&d, at);
                QWidget *under = d.rect().contains(p) ? d.childAt(p) : nullptr;
                QVERIFY2(under == table->viewport(),
                         qPrintable(QStringLiteral("row %1's close cell at %2,%3 of a dialog %4 wide, under %5")
                                        .arg(QString::number(row), QString::number(p.x()), QString::number(p.y()),
                                             QString::number(d.width()), under ? under->metaObject()->className() : "nothing")));
            }
        }
        const QRect close = table->visualRect(table->model()->index(1, CTableTree::CloseColumn));
        const QPoint mark = table->viewport()->mapTo(&d, close.topLeft() + QPoint(2 + close.height() / 2, close.height() / 2));
        QWidget *under = d.childAt(mark);
        QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&d, mark));
        QCOMPARE(table->itemCount(), 1);
        QCOMPARE(table->horizontalScrollBar()->value(), 0);
        QCOMPARE(table->header()->sectionViewportPosition(0), 0);
        QTRY_COMPARE_WITH_TIMEOUT(tourSaves(), 3, 15000);
    }

    // What a double-click adds, with the worker held so that the decoder is left alone: only
    // channels of kind 4 with a stay time of 20 or more, with the decoder's channel number.
    void doubleClickAdds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stay");
        QTest::addColumn<int>("decoderChannel"); // -1: nothing added
        QTest::addColumn<QString>("message");
        const QString tooShort = "stay time must be more than 20 seconds";
        QTest::newRow("channel, 20 s") << "D1001C03" << 4 << "20" << 3 << "";
        QTest::newRow("channel, 300 s") << "D1001C01" << 4 << "300" << 1 << "";
        QTest::newRow("channel, 19 s") << "D1001C03" << 4 << "19" << -1 << tooShort;
        QTest::newRow("channel, no stay time") << "D1001C03" << 4 << "" << -1 << tooShort;
        QTest::newRow("device") << "D1001" << 1 << "20" << -1 << "";
        QTest::newRow("single-channel device") << "D1004" << 1 << "20" << -1 << "";
        QTest::newRow("department") << "" << 0 << "20" << -1 << "";
        QTest::newRow("alarm input") << "" << 6 << "20" << -1 << "";
        QTest::newRow("no row") << "none" << 4 << "20" << -1 << "";
    }

    void doubleClickAdds()
    {
        QFETCH(QString, id);
        QFETCH(int, kind);
        QFETCH(QString, stay);
        QFETCH(int, decoderChannel);
        QFETCH(QString, message);
        CMatrixTourConfigPanel d;
        CNvdDeviceHandle::instance()->stop();
        openOn(d, 0);
        const QModelIndex index = id == "none" ? QModelIndex() : node(d, id, kind);
        QVERIFY(index.isValid() || id == "none");
        d.stayTimeEdit()->setText(stay);
        emit d.deviceTree()->doubleClicked(index);
        QCOMPARE(fancyText(), message.isEmpty() ? QString() : tr_(qPrintable(message)));
        if (decoderChannel < 0) {
            QCOMPARE(d.tourTable()->itemCount(), 0);
            QCOMPARE(CNvdDeviceHandle::instance()->pendingTasks(), 0);
            return;
        }
        QCOMPARE(d.tourTable()->itemCount(), 1);
        const QTreeWidgetItem *row = d.tourTable()->topLevelItem(0);
        QCOMPARE(row->data(0, CMatrixTourConfigPanel::DecoderChannelRole).toInt(), decoderChannel);
        QCOMPARE(row->data(0, CMatrixTourConfigPanel::StayTimeRole).toInt(), stay.toInt());
        QCOMPARE(row->text(2), CClient::instance()->getChannelName(id));
        QCOMPARE(CNvdDeviceHandle::instance()->pendingTasks(), 1);

        // The same channel again, still queued: the table refuses it.
        emit d.deviceTree()->doubleClicked(index);
        QCOMPARE(d.tourTable()->itemCount(), 1);
        QCOMPARE(CNvdDeviceHandle::instance()->pendingTasks(), 1);
        QCOMPARE(ModalSeam::requests().value(0).text, tr_("This channel already used"));
    }

    // A channel becomes a step only when its device has an input on the decoder; otherwise it is
    // refused aloud and nothing goes to the worker (the decoder would be told "input -1").
    void channelNeedsADecoderInput_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("decoderChannel"); // -1: refused
        QTest::newRow("device with an input") << "D1001C03" << 3;
        QTest::newRow("single-channel device with an input") << "D1004C01" << 0;
        QTest::newRow("device without an input") << "D1002C01" << -1;
        QTest::newRow("another device without an input") << "D3003C04" << -1;
    }

    void channelNeedsADecoderInput()
    {
        QFETCH(QString, id);
        QFETCH(int, decoderChannel);
        const QString decoder = QStringLiteral("T3");
        WallFixture wall;
        QVERIFY(wall.setUp(ownAddress(113).constData(), decoder, 1, 1, WallFixture::evenScreens(1, 1, {2})));
        wall.decoder()->setFile(3, std::string(kTourInputs));
        static_cast<CNvdDevice *>(registry()->GetDevice(decoder))->GetInputList();
        {
            CMatrixTourConfigPanel d;
            CNvdDeviceHandle::instance()->stop();
            d.setDeviceId(decoder);
            d.loadWindows();
            d.onWindowClick(windowItem(d, 1, 0));
            emit d.deviceTree()->doubleClicked(node(d, id, KindChannel));
            if (decoderChannel < 0) {
                QCOMPARE(d.tourTable()->itemCount(), 0);
                QCOMPARE(CNvdDeviceHandle::instance()->pendingTasks(), 0);
                QCOMPARE(ModalSeam::requests().size(), 1);
                const ModalRequest box = ModalSeam::requests().first();
                QCOMPARE(box.title, tr_("System.Prompt"));
                QCOMPARE(box.text, tr_("Device:") + CClient::instance()->getChannelDeviceName(id) + tr_("Channel:")
                                       + CClient::instance()->getChannelName(id) + " "
                                       + tr_("The decoder has no input for this channel"));
            } else {
                QCOMPARE(d.tourTable()->itemCount(), 1);
                QCOMPARE(d.tourTable()->topLevelItem(0)->data(0, CMatrixTourConfigPanel::DecoderChannelRole).toInt(),
                         decoderChannel);
                QCOMPARE(CNvdDeviceHandle::instance()->pendingTasks(), 1);
                QVERIFY(ModalSeam::requests().isEmpty());
            }
        }
        CNvdDeviceHandle::release();
        wall.tearDown();
        registry()->RemoveDevice(decoder);
    }

    // The stay-time field takes at most 300.
    void stayTimeField()
    {
        CMatrixTourConfigPanel d;
        QCOMPARE(d.stayTimeEdit()->text(), "20");
        d.stayTimeEdit()->clear();
        QTest::keyClicks(d.stayTimeEdit(), "301");
        QCOMPARE(d.stayTimeEdit()->text(), "30");
        d.stayTimeEdit()->clear();
        QTest::keyClicks(d.stayTimeEdit(), "3000");
        QCOMPARE(d.stayTimeEdit()->text(), "300");
        QVERIFY(d.stayTimeEdit()->hasAcceptableInput());
        d.stayTimeEdit()->clear();
        QTest::keyClicks(d.stayTimeEdit(), "19");
        QCOMPARE(d.stayTimeEdit()->text(), "19");
        QVERIFY(!d.stayTimeEdit()->hasAcceptableInput());
    }

    // A device id that looks like placeholders stands in the address as it is, naming no other
    // device.
    void streamUrlOfAnIdWithPercentSigns()
    {
        CDeviceManager extra;
        CFLOrganization doc;
        doc.Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Organization grade=\"3\" id=\"12\">"
                  "<Department id=\"73\" type=\"org\" name=\"Marks\" coding=\"0073\">"
                  "<Device id=\"Q%2\" type=\"1\" model=\"M8\" manufacturer=\"1\" ip=\"10.7.1.8\" title=\"Q\" desc=\"\" "
                  "rights=\"9001:1,2\" channel=\"1\" alertout=\"0\" alert=\"0\" port=\"9001\" user=\"admin\" password=\"\" "
                  "coding=\"00730001\" typeid=\"1\"><Channel num=\"1\" type=\"0\" id=\"Q%2C01\" camera=\"c\" title=\"Front\"/>"
                  "</Device></Department></Organization>");
        extra.loadOrganization(&doc);
        QVERIFY(CDeviceManager::getDevice(QStringLiteral("Q%2")));
        CorsettControl::scriptResult("P_Client_GetMtsInfo", 0); // no address: the fields as the SDK left them
        QCOMPARE(CMatrixTourConfigPanel::buildStreamUrl(QStringLiteral("Q%2"), 1, 0), QString("rtsp://:0/device/Q%2/channel/1/stream/0"));
    }

    void buildStreamUrl_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("stream");
        QTest::addColumn<int>("serverResult");
        QTest::addColumn<QString>("url");
        QTest::newRow("multi-channel") << "D1001" << 2 << 0 << 0 << "rtsp://127.0.0.1:554/device/D1001/channel/2/stream/0";
        QTest::newRow("single channel, sub stream") << "D1004" << 0 << 1 << 0
                                                     << "rtsp://127.0.0.1:554/device/D1004/channel/0/stream/1";
        QTest::newRow("two digits") << "D3003" << 16 << 2 << 0 << "rtsp://127.0.0.1:554/device/D3003/channel/16/stream/2";
        QTest::newRow("not in the device model") << "D9999" << 1 << 0 << 0 << "";
        QTest::newRow("no id") << "" << 1 << 0 << 0 << "";
        QTest::newRow("no media server") << "D1001" << 2 << 0 << -1 << "";
    }

    void buildStreamUrl()
    {
        QFETCH(QString, device);
        QFETCH(int, channel);
        QFETCH(int, stream);
        QFETCH(int, serverResult);
        QFETCH(QString, url);
        if (serverResult < 0)
            CorsettControl::scriptResult("P_Client_GetMtsInfo", serverResult);
        QCOMPARE(CMatrixTourConfigPanel::buildStreamUrl(device, channel, stream), url);
        // What the address says reads back through the registry's parser.
        QString parsedDevice;
        int parsedChannel = -1, parsedStream = -1;
        CMatrixSdkConnect::ParseStreamUrl(url.replace("D", "130000000"), parsedDevice, parsedChannel, parsedStream);
        if (!url.isEmpty())
            QCOMPARE(parsedChannel * 10 + parsedStream, channel * 10 + stream);
    }

    // Worker results name the device and channel of the address they carry.
    void workerResults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message"); // "<channel>|<separator>|<key>", or empty
        const QString coach = "rtsp://127.0.0.1:554/device/1300000000001/channel/2/stream/0";
        QTest::newRow("removal, no input") << coach << 3 << 0 << "Rear| |url can not find";
        QTest::newRow("addition, no input") << coach << 2 << 0 << "Rear| |url can not find";
        QTest::newRow("addition, used") << coach << 2 << 1 << "Rear|,|This channel already used";
        QTest::newRow("device id alone") << "1300000000001" << 2 << 0 << "Front| |url can not find";
        // An addition's text is its device's id whole: a longer id whose first 13 digits are
        // another device's is not that device's.
        QTest::newRow("longer id alone, not in the model") << "13000000000017" << 2 << 0 << "Tour step not added";
        QTest::newRow("single-channel device")
            << "rtsp://127.0.0.1:554/device/1300000000002/channel/0/stream/0" << 3 << 0 << "Yard| |url can not find";
        QTest::newRow("removal, other result") << coach << 3 << 1 << "";
        QTest::newRow("other kind") << coach << 5 << 0 << "";
        // A removal that did not happen is told even when its source cannot be named.
        QTest::newRow("device not in the model")
            << "rtsp://127.0.0.1:554/device/1399999999999/channel/1/stream/0" << 3 << 0 << "Tour step not removed";
        QTest::newRow("channel the device lacks")
            << "rtsp://127.0.0.1:554/device/1300000000001/channel/9/stream/0" << 3 << 0 << "Tour step not removed";
        QTest::newRow("no address") << "" << 3 << 0 << "Tour step not removed";
        // A longer id whose first 13 digits are another device's: the step is not that one's.
        QTest::newRow("longer id, not in the model")
            << "rtsp://127.0.0.1:554/device/13000000000017/channel/2/stream/0" << 3 << 0 << "Tour step not removed";
        // An addition the worker could not carry out is told as well.
        QTest::newRow("addition, device not in the model")
            << "rtsp://127.0.0.1:554/device/1399999999999/channel/1/stream/0" << 2 << 0 << "Tour step not added";
        // The address this dialog builds for an id of another form names its device too.
        QTest::newRow("id of another form")
            << "rtsp://127.0.0.1:554/device/D1001/channel/2/stream/0" << 3 << 0 << "Door| |url can not find";
    }

    void workerResults()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(int, result);
        QFETCH(QString, message);
        CDeviceManager extra;
        QFile f(clienttest::testData("/decoder/tourorg.xml"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        CFLOrganization doc;
        doc.Parse(f.readAll().constData());
        extra.loadOrganization(&doc);
        QVERIFY(CDeviceManager::getDevice("1300000000001"));

        CMatrixTourConfigPanel d;
        d.onHandleResult(kTourDecoder, text, kind, result, 0, 0);
        QString expected;
        const QStringList parts = message.split('|');
        if (parts.size() == 1 && !message.isEmpty()) {
            expected = tr_(qPrintable(message));
        } else if (!message.isEmpty()) {
            const QString device = text.contains("1300000000002") ? "Yard camera" : text.contains("D1001") ? "Bus 101" : "Coach 1";
            expected = tr_("Device:") + device + tr_("Channel:") + parts[0] + parts[1] + tr_(qPrintable(parts[2]));
        }
        QCOMPARE(fancyText(), expected);
    }

    // A removal whose input the worker cannot find comes back through the worker's signal.
    void failedRemovalThroughTheWorker()
    {
        CDeviceManager extra;
        QFile f(clienttest::testData("/decoder/tourorg.xml"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        CFLOrganization doc;
        doc.Parse(f.readAll().constData());
        extra.loadOrganization(&doc);

        CMatrixTourConfigPanel d;
        openOn(d);
        MatrixTask task;
        task.deviceId = kTourDecoder;
        task.kind = 3;
        task.text = "rtsp://127.0.0.1:554/device/1300000000001/channel/1/stream/0";
        task.window = 1;
        CNvdDeviceHandle::instance()->AddTask(std::move(task));
        QTRY_VERIFY(!fancyText().isEmpty());
        QCOMPARE(fancyText(), tr_("Device:") + "Coach 1" + tr_("Channel:") + "Front " + tr_("url can not find"));
    }

    // A tour the decoder refuses to write: the operator is told which step, the table shows the
    // window's tour as the decoder still holds it (an added step gone, a removed one back), and
    // the cached tour holds no refused change for the next save to write.
    void refusedTourSave_data()
    {
        QTest::addColumn<bool>("removal");
        QTest::addColumn<bool>("named"); // the step's device is named (its stream address is known)
        QTest::newRow("addition") << false << true;
        QTest::newRow("removal") << true << true;
        QTest::newRow("removal without a stream address") << true << false;
    }

    void refusedTourSave()
    {
        QFETCH(bool, removal);
        QFETCH(bool, named);
        const QString decoder = QStringLiteral("T4");
        WallFixture wall;
        QVERIFY(wall.setUp(ownAddress(121).constData(), decoder, 1, 1, WallFixture::evenScreens(1, 1, {2})));
        wall.decoder()->setFile(3, std::string(kTourInputs));
        static_cast<CNvdDevice *>(registry()->GetDevice(decoder))->GetInputList();
        QSignalSpy saved(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        {
            CMatrixTourConfigPanel d;
            d.setDeviceId(decoder);
            d.loadWindows();
            d.onWindowClick(windowItem(d, 1, 0));
            d.stayTimeEdit()->setText(QStringLiteral("25"));
            if (removal) {
                emit d.deviceTree()->doubleClicked(node(d, QStringLiteral("D1001C03"), KindChannel));
                QTRY_COMPARE(saved.size(), 1);
                QCOMPARE(saved.first().at(3).toInt(), 0);
            }
            const std::string file = wall.decoder()->fileText(7);
            wall.decoder()->scriptClose(); // the write's first request: the connection closes
            const QString channelId = removal ? QStringLiteral("D1001C03") : QStringLiteral("D1004C01");
            if (!named)
                CorsettControl::scriptResult(QStringLiteral("P_Client_GetMtsInfo"), -601);
            if (removal)
                d.tourTable()->handleClicked(d.tourTable()->model()->index(0, CTableTree::CloseColumn));
            else
                emit d.deviceTree()->doubleClicked(node(d, channelId, KindChannel));
            QCOMPARE(d.tourTable()->itemCount(), removal ? 0 : 1); // as asked, until the worker runs
            QTRY_VERIFY(!fancyText().isEmpty());
            const int result = saved.last().at(3).toInt();
            QVERIFY(result != 0);
            const QString refusal = tr_(named ? "Tour step not saved" : "Tour not saved").arg(result);
            QVERIFY2(refusal.contains(QStringLiteral("(error %1)").arg(result)), qPrintable(refusal));
            QCOMPARE(fancyText(), named ? tr_("Device:") + CDeviceManager::getDeviceNameOfChannel(channelId) + tr_("Channel:")
                                              + CDeviceManager::getChannelName(channelId) + " " + refusal
                                        : refusal);
            QList<Step> cached;
            const HdTourStepsCopy steps = registry()->GetTourNodesCopy(decoder, 1);
            for (const HdInputTurningNode *n = steps.get(); n; n = n->next)
                cached.append({1, n->inputId, n->gn, n->longTime});
            QCOMPARE(cached, removal ? QList<Step>({{1, 1, 3, 25}}) : QList<Step>());
            // The refusal's notice and the table's reload are two reports of the worker.
            QTRY_COMPARE(d.tourTable()->itemCount(), removal ? 1 : 0);
            if (removal)
                QCOMPARE(columnTexts(d.tourTable()->topLevelItem(0)).mid(0, 4),
                         QStringList({"1", CDeviceManager::getDeviceNameOfChannel(channelId),
                                      CDeviceManager::getChannelName(channelId), "25"}));
            QCOMPARE(wall.decoder()->fileText(7), file);
        }
        CNvdDeviceHandle::release();
        wall.tearDown();
        registry()->RemoveDevice(decoder);
    }

    // A step whose input the decoder no longer has when the worker runs it cannot be removed,
    // nor added: the input list was read again (here: emptied) after the dialog's check. Told,
    // the table shows the decoder's tour again, and nothing is written (an addition wrote
    // "input -1" into the decoder's tour).
    void stepWithoutInputIsTold_data()
    {
        QTest::addColumn<bool>("removal");
        QTest::newRow("removal") << true;
        QTest::newRow("addition") << false;
    }

    void stepWithoutInputIsTold()
    {
        QFETCH(bool, removal);
        const QString decoder = QStringLiteral("T4");
        WallFixture wall;
        QVERIFY(wall.setUp(ownAddress(121).constData(), decoder, 1, 1, WallFixture::evenScreens(1, 1, {2})));
        wall.decoder()->setFile(3, std::string(kTourInputs));
        auto *device = static_cast<CNvdDevice *>(registry()->GetDevice(decoder));
        device->GetInputList();
        QSignalSpy saved(registry(), &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        {
            CMatrixTourConfigPanel d;
            d.setDeviceId(decoder);
            d.loadWindows();
            d.onWindowClick(windowItem(d, 1, 0));
            const QModelIndex door = node(d, QStringLiteral("D1001C03"), KindChannel);
            QVERIFY(door.isValid());
            std::string file;
            if (removal) {
                emit d.deviceTree()->doubleClicked(door);
                QTRY_COMPARE(saved.size(), 1);
                file = wall.decoder()->fileText(7);
                wall.decoder()->setFile(3, std::string("@600/[]"));
                device->GetInputList();
                d.tourTable()->handleClicked(d.tourTable()->model()->index(0, CTableTree::CloseColumn));
                QCOMPARE(d.tourTable()->itemCount(), 0);
            } else {
                // The decoder's calls held: the step waits in the worker while the list is read.
                file = wall.decoder()->fileText(7);
                std::shared_ptr<DecoderTurn> hold = DecoderTurn::reserve(decoder);
                emit d.deviceTree()->doubleClicked(door);
                QCOMPARE(d.tourTable()->itemCount(), 1);
                QVERIFY(ModalSeam::requests().isEmpty());
                wall.decoder()->setFile(3, std::string("@600/[]"));
                device->GetInputList();
                hold->release();
            }
            QVERIFY(CNvdDeviceHandle::instance()->finishQueued(20000).isEmpty());
            const HdTourStepsCopy steps = registry()->GetTourNodesCopy(decoder, 1);
            QCOMPARE(steps ? int(steps->inputId) : 0, removal ? 1 : 0);
            QCOMPARE(wall.decoder()->fileText(7), file); // nothing written
            QCOMPARE(saved.size(), removal ? 1 : 0);
            QTRY_VERIFY(!fancyText().isEmpty());
            QCOMPARE(fancyText(), tr_("Device:") + CDeviceManager::getDeviceNameOfChannel("D1001C03") + tr_("Channel:")
                                      + CDeviceManager::getChannelName("D1001C03") + " " + tr_("url can not find"));
            QTRY_COMPARE(d.tourTable()->itemCount(), removal ? 1 : 0);
            if (removal)
                QCOMPARE(d.tourTable()->topLevelItem(0)->text(3), QStringLiteral("20"));
        }
        CNvdDeviceHandle::release();
        wall.tearDown();
        registry()->RemoveDevice(decoder);
    }

    // Steps the dialog queued on the worker are what it shows and checks, until and after the
    // worker has run them: the same channel for a second window is refused, a window clicked
    // away and back shows its queued rows, a removal frees its channel at once, the close waits
    // for the worker, the program's end runs or names what is queued, and a refusal that comes
    // after the dialog has gone is still told.
    void queuedStepsAreWhatTheDialogShows()
    {
        const QString decoder = QStringLiteral("T4");
        WallFixture wall;
        QVERIFY(wall.setUp(ownAddress(121).constData(), decoder, 1, 1, WallFixture::evenScreens(1, 1, {2})));
        const auto removeDecoder = qScopeGuard([&wall, decoder, this] {
            CNvdDeviceHandle::release();
            wall.tearDown();
            registry()->RemoveDevice(decoder);
        });
        wall.decoder()->setFile(3, std::string(kTourInputs));
        static_cast<CNvdDevice *>(registry()->GetDevice(decoder))->GetInputList();
        CNvdDeviceHandle::release();
        WorkerGate gate;
        platform::setClock(&gate);
        const auto systemClock = qScopeGuard([&gate] {
            gate.setOpen(true);
            CNvdDeviceHandle::release();
            platform::setClock(nullptr);
        });
        auto cached = [this, decoder](int window) {
            QList<Step> out;
            const HdTourStepsCopy steps = registry()->GetTourNodesCopy(decoder, window);
            for (const HdInputTurningNode *n = steps.get(); n; n = n->next)
                out.append({window, n->inputId, n->gn, n->longTime});
            return out;
        };
        auto names = [](const CMatrixTourConfigPanel &d) {
            QStringList out;
            for (int i = 0; i < d.tourTable()->itemCount(); ++i)
                out << d.tourTable()->topLevelItem(i)->text(2);
            return out;
        };
        CNvdDeviceHandle *worker = nullptr;
        const QString door = CDeviceManager::getChannelName("D1001C03");
        const QString yard = CDeviceManager::getChannelName("D1004C01");
        {
            const int looks = gate.idleLooks(); // no worker runs now
            CMatrixTourConfigPanel d;
            worker = CNvdDeviceHandle::instance();
            QTRY_VERIFY(gate.idleLooks() > looks);
            clienttest::QueuedSignalSpy ended(worker, &CNvdDeviceHandle::sig_TaskEnded);
            d.setDeviceId(decoder);
            d.loadWindows();
            QCOMPARE(d.windowModel()->item(1)->rowCount(), 4);
            auto add = [&d](const QString &channel, const QString &stay) {
                d.stayTimeEdit()->setText(stay);
                emit d.deviceTree()->doubleClicked(node(d, channel, KindChannel));
            };
            d.onWindowClick(windowItem(d, 1, 0));
            add("D1001C03", "25");
            QCOMPARE(worker->pendingTasks(), 1);

            // The same channel for window 2 while the step waits: refused, naming window 1.
            d.onWindowClick(windowItem(d, 1, 1));
            QCOMPARE(d.tourTable()->itemCount(), 0);
            add("D1001C03", "25");
            QCOMPARE(d.tourTable()->itemCount(), 0);
            QCOMPARE(ModalSeam::requests().size(), 1);
            QCOMPARE(ModalSeam::requests().first().text, tr_("This channel used in %1 windows").arg(1));
            QCOMPARE(ModalSeam::requests().first().buttons, QMessageBox::Ok);
            QCOMPARE(worker->pendingTasks(), 1);

            // Back on window 1 the queued step is shown as added, and adding it again is refused.
            d.onWindowClick(windowItem(d, 1, 0));
            QCOMPARE(names(d), QStringList{door});
            QCOMPARE(rowValues(d.tourTable()->topLevelItem(0)), QList<QVariant>({"D1001", 3, 1, 25, 0, 0, -1}));
            add("D1001C03", "25");
            QCOMPARE(ModalSeam::requests().value(1).text, tr_("This channel already used"));
            QCOMPARE(worker->pendingTasks(), 1);

            // A removal is queued too: the row stays gone through a click away and back, and its
            // channel may go to another window at once.
            add("D1004C01", "30");
            d.tourTable()->handleClicked(d.tourTable()->model()->index(0, CTableTree::CloseColumn));
            QCOMPARE(names(d), QStringList{yard});
            d.onWindowClick(windowItem(d, 1, 1));
            d.onWindowClick(windowItem(d, 1, 0));
            QCOMPARE(names(d), QStringList{yard});
            d.onWindowClick(windowItem(d, 1, 1));
            add("D1001C03", "40");
            QCOMPARE(names(d), QStringList{door});
            QCOMPARE(ModalSeam::requests().size(), 2);
            QCOMPARE(worker->pendingTasks(), 4);
            QVERIFY(cached(1).isEmpty() && cached(2).isEmpty());

            // Closed at once: the dialog waits for the worker, so what is read afterwards holds
            // every step.
            gate.setOpen(true);
            d.done(QDialog::Rejected);
            QCOMPARE(worker->pendingTasks(), 0);
            QCOMPARE(cached(1), QList<Step>({{1, 2, 0, 30}}));
            QCOMPARE(cached(2), QList<Step>({{2, 1, 3, 40}}));
            QCOMPARE(fancyText(), QString());
            QTRY_COMPARE(ended.size(), 4);
            for (const auto &e : ended)
                QCOMPARE(e.at(1).toInt(), 0);
        }

        // The program's end: what is queued is run first; a worker that no longer runs leaves
        // its tasks named.
        gate.setOpen(false);
        MatrixTask removal;
        removal.deviceId = decoder;
        removal.kind = 3;
        removal.window = 2;
        removal.value2 = 1;
        removal.value3 = 3;
        worker->AddTask(std::move(removal));
        gate.setOpen(true);
        QVERIFY(worker->finishQueued(20000).isEmpty());
        QVERIFY(cached(2).isEmpty());
        worker->stop();
        MatrixTask late;
        late.deviceId = decoder;
        late.kind = 4;
        late.window = 3;
        worker->AddTask(std::move(late));
        const QList<CNvdDeviceHandle::TaskNote> left = worker->finishQueued(20000);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().deviceId, decoder);
        QCOMPARE(left.first().kind, 4);
        CNvdDeviceHandle::release();

        // A step the decoder refuses after the dialog has gone is still told.
        gate.setOpen(false);
        {
            const int looks = gate.idleLooks(); // no worker runs now
            CMatrixTourConfigPanel d;
            worker = CNvdDeviceHandle::instance();
            QTRY_VERIFY(gate.idleLooks() > looks);
            d.setDeviceId(decoder);
            d.loadWindows();
            QCOMPARE(d.windowModel()->item(1)->rowCount(), 4);
            d.onWindowClick(windowItem(d, 1, 2));
            d.stayTimeEdit()->setText("20");
            emit d.deviceTree()->doubleClicked(node(d, "D1001C01", KindChannel));
            QCOMPARE(d.tourTable()->itemCount(), 1);
        }
        clienttest::QueuedSignalSpy ended(worker, &CNvdDeviceHandle::sig_TaskEnded);
        wall.decoder()->scriptClose(); // the tour write's first request: the connection closes
        gate.setOpen(true);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 30000);
        const int refused = ended.first().at(1).toInt();
        QVERIFY(refused != 0);
        QTRY_COMPARE_WITH_TIMEOUT(fancyText(), tr_("Device:") + CDeviceManager::getDeviceNameOfChannel("D1001C01") + tr_("Channel:")
                                      + CDeviceManager::getChannelName("D1001C01") + " "
                                      + tr_("Tour step not saved").arg(refused), 30000);
        QVERIFY(cached(3).isEmpty());
    }

    // Screens 1 and 2 of a wall of two: an empty first row, then both screens.
    // A device named at length: the device tree grows with its names only so far (the name is
    // cut, whole in its tip), and the dialog, placed at the wall's corner, lies whole on the
    // screen. The tree took the whole name and the dialog ran past the screen's right edge,
    // its buttons out of reach.
    void longNamesKeepTheDialogOnScreen()
    {
        CDevice *device = CDeviceManager::getDevice(QStringLiteral("D1001"));
        QVERIFY(device);
        const QString name = device->name();
        const auto restore = qScopeGuard([name] {
            if (CDevice *d = CDeviceManager::getDevice(QStringLiteral("D1001")))
                d->setName(name);
        });
        device->setName(QStringLiteral("Bus 101 of the northern depot on the long-distance coach line, night shift"));
        CMatrixTourConfigPanel d;
        openOn(d);
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        d.move(room.right() - 100, room.top() + 40);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCoreApplication::processEvents();
        CMyFilterTreeView *tree = d.deviceTree();
        QVERIFY2(tree->width() <= 300 || tree->width() <= d.width() / 3,
                 qPrintable(QStringLiteral("a tree %1 px wide in a dialog of %2").arg(tree->width()).arg(d.width())));
        QVERIFY(tree->namesWidth() > tree->width());
        const QRect frame = d.frameGeometry();
        QVERIFY2(frame.left() >= room.left() && (frame.right() <= room.right() || frame.left() == room.left()),
                 qPrintable(QStringLiteral("dialog at %1..%2 on a screen of %3..%4")
                                .arg(frame.left()).arg(frame.right()).arg(room.left()).arg(room.right())));
        // The cut name shows whole as the row's tip.
        tree->expandAll();
        QModelIndex row;
        for (QModelIndex i = tree->model()->index(0, 0); i.isValid(); i = tree->indexBelow(i))
            if (i.data().toString() == device->name())
                row = i;
        QVERIFY(row.isValid());
        tree->scrollTo(row);
        const QPoint at = tree->visualRect(row).center();
        QTRY_COMPARE(clienttest::tipAt(tree->viewport(), at), device->name());
    }

    void windowTreeOfTwoScreens()
    {
        WallFixture wall;
        QVERIFY(wall.setUp(ownAddress(112).constData(), QStringLiteral("T2"), 1, 2, WallFixture::evenScreens(1, 2, {1, 2})));
        CMatrixTourConfigPanel d;
        d.setDeviceId(QStringLiteral("T2"));
        d.loadWindows();
        QCOMPARE(d.windowModel()->rowCount(), 3);
        QVERIFY(!d.windowModel()->item(0));
        QCOMPARE(d.windowModel()->item(1)->rowCount(), 1);
        QCOMPARE(d.windowModel()->item(2)->rowCount(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(windowItem(d, 2, i).data(CMatrixTourConfigPanel::WindowIdRole).toInt(), i + 2);
        QCOMPARE(d.windowModel()->item(2)->text(), tr_("Screen") + "_2");
        wall.tearDown();
        registry()->RemoveDevice(QStringLiteral("T2"));
    }
};

QTEST_MAIN(TestMatrixTour)
#include "tst_matrixtour.moc"
