// The window tour dialog against the demo server and the demo decoder: the window tree, steps
// read from the decoder's tour list, channels added and removed through the task worker and
// written to the decoder's relation file, the refusals, the stream address and the worker's
// failure messages.
#include "bramlin.h"
#include "cclient.h"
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
#include "fancymessagebox.h"
#include "florganization.h"
#include "helper_loggedclient.h"
#include "helper_wallfixture.h"
#include "modalseam.h"

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

namespace {

const QString kDecoder = QStringLiteral("X9001");
const char *const kDecoderIp = "127.0.0.90";

QString tr_(const char *key)
{
    return CInitLanguage::instance()->translate(QString::fromLatin1(key));
}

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

// The tour steps in the decoder's relation file, read on a connection of our own.
QList<Step> decoderSteps()
{
    QList<Step> out;
    uint32_t info[6];
    HdSocket s = 0;
    if (NetworkHdLogin("admin", "", info, kDecoderIp, &s) != 0)
        return out;
    int32_t err = 0;
    HdWinListNode *list = NetworkHdGetRelationConfigFile(&err, s);
    for (const HdWinListNode *w = err == 0 ? list : nullptr; w; w = w->next)
        for (const HdInputTurningNode *n = w->turningList; n; n = n->next)
            out.append({w->outputId, n->inputId, n->gn, n->longTime});
    NetworkHdFreeWinList(list);
    NetworkHdLogout(s);
    return out;
}

QModelIndex windowItem(CMatrixTourConfigPanel &d, int screenRow, int child)
{
    return d.windowModel()->index(child, 0, d.windowModel()->index(screenRow, 0));
}

// The device tree's row of the node with that id and kind.
QModelIndex node(CMatrixTourConfigPanel &d, const QString &id, int kind)
{
    QAbstractItemModel *m = d.deviceTree()->model();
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
        d.setDeviceId(kDecoder);
        d.loadWindows();
        d.onWindowClick(windowItem(d, 1, child));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_client.setUp());
        QVERIFY(registry()->AddDevice(kDecoder, "Wall", kDecoderIp, "admin", "", 2, 2, 0, 0));
        QCOMPARE(static_cast<CNvdDevice *>(registry()->GetDevice(kDecoder))->Login(), 0);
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
        d.setDeviceId(kDecoder);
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

        // A decoder that does not answer leaves the tree as it was.
        d.setDeviceId(QStringLiteral("not registered"));
        d.loadWindows();
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(m->item(4)->rowCount(), 1);
    }

    // Screens 1 and 2 of a wall of two: an empty first row, then both screens.
    void windowTreeOfTwoScreens()
    {
        WallFixture wall;
        QVERIFY(wall.setUp("127.0.0.112", QStringLiteral("T2"), 1, 2, WallFixture::evenScreens(1, 2, {1, 2})));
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
