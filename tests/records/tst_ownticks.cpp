// The playback page beside the record query windows: all show the one organisation tree, and
// each ticks its channels in it for itself. One window's ticks, filter and search leave the
// other's ticks as they are.
#include "cclient.h"
#include "cdevicealarm.h"
#include "cdevicealarmoption.h"
#include "cdevicepicture.h"
#include "cdevicepictureoption.h"
#include "cglobalregistry.h"
#include "cmyfiltertreeview.h"
#include "corsett.h"
#include "corsett_control.h"
#include "cplaybackoption.h"
#include "cplaybackpanel.h"
#include "filterwidget.h"
#include "helper_panelfixture.h"
#include "modalseam.h"
#include "modelrows.h"
#include "runday.h"

#include <QMessageBox>
#include <QScopeGuard>
#include <QtTest>

namespace {

// A click on the check box of the tree's row, as the operator's mouse gives it.
void tickByMouse(QTreeView *tree, const QString &id)
{
    tree->expandAll();
    const QModelIndex index = clienttest::findRow(tree->model(), id);
    QVERIFY2(index.isValid(), qPrintable(id));
    clienttest::clickCheckBox(tree, index);
}

// The ids of the channels a tree shows ticked.
QStringList ticked(const QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (i.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            out << i.data(Qt::UserRole + 2).toString();
        out << ticked(model, i);
    }
    return out;
}

QStringList ids(const QList<QModelIndex> &rows)
{
    QStringList out;
    for (const QModelIndex &i : rows)
        out << i.data(Qt::UserRole + 2).toString();
    return out;
}

// The organisation document the server holds now.
QByteArray organisation()
{
    QByteArray org(P_Client_GetOrganizationSize() + 1, '\0');
    if (P_Client_GetOrganization(org.data(), org.size()) <= 0)
        return QByteArray();
    org.truncate(int(qstrlen(org.constData())));
    return org;
}

// The server sends the organisation again; true once the shared tree shows (or no longer shows)
// the row of that id.
bool sendOrganisation(const QByteArray &org, const QString &id, bool shown)
{
    CorsettControl::pushMessage(P_CLIENT_MSG_ORGANIZATION, P_CLIENT_ORG_DOCUMENT, QByteArray(), org.size(), org);
    QAbstractItemModel *tree = CClient::instance()->playbackTreeModel();
    return QTest::qWaitFor([=] { return clienttest::findRow(tree, id).isValid() == shown; }, 5000);
}

void typeFilter(FilterWidget *filter, const QString &text)
{
    filter->lineEdit()->setFocus();
    QTest::keyClicks(filter->lineEdit(), text);
}

// The playback page or the alarm record window, shown with multi-play on; its ticks are taken
// off again at the end.
struct MultiPlayWindow
{
    CPlayBackPanel page;
    CDeviceAlarm records;
    QWidget *shown = &page;
    QTreeView *tree = page.optionPage()->m_tree;
    std::function<QList<QModelIndex>()> checked = [this] { return page.optionPage()->checkedChannels(); };

    explicit MultiPlayWindow(const QString &window)
    {
        if (window == "alarm") {
            shown = &records;
            tree = records.optionPanel()->treeView();
            checked = [this] { return records.optionPanel()->checkedIndexes(); };
        }
        shown->resize(1100, 750);
        shown->show();
    }
    ~MultiPlayWindow()
    {
        QAbstractItemModel *model = tree->model();
        for (const QString &id : ticked(model))
            model->setData(clienttest::findRow(model, id), Qt::Unchecked, Qt::CheckStateRole);
        CGlobalRegistry::instance()->m_multiPlay = false;
    }
    // Multi-play on: by the page's own box, or in the registry the record window reads.
    bool multiPlayOn()
    {
        if (shown == &page)
            QTest::mouseClick(page.optionPage()->m_chkMulty, Qt::LeftButton);
        else
            CGlobalRegistry::instance()->m_multiPlay = true;
        return CGlobalRegistry::instance()->m_multiPlay;
    }
};

} // namespace

class TestOwnTicks : public QObject
{
    Q_OBJECT

    // Today stays the day the run began on, also past midnight.
    clienttest::RunDay m_runDay;
    QTemporaryDir m_dir;

    // The channels the page's search of today asks the records of, one query each.
    static QStringList searched(CPlaybackOption *search)
    {
        CorsettControl::clearCalls();
        search->m_dateEdit->setDate(clienttest::today());
        QTest::mouseClick(search->m_btnSearch, Qt::LeftButton);
        QStringList out;
        for (const CorsettControl::Call &call : CorsettControl::calls("P_Client_QueryRecordOpen"))
            out << call.args.value(0);
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(panelfixture::logIn(m_dir)); }
    void cleanupTestCase() { panelfixture::logOut(); }

    void eachWindowKeepsItsTicks_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("alarm record window") << "alarm";
        QTest::newRow("picture window") << "picture";
    }
    void eachWindowKeepsItsTicks()
    {
        QFETCH(QString, window);
        CPlayBackPanel page;
        page.resize(1100, 750);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CPlaybackOption *search = page.optionPage();
        tickByMouse(search->m_tree, "D1001C02");
        QCOMPARE(ids(search->checkedChannels()), QStringList{"D1001C02"});

        QScopedPointer<QWidget> records;
        CRecordQueryOption *option = nullptr;
        if (window == "alarm") {
            auto *w = new CDeviceAlarm;
            option = w->optionPanel();
            records.reset(w);
        } else {
            auto *w = new CDevicePicture;
            option = w->optionPanel();
            records.reset(w);
        }
        records->resize(1100, 750);
        records->show();
        QVERIFY(QTest::qWaitForWindowExposed(records.data()));
        // The records window's filter leaves the page's ticks as they are.
        typeFilter(option->filterWidget(), "Bus");
        QTest::mouseClick(option->filterWidget()->clearButton(), Qt::LeftButton);
        QTRY_VERIFY(option->filterWidget()->text().isEmpty());
        QCOMPARE(ticked(search->m_tree->model()), QStringList{"D1001C02"});
        QCOMPARE(ids(search->checkedChannels()), QStringList{"D1001C02"});

        // The records window shows none of the page's ticks, and its own tick is none of the page's.
        QVERIFY(ticked(option->treeView()->model()).isEmpty());
        tickByMouse(option->treeView(), "D1001C01");
        QCOMPARE(ids(option->checkedIndexes()), QStringList{"D1001C01"});
        QCOMPARE(ticked(search->m_tree->model()), QStringList{"D1001C02"});
        QCOMPARE(ids(search->checkedChannels()), QStringList{"D1001C02"});

        // Its own list follows its filter; the page's ticks stay.
        typeFilter(option->filterWidget(), "Bus");
        QVERIFY(option->checkedIndexes().isEmpty());
        QTest::mouseClick(option->filterWidget()->clearButton(), Qt::LeftButton);
        QTRY_VERIFY(option->filterWidget()->text().isEmpty());
        QVERIFY(ticked(option->treeView()->model()).isEmpty());
        QCOMPARE(ticked(search->m_tree->model()), QStringList{"D1001C02"});
        QCOMPARE(ids(search->checkedChannels()), QStringList{"D1001C02"});
        // ... and the page searches what it ticked.
        QCOMPARE(searched(search), QStringList{"D1001C02"});

        // The page's filter leaves the records window's ticks as they are.
        tickByMouse(option->treeView(), "D1001C01");
        QCOMPARE(ids(option->checkedIndexes()), QStringList{"D1001C01"});
        typeFilter(search->m_filter, "Bus");
        QVERIFY(search->checkedChannels().isEmpty());
        QCOMPARE(ids(option->checkedIndexes()), QStringList{"D1001C01"});
        QCOMPARE(ticked(option->treeView()->model()), QStringList{"D1001C01"});
        QTest::mouseClick(search->m_filter->clearButton(), Qt::LeftButton);
        QTRY_VERIFY(search->m_filter->text().isEmpty());
        QVERIFY(ticked(search->m_tree->model()).isEmpty());
        QCOMPARE(ids(option->checkedIndexes()), QStringList{"D1001C01"});
    }

    // The organisation sent again with a department more: the shared tree takes its top rows out
    // and puts them back, and each window keeps the channel it ticked. (Last here: the department
    // stays in the tree.)
    void ticksStayWhenTheTreeIsFilledAgain()
    {
        CPlayBackPanel page;
        page.resize(1100, 750);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        CPlaybackOption *search = page.optionPage();
        tickByMouse(search->m_tree, "D1001C02");
        const auto untick = qScopeGuard([search] { search->uncheckChannels(); });
        CDeviceAlarm records;
        records.resize(1100, 750);
        records.show();
        QVERIFY(QTest::qWaitForWindowExposed(&records));
        CRecordQueryOption *option = records.optionPanel();
        tickByMouse(option->treeView(), "D1001C01");
        QCOMPARE(ids(option->checkedIndexes()), QStringList{"D1001C01"});

        QByteArray org = organisation();
        QVERIFY(org.contains("</Organization>"));
        org.replace("</Organization>", "<Department id=\"99\" type=\"0\" name=\"Depot\" coding=\"0099\"/></Organization>");
        QVERIFY(sendOrganisation(org, "99", true));
        QCOMPARE(ticked(option->treeView()->model()), QStringList{"D1001C01"});
        QCOMPARE(ids(option->checkedIndexes()), QStringList{"D1001C01"});
        QCOMPARE(ticked(search->m_tree->model()), QStringList{"D1001C02"});
        // The page's list is what its boxes show: its search and play by time take the channel.
        QCOMPARE(ids(search->checkedChannels()), QStringList{"D1001C02"});
        QCOMPARE(searched(search), QStringList{"D1001C02"});
    }

    // One channel at a time: a tick taken out with its device while another channel is ticked
    // comes back cleared when the device comes back; the tick made since stands alone.
    void aChannelComingBackKeepsTheLimit_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("playback page") << "page";
        QTest::newRow("alarm record window") << "alarm";
    }
    void aChannelComingBackKeepsTheLimit()
    {
        QFETCH(QString, window);
        CPlayBackPanel page;
        CDeviceAlarm records;
        QWidget *shown = &page;
        QTreeView *tree = page.optionPage()->m_tree;
        std::function<QList<QModelIndex>()> checked = [&page] { return page.optionPage()->checkedChannels(); };
        if (window == "alarm") {
            shown = &records;
            tree = records.optionPanel()->treeView();
            checked = [&records] { return records.optionPanel()->checkedIndexes(); };
        }
        const auto untick = qScopeGuard([&] {
            QAbstractItemModel *model = tree->model();
            for (const QString &id : ticked(model))
                model->setData(clienttest::findRow(model, id), Qt::Unchecked, Qt::CheckStateRole);
        });
        shown->resize(1100, 750);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        const QByteArray org = organisation();
        const auto restore = qScopeGuard([org] { QVERIFY(sendOrganisation(org, "D1003C01", true)); });
        tickByMouse(tree, "D1003C01");
        QCOMPARE(ids(checked()), QStringList{"D1003C01"});
        QByteArray without = org;
        const int from = without.indexOf("<Device id=\"D1003\"");
        QVERIFY(from > 0);
        without.remove(from, without.indexOf("</Device>", from) + 9 - from);
        QVERIFY(sendOrganisation(without, "D1003C01", false));
        QVERIFY(checked().isEmpty());
        tickByMouse(tree, "D1001C01");
        QVERIFY(sendOrganisation(org, "D1003C01", true));
        tree->expandAll();
        QCOMPARE(ticked(tree->model()), QStringList{"D1001C01"});
        QCOMPARE(ids(checked()), QStringList{"D1001C01"});
    }

    // Multi-play: the organisation sent again takes every row out and puts it back ticked; the
    // list keeps the order the channels were ticked in (the order multi-play fills windows in).
    void ticksComingBackKeepTheirOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("playback page") << "page";
        QTest::newRow("alarm record window") << "alarm";
    }
    void ticksComingBackKeepTheirOrder()
    {
        QFETCH(QString, window);
        MultiPlayWindow w(window);
        QTreeView *tree = w.tree;
        const auto &checked = w.checked;
        QVERIFY(QTest::qWaitForWindowExposed(w.shown));
        QVERIFY(w.multiPlayOn());
        const QStringList order{"D1003C01", "D1001C03", "D1001C01"};
        for (const QString &id : order)
            tickByMouse(tree, id);
        QCOMPARE(ids(checked()), order);

        // A department new to the tree (one for each row): every top row is taken out and put back.
        const QString added = window == "page" ? QStringLiteral("98") : QStringLiteral("97");
        QByteArray org = organisation();
        QVERIFY(!clienttest::findRow(CClient::instance()->playbackTreeModel(), added).isValid());
        org.replace("</Organization>", QStringLiteral("<Department id=\"%1\" type=\"0\" name=\"Yard\" coding=\"00%1\"/></Organization>")
                                           .arg(added).toUtf8());
        QVERIFY(sendOrganisation(org, added, true));
        tree->expandAll();
        QCOMPARE(ticked(tree->model()).size(), 3);
        QCOMPARE(ids(checked()), order);
        if (window == "page")
            QCOMPARE(searched(w.page.optionPage()), QStringList{"D1003C01"});
    }

    // Multi-play, a fifth channel ticked by the mouse or the keyboard: the box that tells the
    // limit stands once the tick is over. The organisation that comes in while it stands without
    // the ticked channels' device frees rows the view and the tree were still reading inside the
    // tick. The operator is told once, and the list keeps the channel that stays.
    void fifthTickIsToldOnceTheTickIsOver_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("how");
        for (const char *window : {"page", "alarm"})
            for (const char *how : {"mouse", "space"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(window, how))) << QString(window) << QString(how);
    }
    void fifthTickIsToldOnceTheTickIsOver()
    {
        QFETCH(QString, window);
        QFETCH(QString, how);
        MultiPlayWindow w(window);
        QTreeView *tree = w.tree;
        const auto &checked = w.checked;
        QVERIFY(QTest::qWaitForWindowActive(w.shown));
        QVERIFY(w.multiPlayOn());
        for (const char *id : {"D1003C01", "D1001C01", "D1001C02", "D1001C03"})
            tickByMouse(tree, id);
        QCOMPARE(ids(checked()).size(), 4);

        const QByteArray org = organisation();
        QByteArray without = org;
        const int from = without.indexOf("<Device id=\"D1001\"");
        QVERIFY(from > 0);
        without.remove(from, without.indexOf("</Device>", from) + 9 - from);
        QStringList boxes;
        ModalSeam::setAnswerer([&](const ModalRequest &r) {
            boxes << r.text;
            if (boxes.size() == 1)
                CClient::instance()->onUpdateOrganization(without.data(), without.size());
            return int(QMessageBox::Ok);
        });
        const auto restore = qScopeGuard([org] {
            ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
            if (!clienttest::findRow(CClient::instance()->playbackTreeModel(), "D1001C01").isValid())
                QVERIFY(sendOrganisation(org, "D1001C01", true));
        });
        const QModelIndex fifth = clienttest::findRow(tree->model(), "D1001C04");
        QVERIFY(fifth.isValid());
        if (how == "mouse") {
            clienttest::clickCheckBox(tree, fifth);
        } else {
            tree->setFocus();
            tree->setCurrentIndex(fifth);
            QTest::keyClick(tree, Qt::Key_Space);
        }
        QVERIFY(boxes.isEmpty());
        QTRY_COMPARE(boxes, QStringList{"Tip.You can only add 4 channels to the list!"});
        QVERIFY(!clienttest::findRow(tree->model(), "D1001C01").isValid());
        QCOMPARE(ids(checked()), QStringList{"D1003C01"});
        QCOMPARE(ticked(tree->model()), QStringList{"D1003C01"});
        QCoreApplication::processEvents();
        QCOMPARE(boxes.size(), 1);
    }
};

static int runOwnTicksTests(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestOwnTicks t;
    return QTest::qExec(&t, argc, argv);
}
CLIENT_TEST_REGISTER(runOwnTicksTests)

#include "tst_ownticks.moc"
