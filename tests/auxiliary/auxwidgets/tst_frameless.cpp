// Frameless widgets: hit test with its 3-pixel margins, moving and resizing inside the
// bounds with the 25-pixel minimum, the close button; and the other small widgets.
#include "cframelesswidget.h"
#include "cinitlanguage.h"
#include "helper_mouse.h"

#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QtTest>


namespace {

const QRect kBounds(10, 20, 300, 200); // right 309, bottom 219

// Accepts enter and move so that the drop is delivered, then counts the drops.
class DropScene : public QGraphicsScene
{
public:
    int drops = 0;

protected:
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override { event->accept(); }
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override { event->accept(); }
    void dropEvent(QGraphicsSceneDragDropEvent *event) override
    {
        ++drops;
        event->accept();
    }
};

} // namespace

class TestFrameless : public QObject
{
    Q_OBJECT

    QWidget *m_parent = nullptr;

    // Each widget is a child of m_parent, so cleanup's delete of the parent frees it.
    CFramelessWidget *make(bool closeButton = false)
    {
        auto *w = new CFramelessWidget(kBounds, m_parent, closeButton);
        w->show();
        return w;
    }

    // Hover at `at` (choosing the direction), press there, move by d, and release.
    static void drag(CFramelessWidget *w, const QPoint &at, const QPoint &d, bool releaseAfter = true)
    {
        // The hover move chooses the direction. The press then keeps it for the drag, and the move
        // reports the left button as held.
        AuxTest::move(w, at);
        AuxTest::press(w, at);
        AuxTest::move(w, at + d, Qt::LeftButton);
        if (releaseAfter)
            AuxTest::release(w, at + d);
    }

private slots:
    // The language setup supplies the skin path that the close-button test checks.
    void initTestCase() { CInitLanguage::instance()->init(clienttest::appDir()); }
    void init()
    {
        m_parent = new QWidget;
        m_parent->resize(400, 300);
        m_parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_parent));
    }
    void cleanup() { delete m_parent; }

    void startsAtBoundsCorner()
    {
        CFramelessWidget *w = make();
        // A new widget is 100 × 100 at the bounds' top-left.
        QCOMPARE(w->geometry(), QRect(10, 20, 100, 100));
        QVERIFY(w->hasMouseTracking());
        QVERIFY(!w->closeButton());
        QCOMPARE(w->cursorShape(), Qt::ArrowCursor);
    }

    // Directions seen here: 0 moves, 1 left, 2 right, 3 top, 4 bottom, 6 bottom-left, 7
    // bottom-right, 8 top-right. Within 3 pixels of an edge counts as the edge: x ≤ 3 on the left
    // and x ≥ 97 on the right of a 100-wide widget.
    void hitTest_data()
    {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("cursor");
        // The top-left corner gives a move, and (3, 3) resolves to the left edge rather than to a
        // corner.
        QTest::newRow("top-left corner moves") << QPoint(1, 1) << 0 << int(Qt::SizeAllCursor);
        QTest::newRow("inside moves") << QPoint(50, 50) << 0 << int(Qt::SizeAllCursor);
        QTest::newRow("left edge") << QPoint(1, 50) << 1 << int(Qt::SizeHorCursor);
        QTest::newRow("left edge at the margin") << QPoint(3, 50) << 1 << int(Qt::SizeHorCursor);
        QTest::newRow("just inside the left margin") << QPoint(4, 50) << 0 << int(Qt::SizeAllCursor);
        QTest::newRow("right edge") << QPoint(97, 50) << 2 << int(Qt::SizeHorCursor);
        QTest::newRow("just inside the right margin") << QPoint(96, 50) << 0 << int(Qt::SizeAllCursor);
        QTest::newRow("top edge") << QPoint(50, 1) << 3 << int(Qt::SizeVerCursor);
        QTest::newRow("bottom edge") << QPoint(50, 98) << 4 << int(Qt::SizeVerCursor);
        QTest::newRow("bottom-left") << QPoint(1, 98) << 6 << int(Qt::SizeBDiagCursor);
        QTest::newRow("bottom-right") << QPoint(98, 98) << 7 << int(Qt::SizeFDiagCursor);
        QTest::newRow("top-right") << QPoint(98, 1) << 8 << int(Qt::SizeBDiagCursor);
        QTest::newRow("corner of the margins is an edge") << QPoint(3, 3) << 1 << int(Qt::SizeHorCursor);
    }
    void hitTest()
    {
        QFETCH(QPoint, pos);
        QFETCH(int, direction);
        QFETCH(int, cursor);
        CFramelessWidget *w = make();
        AuxTest::move(w, pos);
        QCOMPARE(w->direction(), direction);
        QCOMPARE(int(w->cursorShape()), cursor);
        QCOMPARE(int(w->cursor().shape()), cursor);
        // Leaving the widget resets the cursor to the arrow.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(w, &leave);
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
    }

    void moveStaysInBounds_data()
    {
        QTest::addColumn<QPoint>("d");
        QTest::addColumn<QPoint>("pos");
        QTest::newRow("a little") << QPoint(15, 10) << QPoint(65, 60);
        QTest::newRow("far left") << QPoint(-1000, 0) << QPoint(10, 50);
        // Clamped so the right edge stays at 309: x = 309 − 100 = 209. Likewise down: y = 219 −
        // 100 = 119.
        QTest::newRow("far right") << QPoint(1000, 0) << QPoint(209, 50); // B.right - width
        QTest::newRow("far up") << QPoint(0, -1000) << QPoint(50, 20);
        QTest::newRow("far down") << QPoint(0, 1000) << QPoint(50, 119);
    }
    void moveStaysInBounds()
    {
        QFETCH(QPoint, d);
        QFETCH(QPoint, pos);
        CFramelessWidget *w = make();
        w->move(50, 50);
        drag(w, QPoint(50, 50), d);
        QCOMPARE(w->pos(), pos);
        QCOMPARE(w->size(), QSize(100, 100));
        // The drag's cursor shape is dropped on release.
        QCOMPARE(w->cursorShape(), Qt::ArrowCursor); // after the release
    }

    void resizeByEdge_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPoint>("d");
        QTest::addColumn<QRect>("geometry");
        // the widget starts at (50, 50, 100, 100): right 149, bottom 149
        QTest::newRow("right edge grows") << QPoint(98, 50) << QPoint(20, 0) << QRect(50, 50, 120, 100);
        QTest::newRow("right edge to the minimum") << QPoint(98, 50) << QPoint(-1000, 0) << QRect(50, 50, 25, 100);
        // Worked: the right edge stops at 309, so width = 309 − 50 + 1 − 1 = 259. The left edge
        // can reach x = 10 while the right stays at 149, giving width 139.
        QTest::newRow("right edge to the bounds") << QPoint(98, 50) << QPoint(1000, 0) << QRect(50, 50, 259, 100);
        // Dragging the left edge inward keeps the right edge at 149 and stops at the 25-pixel
        // minimum: x = 149 − 25 + 1 = 124 … given as 124 with width 25.
        QTest::newRow("left edge to the minimum") << QPoint(1, 50) << QPoint(1000, 0) << QRect(124, 50, 25, 100);
        QTest::newRow("left edge to the bounds") << QPoint(1, 50) << QPoint(-1000, 0) << QRect(10, 50, 139, 100);
        QTest::newRow("top edge above the bounds") << QPoint(50, 1) << QPoint(0, -1000) << QRect(50, 20, 100, 129);
        QTest::newRow("top edge to the minimum") << QPoint(50, 1) << QPoint(0, 1000) << QRect(50, 124, 100, 25);
        QTest::newRow("bottom edge to the bounds") << QPoint(50, 98) << QPoint(0, 1000) << QRect(50, 50, 100, 169);
        QTest::newRow("bottom edge to the minimum") << QPoint(50, 98) << QPoint(0, -1000) << QRect(50, 50, 100, 25);
        QTest::newRow("bottom-right") << QPoint(98, 98) << QPoint(20, 30) << QRect(50, 50, 120, 130);
        QTest::newRow("bottom-left") << QPoint(1, 98) << QPoint(-10, 10) << QRect(40, 50, 110, 110);
        QTest::newRow("top-right") << QPoint(98, 1) << QPoint(10, -10) << QRect(50, 40, 110, 110);
        // Both axes are clamped separately: width and height stop at 25, and the top moves to 124.
        QTest::newRow("top-right to the minimum") << QPoint(98, 1) << QPoint(-1000, 1000) << QRect(50, 124, 25, 25);
    }
    void resizeByEdge()
    {
        QFETCH(QPoint, at);
        QFETCH(QPoint, d);
        QFETCH(QRect, geometry);
        CFramelessWidget *w = make();
        w->move(50, 50);
        drag(w, at, d);
        QCOMPARE(w->geometry(), geometry);
    }

    // Size is measured from the press point. After moves to +10 and then +20 the width is 100 +
    // 20, not 100 + 30.
    void resizeCountsFromThePress()
    {
        CFramelessWidget *w = make();
        w->move(50, 50);
        drag(w, QPoint(98, 50), QPoint(10, 0), false);
        QCOMPARE(w->width(), 110);
        AuxTest::move(w, QPoint(98 + 20, 50), Qt::LeftButton); // total travel 20, not 10 + 20
        QCOMPARE(w->width(), 120);
    }

    // Pressing and moving with the right button changes neither position nor size.
    void rightButtonDoesNothing()
    {
        CFramelessWidget *w = make(true);
        w->move(50, 50);
        AuxTest::move(w, QPoint(50, 50));
        AuxTest::press(w, QPoint(50, 50), Qt::RightButton);
        AuxTest::move(w, QPoint(150, 90), Qt::RightButton);
        QCOMPARE(w->geometry(), QRect(50, 50, 100, 100));
    }

    // The 20 × 20 close button uses the skin's sys_cls.png, stays at (0, 0) after a bottom-right
    // resize, and hides the widget when clicked.
    void closeButton()
    {
        CFramelessWidget *w = make(true);
        QToolButton *button = w->closeButton();
        QVERIFY(button);
        QCOMPARE(button->size(), QSize(20, 20));
        QVERIFY(button->styleSheet().contains(CInitLanguage::instance()->skinPath()
                                              + "/buttons/sys_cls.png"));
        w->move(50, 50);
        drag(w, QPoint(98, 98), QPoint(30, 30));
        QCOMPARE(button->pos(), QPoint(0, 0));
        button->click();
        QVERIFY(!w->isVisible());
    }

    // This variant has a close button and a filled white background, and setCoverageRect places it
    // without the bounds clamp.
    void coverageWidget()
    {
        CRegionalCoverageWidget w(kBounds, m_parent);
        QVERIFY(w.closeButton());
        QVERIFY(w.autoFillBackground());
        QCOMPARE(w.palette().color(QPalette::Window), QColor(255, 255, 255));
        w.setCoverageRect(QRect(0, 0, 500, 500)); // not held to the bounds
        QCOMPARE(w.geometry(), QRect(0, 0, 500, 500));
    }

    // addOperation ignores null. A real button joins the zero-spacing layout and is reparented to
    // the row.
    void operationRow()
    {
        CItemOperationWidget row;
        QCOMPARE(row.objectName(), QString("ItemOperationWidget"));
        row.addOperation(nullptr, 3);
        QCOMPARE(row.layout()->count(), 0);
        auto *button = new QToolButton;
        row.addOperation(button, 4);
        QCOMPARE(row.layout()->count(), 1);
        QCOMPARE(button->parentWidget(), &row);
        QCOMPARE(row.layout()->spacing(), 0);
    }

    // The dock's label is sized 206 × 119 and shows a non-null picture.
    void leftTopDockShowsTheSkinPicture()
    {
        CLeftTopDock dock;
        auto *label = dock.findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->size(), QSize(206, 119));
        QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());
    }

    // A drag entering the view's viewport and a drop there reach the scene. DropScene accepts the
    // enter, and one drop is counted.
    void tvWallHandsDropsToTheScene()
    {
        DropScene scene;
        QTVWall view;
        view.setScene(&scene);
        view.resize(200, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QMimeData mime;
        mime.setText("x");
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &drop);
        QCOMPARE(scene.drops, 1);
    }
};

QTEST_MAIN(TestFrameless)
#include "tst_frameless.moc"
