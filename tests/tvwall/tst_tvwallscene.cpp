// The TV wall scene: device rows dropped as boxes, boxes moved and resized with their handles
// without overlapping, each change written into the scheme's window entry; clicks, removals,
// state colours and the painted picture.
#include "cclient.h"
#include "cinitlanguage.h"
#include "cmatrixdeviceeditdlg.h"
#include "cmatrixsdkconnect.h"
#include "cmyfiltertreeview.h"
#include "ctvwalltreeview.h"
#include "fancymessagebox.h"
#include "helper_orgfixture.h"
#include "helper_walltests.h"
#include "modalseam.h"
#include "qtvwallscene.h"
#include "xmldecoderdocuments.h"
#include "scenedrag.h"
#include "textfit.h"

#include <QApplication>
#include <QGraphicsSceneDragDropEvent>
#include <QMenu>
#include <QGraphicsView>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

namespace {

void mouse(QGraphicsScene *scene, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(at);
    e.setScreenPos(at.toPoint());
    e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : button);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    e.setButtonDownScenePos(button, at);
    e.setAccepted(false);
    QCoreApplication::sendEvent(scene, &e);
}

QImage render(QGraphicsScene *scene)
{
    QImage image(400, 200, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QPainter p(&image);
    scene->render(&p, QRectF(0, 0, 400, 200), QRectF(0, 0, 400, 200));
    return image;
}

PreProgramWnd *entry(const QString &id, QRect rect)
{
    auto *e = new PreProgramWnd;
    e->devID = id;
    e->rect = rect;
    return e;
}

// The device list's Modify on the device's row, as the operator makes it: its menu's first
// entry, the dialog given the address and OK.
void modifyAddress(CTVWallTreeView &list, const QString &id, const QString &ip)
{
    QAbstractItemModel *rows = list.list()->model();
    QModelIndex row;
    for (int r = 0; r < rows->rowCount(); ++r)
        if (rows->index(r, 0).data(CTVWallTreeView::IdRole).toString() == id)
            row = rows->index(r, 0);
    QVERIFY(row.isValid());
    ModalSeam::setAnswerer([ip](const ModalRequest &r) {
        if (r.kind == ModalRequest::MessageBox)
            return int(QMessageBox::Ok);
        for (QWidget *w : QApplication::allWidgets())
            if (auto *dlg = qobject_cast<CMatrixDeviceEditDlg *>(w)) {
                dlg->setIp(ip);
                dlg->onOK();
                return dlg->result();
            }
        return int(QDialog::Rejected);
    });
    QTimer::singleShot(0, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        menu->actions().at(0)->trigger();
        menu->close();
    });
    list.onDeviceTreeRightClicked(row);
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
}

} // namespace

class TestTvWallScene : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<OrgFixture> m_org;
    std::unique_ptr<QTVWallScene> m_scene;
    std::unique_ptr<DecoderPreProgram> m_program;

    QTVWallScene *scene() { return m_scene.get(); }

    // A scheme with one box "A" of 100 x 80 at (100, 100), editable and selected, handles shown.
    CDecoderItem *editableBox()
    {
        m_program->windows << entry("A", QRect(100, 100, 100, 80));
        scene()->loadProgram(m_program.get());
        scene()->setEditable(true);
        CDecoderItem *box = scene()->box("A");
        mouse(scene(), QEvent::GraphicsSceneMousePress, {150, 140});
        mouse(scene(), QEvent::GraphicsSceneMouseRelease, {150, 140});
        render(scene()); // painting places and shows the handles
        return box;
    }

private slots:
    void initTestCase()
    {
        ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
        QDir(m_dir.path()).mkpath(QStringLiteral("Language"));
        CInitLanguage::instance()->init(m_dir.path());
        m_org = std::make_unique<OrgFixture>();
    }

    void init()
    {
        m_scene = std::make_unique<QTVWallScene>();
        m_scene->setSceneRect(0, 0, 400, 200);
        m_program = std::make_unique<DecoderPreProgram>();
        ModalSeam::clearRequests();
    }

    void cleanup()
    {
        m_scene.reset();
        m_program.reset();
        CMatrixSdkConnect::release();
    }

    void boxShape()
    {
        CDecoderItem box;
        QCOMPARE(box.type(), 65636);
        QCOMPARE(box.boundingRect(), QRectF(0, 0, 100, 80));
        QCOMPARE(box.handles().size(), 8);
        QList<int> order;
        for (EResizeFocus *h : box.handles()) {
            order << h->index();
            QCOMPARE(h->type(), 65537);
            QCOMPARE(h->rect(), QRectF(0, 0, 6, 6));
            QVERIFY(!h->isVisible());
        }
        QCOMPARE(order, QList<int>({0, 1, 7, 4, 3, 5, 2, 6}));
        QCOMPARE(scene()->mimeTypes(), QStringList({"application/x-qabstractitemmodeldatalist"}));
        QCOMPARE(scene()->backgroundBrush().color(), QColor(Qt::black));
    }

    // A box is named after its device, whose name another program wrote: its tip shows the
    // name as written, a tag in it being no markup and an image in it no file to read.
    void boxTipShowsNameAsWritten_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a tag") << QStringLiteral("<b>Hall</b> matrix");
        QTest::newRow("a name in angle brackets") << QStringLiteral("<Big hall> matrix");
        QTest::newRow("an image") << QStringLiteral("<img src=\"%1\"> matrix").arg(QFINDTESTDATA("tst_tvwallscene.cpp"));
    }
    void boxTipShowsNameAsWritten()
    {
        QFETCH(QString, name);
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("7", name, "10.0.0.7", "u", "p", 1, 1, 1, 8088));
        m_program->windows << entry("7", QRect(0, 0, 100, 80));
        scene()->loadProgram(m_program.get());
        QGraphicsView view(scene());
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        CDecoderItem *box = scene()->box("7");
        QVERIFY(box);
        QCOMPARE(box->title(), name);
        const QPoint at = view.mapFromScene(box->sceneBoundingRect().center());
        QTRY_COMPARE(clienttest::shownTipAt(view.viewport(), at), name);
    }

    void handlePlaces_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QPointF>("pos");
        QTest::addColumn<int>("cursor");
        QTest::newRow("top middle") << 0 << QPointF(46, 7) << int(Qt::SizeVerCursor);
        QTest::newRow("top right") << 1 << QPointF(87, 7) << int(Qt::SizeBDiagCursor);
        QTest::newRow("right middle") << 2 << QPointF(87, 36) << int(Qt::SizeHorCursor);
        QTest::newRow("bottom right") << 3 << QPointF(87, 67) << int(Qt::SizeFDiagCursor);
        QTest::newRow("bottom middle") << 4 << QPointF(46, 67) << int(Qt::SizeVerCursor);
        QTest::newRow("bottom left") << 5 << QPointF(7, 67) << int(Qt::SizeBDiagCursor);
        QTest::newRow("left middle") << 6 << QPointF(7, 36) << int(Qt::SizeHorCursor);
        QTest::newRow("top left") << 7 << QPointF(7, 7) << int(Qt::SizeFDiagCursor);
    }

    void handlePlaces()
    {
        QFETCH(int, index);
        CDecoderItem box;
        EResizeFocus handle(6, index, &box);
        handle.updatePosition();
        QTEST(handle.pos(), "pos");
        QTEST(int(handle.cursorShape()), "cursor");
    }

    // A kind-2 row dropped in edit mode: a box of 100 x 80 at the drop point, named from the
    // organisation (or the registered matrix device, or its id), and a window entry for it.
    void dropPlacesBoxes()
    {
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("7", "Hall matrix", "10.0.0.7", "u", "p", 1, 1, 1, 8088));
        scene()->setSceneRect(0, 0, 2000, 1000); // as the panel sets it
        scene()->loadProgram(m_program.get());
        scene()->setEditable(true);
        auto mime = itemViewDrag({{2, "D1001"}});
        QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDragEnter, mime.get(), {30.7, 40.2}));
        QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDragMove, mime.get(), {30.7, 40.2}));
        Qt::DropAction action = Qt::CopyAction;
        QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, mime.get(), {30.7, 40.2}, &action));
        QCOMPARE(action, Qt::IgnoreAction);
        CDecoderItem *box = scene()->box("D1001");
        QVERIFY(box);
        QCOMPARE(box->pos(), QPointF(30, 40));
        QCOMPARE(box->boundingRect(), QRectF(0, 0, 100, 80));
        QCOMPARE(box->title(), QString("Bus 101"));
        QVERIFY(box->isEditable());
        QCOMPARE(m_program->windows.size(), 1);
        QCOMPARE(m_program->windows[0]->devID, QString("D1001"));
        QCOMPARE(m_program->windows[0]->rect, QRect(30, 40, 100, 80));

        // Already on the scene: refused aloud, nothing changes.
        FancyMessageBox::instance()->setText(QString());
        QVERIFY(!clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, mime.get(), {200, 100}));
        QCOMPARE(FancyMessageBox::instance()->text(), tr_("TvWall.Device already in the scheme"));
        QCOMPARE(m_program->windows.size(), 1);
        QCOMPARE(m_program->windows[0]->rect, QRect(30, 40, 100, 80));

        // Two rows: the second box goes beside the first, as boxes may not overlap; a row of
        // another kind ends the decoding.
        auto two = itemViewDrag({{2, "7"}, {2, "X1"}, {4, "D1001C01"}, {2, "X2"}});
        QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, two.get(), {200, 100}));
        QCOMPARE(scene()->box("7")->title(), QString("Hall matrix"));
        QCOMPARE(scene()->box("X1")->title(), tr_("TvWall.Device not in this list").replace("%1", "X1")); // no device of that id here
        QCOMPARE(scene()->box("7")->pos(), QPointF(200, 100));
        QCOMPARE(scene()->box("X1")->pos(), QPointF(300, 100));
        QVERIFY(!scene()->box("X2"));
        QCOMPARE(m_program->windows.size(), 3);
        // A device of this workstation's list goes in with its address (its id is this list's
        // own); an organisation's device and one of neither without.
        QCOMPARE(m_program->windows[1]->devIP, QString("10.0.0.7"));
        QCOMPARE(m_program->windows[0]->devIP, QString());
        QCOMPARE(m_program->windows[2]->devIP, QString());

        // Dropped on a box: the first free place to its right, past every box in the way; the
        // entry holds where the box stands.
        auto onBox = itemViewDrag({{2, "X3"}});
        QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, onBox.get(), {50, 50}));
        QCOMPARE(scene()->box("X3")->pos(), QPointF(400, 50));
        QCOMPARE(m_program->windows.last()->rect, QRect(400, 50, 100, 80));
        // At the right edge: the next row down, from as far right as fits.
        auto atEdge = itemViewDrag({{2, "X4"}, {2, "X5"}});
        QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, atEdge.get(), {1950, 0}));
        QCOMPARE(scene()->box("X4")->pos(), QPointF(1950, 0));
        QCOMPARE(scene()->box("X5")->pos(), QPointF(1900, 80));
        const QList<QString> ids = {"D1001", "7", "X1", "X3", "X4", "X5"};
        for (const QString &a : ids)
            for (const QString &b : ids)
                QVERIFY2(a == b || !scene()->box(a)->sceneBoundingRect().intersects(scene()->box(b)->sceneBoundingRect()),
                         qPrintable(a + " on " + b));
    }

    // A scheme is shared, while the ids of the device list are each workstation's own: a box
    // whose id neither the organisation nor this workstation's list holds says so, a channel
    // dropped on it is refused with that word (in edit mode or not), and so is its double
    // click on the page (no empty decoder box opens). A box of a listed device is as before,
    // and one whose device the list no longer holds after it followed another writer says so.
    void anotherWorkstationsDevice()
    {
        QVERIFY(useShippedEnglish(m_dir.path()));
        const auto noLanguage = qScopeGuard([this] { leaveShippedEnglish(m_dir.path()); });
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("7", "Hall matrix", "10.0.0.7", "u", "p", 1, 1, 1, 8088));
        m_program->windows << entry("10", QRect(0, 0, 100, 80)) << entry("7", QRect(150, 0, 100, 80))
                           << entry("D1001", QRect(300, 0, 100, 80));
        scene()->loadProgram(m_program.get());
        const QString word = QStringLiteral("10: not in this workstation's TV wall device list");
        QCOMPARE(scene()->box("10")->title(), word);
        QCOMPARE(scene()->box("10")->toolTip(), word);
        QCOMPARE(scene()->box("7")->title(), QString("Hall matrix"));
        QCOMPARE(scene()->box("D1001")->title(), QString("Bus 101"));

        auto channel = itemViewDrag({{4, "D1001C01"}});
        for (bool editable : {false, true}) {
            scene()->setEditable(editable);
            FancyMessageBox::instance()->setText(QString());
            ModalSeam::clearRequests();
            QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDragEnter, channel.get(), {50, 40}));
            QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDragMove, channel.get(), {50, 40}));
            QVERIFY(!clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, channel.get(), {50, 40}));
            QCOMPARE(FancyMessageBox::instance()->text(), word);
            QCOMPARE(ModalSeam::requests().size(), 0);
        }
        // on a listed device's box, as before: taken and ignored
        FancyMessageBox::instance()->setText(QString());
        QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, channel.get(), {200, 40}));
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        QCOMPARE(m_program->windows.size(), 3);

        // the list followed another program that removed the device: its box says so
        const QString path = CMatrixSdkConnect::listPath();
        QByteArray file = readAll(path);
        const int at = file.indexOf("    <Device id=\"7\"");
        file.remove(at, file.indexOf('\n', at) + 1 - at);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        f.close();
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("8", "Gate", "10.0.0.8", "u", "p", 1, 1, 1, 8088));
        QCOMPARE(scene()->box("7")->title(), QStringLiteral("7: not in this workstation's TV wall device list"));
        QCOMPARE(m_program->windows.size(), 3); // the shared scheme keeps its entry

        // another program on the folder stored device 10 in the list file: the scheme shown
        // again names it and takes a channel on it
        file = readAll(path);
        file.replace("</DeviceList>", "    <Device id=\"10\" ip=\"10.0.0.10\" manufacturer=\"30\" title=\"Their matrix\" "
                                      "user=\"u\" password=\"\" row=\"1\" column=\"1\" vender=\"1\" port=\"8088\" />\n</DeviceList>");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(file) == file.size());
        f.close();
        scene()->loadProgram(m_program.get());
        QCOMPARE(scene()->box("10")->title(), QString("Their matrix"));
        FancyMessageBox::instance()->setText(QString());
        QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, channel.get(), {50, 40}));
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
    }

    // The device list's ids are each workstation's own: an entry carries its decoder's address
    // beside the id, and a box finds its decoder here by that address, under whatever id this
    // list gives it. An id that names a device of another address here names no device: the box
    // says so, it takes no state, title or channel of that device. A box's clicks carry its
    // entry's id, whatever device it finds here (the page asks the box which). Removed from this
    // list, the decoder a box found leaves its entry as it was.
    void boxFindsItsDecoderByAddress_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("here"); // the device the box acts on; "" none
        QTest::addColumn<QString>("title");
        QTest::newRow("placed here") << "7" << "10.0.0.7" << "7" << "Hall matrix";
        QTest::newRow("placed without an address") << "7" << "" << "7" << "Hall matrix";
        QTest::newRow("listed here under another id") << "31" << "10.0.0.7" << "7" << "Hall matrix";
        QTest::newRow("its id another device's here") << "8" << "10.0.0.7" << "7" << "Hall matrix";
        QTest::newRow("a domain spelt otherwise") << "31" << " Wall.Example " << "9" << "Lobby wall";
        QTest::newRow("its id a device of another address here") << "7" << "10.0.0.99" << "" << "7 (10.0.0.99)";
        QTest::newRow("not listed here") << "31" << "10.0.0.31" << "" << "31 (10.0.0.31)";
    }

    void boxFindsItsDecoderByAddress()
    {
        QFETCH(QString, id);
        QFETCH(QString, address);
        QFETCH(QString, here);
        QFETCH(QString, title);
        CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
        // The list file outlives the registry: the next row starts without this one's devices.
        const auto unlisted = qScopeGuard([] {
            for (const QString &id : {"7", "8", "9", "40"})
                CMatrixSdkConnect::instance()->RemoveDevice(id);
            CMatrixSdkConnect::instance()->SaveDeviceList();
        });
        QVERIFY(registry->AddDevice("7", "Hall matrix", "10.0.0.7", "u", "p", 1, 1, 1, 8088));
        QVERIFY(registry->AddDevice("8", "Gate", "10.0.0.8", "u", "p", 1, 1, 1, 8088));
        QVERIFY(registry->AddDevice("9", "Lobby wall", "wall.example", "u", "p", 1, 1, 1, 8088));
        PreProgramWnd *placed = entry(id, QRect(0, 0, 100, 80));
        placed->devIP = address;
        m_program->windows << placed;
        scene()->loadProgram(m_program.get());
        CDecoderItem *box = scene()->box(id);
        QVERIFY(box);
        const QString words = tr_("TvWall.Device not in this list").replace("%1", title);
        QCOMPARE(box->title(), here.isEmpty() ? words : title);
        QCOMPARE(box->deviceHere(), here);
        QSignalSpy twice(scene(), &QTVWallScene::doubleClicked);
        QSignalSpy right(scene(), &QTVWallScene::rightClicked);
        mouse(scene(), QEvent::GraphicsSceneMouseDoubleClick, {50, 40});
        mouse(scene(), QEvent::GraphicsSceneMousePress, {50, 40}, Qt::RightButton);
        mouse(scene(), QEvent::GraphicsSceneMouseRelease, {50, 40}, Qt::RightButton);
        QCOMPARE(twice.size(), 1);
        QCOMPARE(qvariant_cast<CDecoderItem *>(twice[0].at(0)), box);
        QCOMPARE(right.size(), 1);
        QCOMPARE(qvariant_cast<CDecoderItem *>(right[0].at(0)), box);

        // the state and title of the device of the box's id reach it only where it is its device
        for (const QString &told : {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")}) {
            scene()->onDecoderStatusChanged(told, 1);
            QCOMPARE(box->statusColor(), told == here ? qRgb(49, 135, 194) : qRgb(127, 127, 127));
            scene()->onDecoderStatusChanged(told, 0);
            scene()->onTitleChanged(told, "Renamed");
            QCOMPARE(box->title() == "Renamed", told == here);
            scene()->refreshTitles();
        }
        // a channel: refused with the box's words where it names no device here
        scene()->setEditable(true);
        auto channel = itemViewDrag({{4, "D1001C01"}});
        FancyMessageBox::instance()->setText(QString());
        QCOMPARE(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, channel.get(), {50, 40}), !here.isEmpty());
        QCOMPARE(FancyMessageBox::instance()->text(), here.isEmpty() ? words : QString());
        // the device the box finds is in the scheme: dropped again it is refused
        if (!here.isEmpty()) {
            auto again = itemViewDrag({{2, here}});
            QVERIFY(!clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, again.get(), {300, 100}));
            QCOMPARE(FancyMessageBox::instance()->text(), tr_("TvWall.Device already in the scheme"));
            QCOMPARE(m_program->windows.size(), 1);

            // removed from this workstation's list: the box says so by the entry's id and address
            scene()->onMatrixDeviceRemoved(here);
            registry->RemoveDevice(here);
            const QString gone = address.isEmpty() ? id : QStringLiteral("%1 (%2)").arg(id, address.trimmed());
            QCOMPARE(scene()->box(id), box);
            QCOMPARE(box->title(), tr_("TvWall.Device not in this list").replace("%1", gone));
            QCOMPARE(m_program->windows.size(), 1);
            QCOMPARE(m_program->windows[0]->devID, id);
            QCOMPARE(m_program->windows[0]->devIP, address);
        }
        // a decoder at its address added to this list (by hand, or found on the LAN): the box
        // finds it under the id this list gives it
        const QString address2 = address.isEmpty() ? QStringLiteral("10.0.0.40") : address;
        QVERIFY(registry->AddDevice("40", "Found", address2, "u", "p", 1, 1, 1, 8088));
        QCOMPARE(box->deviceHere(), address.isEmpty() ? QString() : QStringLiteral("40"));
        if (!address.isEmpty())
            QCOMPARE(box->title(), QStringLiteral("Found"));
        // the operator's Delete reaches the box by the entry id its clicks carry
        QVERIFY(scene()->removeDecoder(scene()->box(id)));
        QVERIFY(m_program->windows.isEmpty());
    }

    // The operator gives a decoder of this list another address (the device list's Modify,
    // which keeps its id): a box placed with an address it had before still finds it, named
    // and taking channels, also after the program starts again, and a save of its scheme
    // writes the address it has now. A device that holds that address here now is the one the
    // box finds; a box of another id, or of an address the decoder never had, finds none.
    void boxFollowsItsDecoderToANewAddress_data()
    {
        QTest::addColumn<QString>("id"); // the box's entry
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("moves"); // the addresses device 7 is given, in turn
        QTest::addColumn<QString>("taker");     // an address device 8 is given then; "" none
        QTest::addColumn<QString>("here");      // the device the box acts on; "" none
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("saved"); // the address a save of the scheme writes
        QTest::newRow("placed before a move") << "7" << "10.0.0.7" << QStringList{"10.0.0.70"} << "" << "7"
                                              << "Hall matrix" << "10.0.0.70";
        QTest::newRow("placed before two moves") << "7" << "10.0.0.7" << QStringList{"10.0.0.70", "10.0.0.71"} << ""
                                                 << "7" << "Hall matrix" << "10.0.0.71";
        QTest::newRow("placed between two moves") << "7" << "10.0.0.70" << QStringList{"10.0.0.70", "10.0.0.71"} << ""
                                                  << "7" << "Hall matrix" << "10.0.0.71";
        QTest::newRow("placed before a move back") << "7" << "10.0.0.70" << QStringList{"10.0.0.70", "10.0.0.7"} << ""
                                                   << "7" << "Hall matrix" << "10.0.0.7";
        QTest::newRow("a domain spelt otherwise") << "7" << " Hall.Example " << QStringList{"hall.example", "10.0.0.70"}
                                                  << "" << "7" << "Hall matrix" << "10.0.0.70";
        QTest::newRow("its former address another device's now") << "7" << "10.0.0.7" << QStringList{"10.0.0.70"}
                                                                 << "10.0.0.7" << "8" << "Gate" << "10.0.0.7";
        QTest::newRow("another id placed with its former address") << "31" << "10.0.0.7" << QStringList{"10.0.0.70"}
                                                                   << "" << "" << "31 (10.0.0.7)" << "10.0.0.7";
        QTest::newRow("an address it never had") << "7" << "10.0.0.99" << QStringList{"10.0.0.70"} << "" << ""
                                                 << "7 (10.0.0.99)" << "10.0.0.99";
    }

    void boxFollowsItsDecoderToANewAddress()
    {
        QFETCH(QString, id);
        QFETCH(QString, address);
        QFETCH(QStringList, moves);
        QFETCH(QString, taker);
        QFETCH(QString, here);
        QFETCH(QString, title);
        QFETCH(QString, saved);
        QVERIFY(useShippedEnglish(m_dir.path()));
        const auto noLanguage = qScopeGuard([this] { leaveShippedEnglish(m_dir.path()); });
        const auto unlisted = qScopeGuard([] {
            for (const QString &id : {"7", "8"})
                CMatrixSdkConnect::instance()->RemoveDevice(id);
            CMatrixSdkConnect::instance()->SaveDeviceList();
        });
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("7", "Hall matrix", "10.0.0.7", "u", "p", 1, 1, 1, 8088));
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("8", "Gate", "10.0.0.8", "u", "p", 1, 1, 1, 8088));
        PreProgramWnd *placed = entry(id, QRect(0, 0, 100, 80));
        placed->devIP = address;
        m_program->windows << placed;
        scene()->loadProgram(m_program.get());
        // as the page does: the device list's edits reach the boxes
        connect(CClient::instance(), &CClient::matrixDeviceTitleChanged, scene(), &QTVWallScene::onTitleChanged);
        LocalSettings &settings = CClient::instance()->localSettings();
        const bool supported = settings.SupportMatrix;
        const auto restore = qScopeGuard([&settings, supported] { settings.SupportMatrix = supported; });
        settings.SupportMatrix = true;
        {
            QWidget page;
            page.resize(200, 500);
            CTVWallTreeView list(&page);
            for (const QString &to : moves)
                modifyAddress(list, "7", to);
            if (!taker.isEmpty())
                modifyAddress(list, "8", taker);
            QCOMPARE(CMatrixSdkConnect::instance()->GetIp("7"), moves.last());
        }
        const QString words = tr_("TvWall.Device not in this list").replace("%1", title);
        auto channel = itemViewDrag({{4, "D1001C01"}});
        for (bool restarted : {false, true}) {
            if (restarted) {
                // what the list file keeps is what the next start finds
                CMatrixSdkConnect::release();
                CMatrixSdkConnect::instance()->LoadDeviceList();
                scene()->loadProgram(m_program.get());
            }
            CDecoderItem *box = scene()->box(id);
            QVERIFY(box);
            QCOMPARE(box->deviceHere(), here);
            QCOMPARE(box->title(), here.isEmpty() ? words : title);
            // a merge question names it so
            QCOMPARE(CDecoderItem::nameFor(*placed), title);
            // a channel dropped on it: taken where it finds its device, else refused with its words
            scene()->setEditable(true);
            FancyMessageBox::instance()->setText(QString());
            QCOMPARE(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, channel.get(), {50, 40}), !here.isEmpty());
            QCOMPARE(FancyMessageBox::instance()->text(), here.isEmpty() ? words : QString());
            scene()->setEditable(false);
        }
        QCOMPARE(CDecoderItem::takeCurrentAddress(*placed), saved != address);
        QCOMPARE(placed->devIP, saved);
        QCOMPARE(scene()->box(id)->deviceHere(), here);
    }

    // Two workstations' lists give their own decoders one id: a scheme holds a box of the other
    // workstation's decoder (its id 10, its address) and this workstation places its own decoder
    // 10. Both are the scheme's, each with a box of its own that finds its decoder by its
    // address; the operator's Delete takes out only the box it names, and a drop of a decoder
    // already in the scheme is still refused.
    void twoDecodersUnderOneId_data()
    {
        QTest::addColumn<bool>("theirsListed"); // this list holds the other's decoder (as 11)
        QTest::newRow("theirs listed here under another id") << true;
        QTest::newRow("theirs not listed here") << false;
    }
    void twoDecodersUnderOneId()
    {
        QFETCH(bool, theirsListed);
        CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
        const auto unlisted = qScopeGuard([] {
            for (const QString &id : {"10", "11"})
                CMatrixSdkConnect::instance()->RemoveDevice(id);
            CMatrixSdkConnect::instance()->SaveDeviceList();
        });
        QVERIFY(registry->AddDevice("10", "Own matrix", "10.0.0.10", "u", "p", 1, 1, 1, 8088));
        if (theirsListed)
            QVERIFY(registry->AddDevice("11", "Their matrix", "10.0.0.5", "u", "p", 1, 1, 1, 8088));
        PreProgramWnd *theirs = entry("10", QRect(0, 0, 100, 80));
        theirs->devIP = QStringLiteral("10.0.0.5");
        m_program->windows << theirs;
        scene()->loadProgram(m_program.get());
        scene()->setEditable(true);
        const auto boxOf = [this](const PreProgramWnd *w) -> CDecoderItem * {
            for (CDecoderItem *box : scene()->boxes())
                if (box->window() == w)
                    return box;
            return nullptr;
        };
        const QString theirsHere = theirsListed ? QStringLiteral("11") : QString();
        const QString theirTitle = theirsListed ? QStringLiteral("Their matrix")
                                                : tr_("TvWall.Device not in this list").replace("%1", "10 (10.0.0.5)");

        auto own = itemViewDrag({{2, "10"}});
        FancyMessageBox::instance()->setText(QString());
        QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, own.get(), {200, 100}));
        QCOMPARE(FancyMessageBox::instance()->text(), QString());
        QCOMPARE(m_program->windows.size(), 2);
        PreProgramWnd *mine = m_program->windows.at(1);
        QCOMPARE(mine->devID, QStringLiteral("10"));
        QCOMPARE(mine->devIP, QStringLiteral("10.0.0.10"));

        // Shown again: a box each, each finding its own decoder.
        for (bool again : {false, true}) {
            if (again)
                scene()->loadProgram(m_program.get());
            QCOMPARE(scene()->boxes().size(), 2);
            QVERIFY(boxOf(theirs) && boxOf(mine));
            QCOMPARE(boxOf(theirs)->deviceHere(), theirsHere);
            QCOMPARE(boxOf(theirs)->title(), theirTitle);
            QCOMPARE(boxOf(mine)->deviceHere(), QStringLiteral("10"));
            QCOMPARE(boxOf(mine)->title(), QStringLiteral("Own matrix"));
        }
        scene()->setEditable(true);
        // Each decoder is in the scheme once.
        for (const QString &id : {QStringLiteral("10"), theirsHere}) {
            if (id.isEmpty())
                continue;
            auto again = itemViewDrag({{2, id}});
            QVERIFY(!clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, again.get(), {300, 100}));
            QCOMPARE(FancyMessageBox::instance()->text(), tr_("TvWall.Device already in the scheme"));
            QCOMPARE(m_program->windows.size(), 2);
        }

        // Delete on this workstation's box takes out its entry alone.
        QVERIFY(scene()->removeDecoder(boxOf(mine)));
        QCOMPARE(m_program->windows, QList<PreProgramWnd *>{theirs});
        QCOMPARE(scene()->boxes().size(), 1);
        QCOMPARE(scene()->boxes().first()->window(), theirs);
        QCOMPARE(scene()->boxes().first()->title(), theirTitle);
    }

    void dragEnterByLastRow_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("moveAccepted");
        QTest::newRow("device entry") << Rows{{2, "D1"}} << true;
        QTest::newRow("channel") << Rows{{4, "C1"}} << false;
        QTest::newRow("entry, then channel") << Rows{{2, "D1"}, {4, "C1"}} << false;
    }

    void dragEnterByLastRow()
    {
        QFETCH(Rows, rows);
        auto mime = itemViewDrag(rows);
        Qt::DropAction action = Qt::CopyAction;
        QVERIFY(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDragEnter, mime.get(), {5, 5}, &action));
        QCOMPARE(action, Qt::IgnoreAction);
        QTEST(clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDragMove, mime.get(), {5, 5}), "moveAccepted");
    }

    void dropOutsideEditMode()
    {
        scene()->loadProgram(m_program.get());
        auto mime = itemViewDrag({{2, "D1001"}});
        clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, mime.get(), {10, 10});
        QVERIFY(!scene()->box("D1001"));
        QVERIFY(m_program->windows.isEmpty());
        const auto boxes = ModalSeam::requests();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes[0].title, CInitLanguage::instance()->translate("System.Prompt"));
        QCOMPARE(boxes[0].text, CInitLanguage::instance()->translate("PleaseClickEditAttempt"));

        // Editable but without a scheme: nothing, and no box.
        QTVWallScene empty;
        empty.setEditable(true);
        clienttest::sceneDrag(&empty, QEvent::GraphicsSceneDrop, mime.get(), {10, 10});
        QVERIFY(empty.boxes().isEmpty());
        QCOMPARE(ModalSeam::requests().size(), 1);
    }

    // Each handle moves its edges; the entry takes the new rectangle on release.
    void resizeByHandle_data()
    {
        QTest::addColumn<QPointF>("grab");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QRect>("result");
        QTest::newRow("top middle up") << QPointF(149, 110) << QPointF(0, -10) << QRect(100, 90, 100, 90);
        QTest::newRow("bottom right out") << QPointF(190, 170) << QPointF(20, 10) << QRect(100, 100, 120, 90);
        QTest::newRow("bottom left out") << QPointF(110, 170) << QPointF(-10, 0) << QRect(90, 100, 110, 80);
        QTest::newRow("top left in") << QPointF(110, 110) << QPointF(10, 5) << QRect(110, 105, 90, 75);
        // The painted box may shrink to 20, the whole box to 32; 19 leaves the outline as it was.
        QTest::newRow("right middle to 20") << QPointF(190, 139) << QPointF(-68, 0) << QRect(100, 100, 32, 80);
        QTest::newRow("right middle to 19") << QPointF(190, 139) << QPointF(-69, 0) << QRect(100, 100, 100, 80);
    }

    void resizeByHandle()
    {
        QFETCH(QPointF, grab);
        QFETCH(QPointF, offset);
        CDecoderItem *box = editableBox();
        QVERIFY(box->isSelected());
        QVERIFY(box->handles().first()->isVisible());
        mouse(scene(), QEvent::GraphicsSceneMousePress, grab);
        mouse(scene(), QEvent::GraphicsSceneMouseMove, grab + offset);
        mouse(scene(), QEvent::GraphicsSceneMouseRelease, grab + offset);
        QTEST(m_program->windows[0]->rect, "result");
        QFETCH(QRect, result);
        QCOMPARE(box->pos(), QPointF(result.topLeft()));
        QCOMPARE(box->boundingRect(), QRectF(0, 0, result.width(), result.height()));
    }

    // A box moved into another stops at its last free place and lands there.
    void movesDoNotOverlap()
    {
        m_program->windows << entry("A", QRect(0, 0, 100, 80)) << entry("B", QRect(200, 0, 100, 80));
        scene()->loadProgram(m_program.get());
        scene()->setEditable(true);
        CDecoderItem *b = scene()->box("B");
        mouse(scene(), QEvent::GraphicsSceneMousePress, {250, 40});
        QVERIFY(b->isSelected());
        mouse(scene(), QEvent::GraphicsSceneMouseMove, {200, 40});
        mouse(scene(), QEvent::GraphicsSceneMouseMove, {140, 40}); // would overlap A
        mouse(scene(), QEvent::GraphicsSceneMouseRelease, {140, 40});
        QCOMPARE(b->pos(), QPointF(150, 0));
        QCOMPARE(m_program->windows[1]->rect, QRect(150, 0, 100, 80));
        QCOMPARE(m_program->windows[0]->rect, QRect(0, 0, 100, 80));

        // A free move goes the whole way.
        mouse(scene(), QEvent::GraphicsSceneMousePress, {200, 40});
        mouse(scene(), QEvent::GraphicsSceneMouseMove, {220, 90});
        mouse(scene(), QEvent::GraphicsSceneMouseRelease, {220, 90});
        QCOMPARE(m_program->windows[1]->rect, QRect(170, 50, 100, 80));
    }

    void clicksAndEditMode()
    {
        m_program->windows << entry("A", QRect(100, 100, 100, 80));
        scene()->loadProgram(m_program.get());
        CDecoderItem *box = scene()->box("A");
        QVERIFY(!box->isEditable()); // until setEditable
        QSignalSpy right(scene(), &QTVWallScene::rightClicked);
        QSignalSpy twice(scene(), &QTVWallScene::doubleClicked);

        // Outside edit mode a left press neither selects nor moves.
        mouse(scene(), QEvent::GraphicsSceneMousePress, {150, 140});
        mouse(scene(), QEvent::GraphicsSceneMouseMove, {170, 160});
        mouse(scene(), QEvent::GraphicsSceneMouseRelease, {170, 160});
        QVERIFY(!box->isSelected());
        QCOMPARE(box->pos(), QPointF(100, 100));
        mouse(scene(), QEvent::GraphicsSceneMousePress, {150, 140}, Qt::RightButton);
        mouse(scene(), QEvent::GraphicsSceneMouseRelease, {150, 140}, Qt::RightButton);
        QCOMPARE(right.size(), 1);
        QCOMPARE(qvariant_cast<CDecoderItem *>(right[0].at(0)), box);

        scene()->setEditable(true);
        QVERIFY(box->isEditable());
        mouse(scene(), QEvent::GraphicsSceneMousePress, {150, 140}, Qt::RightButton);
        mouse(scene(), QEvent::GraphicsSceneMouseRelease, {150, 140}, Qt::RightButton);
        QCOMPARE(right.size(), 2);
        mouse(scene(), QEvent::GraphicsSceneMouseDoubleClick, {150, 140});
        QCOMPARE(twice.size(), 1);
        QCOMPARE(qvariant_cast<CDecoderItem *>(twice[0].at(0)), box);
    }

    // Channel rows may be dropped on an editable box (taken and ignored); others are refused.
    void dropOnBox_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("channels") << Rows{{3, "D1004"}, {4, "D1001C01"}, {5, "D1001C09"}} << true;
        QTest::newRow("device entry") << Rows{{2, "X"}} << false;
        QTest::newRow("channel, then department") << Rows{{4, "D1001C01"}, {0, "1"}} << false;
    }

    void dropOnBox()
    {
        QFETCH(Rows, rows);
        CDecoderItem box;
        auto mime = itemViewDrag(rows);
        QGraphicsSceneDragDropEvent enter(QEvent::GraphicsSceneDragEnter);
        enter.setMimeData(mime.get());
        scene()->addItem(&box);
        scene()->sendEvent(&box, &enter);
        QVERIFY(!enter.isAccepted());
        box.setEditable(true);
        scene()->sendEvent(&box, &enter);
        QVERIFY(enter.isAccepted());
        QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
        drop.setMimeData(mime.get());
        drop.setDropAction(Qt::CopyAction);
        scene()->sendEvent(&box, &drop);
        QTEST(drop.isAccepted(), "accepted");
        if (drop.isAccepted())
            QCOMPARE(drop.dropAction(), Qt::IgnoreAction);
        scene()->removeItem(&box);
    }

    // A device removed from this workstation's list (told before it goes, as the list does) is
    // taken out of no scheme: the schemes are shared, and the next save of any of them would
    // carry the removal. Its box stays, says the device is not in this list and is refused as
    // such; the operator's Delete in edit mode takes it and every entry of it out.
    void removalsAndStates()
    {
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("A", "Hall matrix", "10.0.0.1", "u", "p", 1, 1, 1, 8088));
        m_program->windows << entry("A", QRect(0, 0, 100, 80)) << entry("B", QRect(200, 0, 100, 80))
                           << entry("A", QRect(0, 100, 100, 80));
        // Boxes on the scene, not only those the scene names: a second entry of a device adds
        // none (one left out of the map would outlive the entries removed below).
        auto boxesOnScene = [this] {
            int n = 0;
            for (QGraphicsItem *item : scene()->items())
                n += item->type() == CDecoderItem::Type;
            return n;
        };
        scene()->loadProgram(m_program.get());
        QCOMPARE(scene()->boxes().size(), 2);
        QCOMPARE(boxesOnScene(), 2);
        QVERIFY(!scene()->removeDecoder(scene()->box("Z")));
        QCOMPARE(m_program->windows.size(), 3);
        QCOMPARE(scene()->box("A")->title(), QString("Hall matrix"));
        scene()->onDecoderStatusChanged("A", 1);
        QCOMPARE(scene()->box("A")->statusColor(), qRgb(49, 135, 194));

        scene()->onMatrixDeviceRemoved("A");
        CMatrixSdkConnect::instance()->RemoveDevice("A");
        const QString unlisted = tr_("TvWall.Device not in this list").replace("%1", "A");
        QVERIFY(scene()->box("A"));
        QCOMPARE(scene()->box("A")->title(), unlisted);
        QCOMPARE(scene()->box("A")->statusColor(), qRgb(127, 127, 127));
        QCOMPARE(m_program->windows.size(), 3);
        QCOMPARE(boxesOnScene(), 2);
        auto channel = itemViewDrag({{4, "D1001C01"}});
        FancyMessageBox::instance()->setText(QString());
        QVERIFY(!clienttest::sceneDrag(scene(), QEvent::GraphicsSceneDrop, channel.get(), {50, 40}));
        QCOMPARE(FancyMessageBox::instance()->text(), unlisted);

        QVERIFY(scene()->removeDecoder(scene()->box("A")));
        QVERIFY(!scene()->box("A"));
        QCOMPARE(boxesOnScene(), 1);
        QCOMPARE(m_program->windows.size(), 1);
        QCOMPARE(m_program->windows[0]->devID, QString("B"));

        scene()->onDecoderStatusChanged("B", 1);
        QCOMPARE(scene()->box("B")->statusColor(), qRgb(49, 135, 194));
        scene()->onDecoderStatusChanged("B", 0);
        QCOMPARE(scene()->box("B")->statusColor(), qRgb(127, 127, 127));
        scene()->onTitleChanged("B", "Lobby");
        QCOMPARE(scene()->box("B")->title(), QString("Lobby"));
        scene()->onTitleChanged("Z", "None");

        // Cleared, the scene lets go of the program too: its owner may delete it next (a fetch
        // that replaces the schemes), and a drop must not reach it then.
        scene()->clear();
        QVERIFY(scene()->boxes().isEmpty());
        QVERIFY(!scene()->program());
        QCOMPARE(m_program->windows.size(), 1);
    }

    // The picture: black ground, the fill in the state colour inside a white outline, inset by
    // the margin.
    void renderedPixels()
    {
        m_program->windows << entry("D1001", QRect(10, 10, 100, 80)) << entry("X", QRect(200, 50, 100, 80));
        scene()->loadProgram(m_program.get());
        scene()->onDecoderStatusChanged("D1001", 1);
        const QImage image = render(scene());
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::black));
        QCOMPARE(image.pixelColor(10 + 2, 10 + 2), QColor(Qt::black));       // inside the margin
        QCOMPARE(image.pixelColor(10 + 6, 10 + 40), QColor(Qt::white));      // left edge of the outline
        QCOMPARE(image.pixelColor(10 + 9, 10 + 9), QColor(49, 135, 194));    // online fill
        QCOMPARE(image.pixelColor(200 + 9, 50 + 9), QColor(127, 127, 127)); // offline fill
        QCOMPARE(image.pixelColor(350, 190), QColor(Qt::black));
    }

    // A box's name stays inside its outline, wrapped or smaller where the box is narrow, and is
    // drawn: light pixels inside the fill, none past the outline.
    void titleStaysInsideTheBox_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::newRow("dropped size") << QRect(10, 10, 100, 80);
        QTest::newRow("narrow") << QRect(10, 10, 60, 80);
        QTest::newRow("low") << QRect(10, 10, 100, 34);
    }
    void titleStaysInsideTheBox()
    {
        QFETCH(QRect, rect);
        QVERIFY(CMatrixSdkConnect::instance()->AddDevice("7", "Demo decoder", "10.0.0.7", "u", "p", 1, 1, 1, 8088));
        m_program->windows << entry("7", rect);
        scene()->loadProgram(m_program.get());
        QCOMPARE(scene()->box("7")->title(), QString("Demo decoder"));
        QFont large;
        large.setPointSize(12);
        scene()->setFont(large);
        const QImage image = render(scene());
        const int m = int(scene()->box("7")->margin());
        // the outline's pen runs along the right and bottom edges of the filled box
        const QRect outline = rect.adjusted(m, m, -m + 1, -m + 1);
        const QRect fill = outline.adjusted(1, 1, -1, -1);
        int inside = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x) {
                const bool light = qGray(image.pixel(x, y)) > 200;
                if (fill.contains(x, y))
                    inside += light;
                else if (!outline.contains(x, y))
                    QVERIFY2(!light, qPrintable(QStringLiteral("light pixel at %1,%2").arg(x).arg(y)));
            }
        QVERIFY(inside > 20);
    }
};

QTEST_MAIN(TestTvWallScene)
#include "tst_tvwallscene.moc"
