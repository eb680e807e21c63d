#include <QtTest>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScopeGuard>
#include <QStyleHints>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include "ctitlebar.h"
#include "doubleclick.h"
#include "textfit.h"

namespace {
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent ev(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

// Press at `from` on the bar, then move the mouse by `delta` in global coordinates.
void drag(QWidget *bar, const QPoint &from, const QPoint &delta, Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint globalFrom = bar->mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(globalFrom), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + delta), QPointF(globalFrom + delta),
                     Qt::NoButton, button, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + delta),
                        QPointF(globalFrom + delta), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
}

struct Window
{
    QDialog dialog;
    CDialogTitle *bar;
    explicit Window(const QRect &geometry = QRect(100, 100, 400, 300))
    {
        dialog.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        bar = new CDialogTitle(&dialog);
        bar->setFixedHeight(40);
        bar->setSkinPath(QString());
        auto *layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(bar);
        layout->addStretch();
        dialog.setGeometry(geometry);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
};
} // namespace

class TestTitleBar : public QObject
{
    Q_OBJECT
private slots:
    void objectNamesAndButtons()
    {
        Window w;
        QCOMPARE(w.bar->objectName(), QString("DlgTitleBar"));
        QCOMPARE(w.bar->minButton()->objectName(), QString("SysMin"));
        QCOMPARE(w.bar->maxButton()->objectName(), QString("SysMax"));
        QCOMPARE(w.bar->closeButton()->objectName(), QString("SysClose"));
        for (QToolButton *b : {w.bar->minButton(), w.bar->maxButton(), w.bar->closeButton()}) {
            // 30 x 30, but no higher than the bar: a lower bar would cut them.
            QCOMPARE(b->size(), QSize(30, qMin(30, w.bar->height())));
            QVERIFY(b->autoRaise());
        }
        // A dialog title has no minimise button.
        QVERIFY(w.bar->minButton()->isHidden());
        QVERIFY(w.bar->maxButton()->isCheckable());
    }

    void buttonPlacementKeepsGaps()
    {
        Window w;
        w.bar->resize(400, 40);
        // From the right: 20 px margin, then close, maximise, minimise, 30 px each.
        QCOMPARE(w.bar->closeButton()->pos(), QPoint(400 - 20 - 30, 5));
        QCOMPARE(w.bar->maxButton()->pos(), QPoint(400 - 20 - 60, 5));
        QCOMPARE(w.bar->minButton()->pos(), QPoint(400 - 20 - 90, 5));
        w.bar->hideMaxButton();
        w.bar->setMinButtonVisible(true);
        w.bar->resize(300, 40);
        QCOMPARE(w.bar->closeButton()->x() - w.bar->minButton()->x(), 60);
    }

    void setTitleNamesTheWindow()
    {
        Window w;
        w.bar->setTitle("Alarm link");
        QCOMPARE(w.dialog.windowTitle(), QString("Alarm link"));
        QCOMPARE(w.bar->title(), QString("Alarm link"));
    }

    void closeHidesAndEmitsClosed()
    {
        Window w;
        QSignalSpy closed(w.bar, &CDialogTitle::closed);
        QSignalSpy finished(&w.dialog, &QDialog::finished);
        QTest::mouseClick(w.bar->closeButton(), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!w.dialog.isVisible());
        // Hidden, not deleted or finished.
        QCOMPARE(finished.count(), 0);
    }

    // A double-click on a window's close mark closes that window only. The window behind it, of
    // the same place and size (the playback window over the main window), has its own close
    // mark under the point once the first click has hidden the front one: the second press
    // does not close it too, and a later click on it does.
    void doubleClickOnCloseClosesOneWindow()
    {
        Window back;
        Window front;
        front.dialog.raise();
        QSignalSpy backClosed(back.bar, &CDialogTitle::closed);
        QSignalSpy frontClosed(front.bar, &CDialogTitle::closed);
        QToolButton *mark = front.bar->closeButton();
        QCOMPARE(mark->mapToGlobal(mark->rect().center()),
                 back.bar->closeButton()->mapToGlobal(back.bar->closeButton()->rect().center()));
        clienttest::doubleClickThroughWindows(mark, mark->rect().center());
        QCOMPARE(frontClosed.count(), 1);
        QVERIFY(!front.dialog.isVisible());
        QCOMPARE(backClosed.count(), 0);
        QVERIFY(back.dialog.isVisible());
        QTest::mouseClick(back.bar->closeButton(), Qt::LeftButton);
        QCOMPARE(backClosed.count(), 1);
    }

    // The bar's buttons are the mouse's. A window shown whose list is disabled, or whose buttons
    // take no focus when clicked, gave the keyboard to the first of them: Space then closed it
    // (and a dialog closed so lets its unsaved edits go), or maximised or minimised it.
    void keysNeverPressTheButtons_data()
    {
        QTest::addColumn<bool>("withField");
        QTest::newRow("nothing else takes the keyboard") << false;
        QTest::newRow("a field beside a disabled list") << true;
    }

    void keysNeverPressTheButtons()
    {
        QFETCH(bool, withField);
        // Tab goes to every control, as on the desktop (the offscreen platform would skip buttons).
        QStyleHints *hints = QGuiApplication::styleHints();
        const Qt::TabFocusBehavior before = hints->tabFocusBehavior();
        hints->setTabFocusBehavior(Qt::TabFocusAllControls);
        const auto restore = qScopeGuard([&] { hints->setTabFocusBehavior(before); });
        Window w;
        w.bar->setMinButtonVisible(true);
        w.bar->setMaxButtonVisible(true);
        auto *list = new QTreeWidget(&w.dialog);
        list->setEnabled(false);
        w.dialog.layout()->addWidget(list);
        if (withField)
            w.dialog.layout()->addWidget(new QLineEdit(&w.dialog));
        w.dialog.hide();
        w.dialog.show();
        w.dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.dialog));
        QSignalSpy closed(w.bar, &CDialogTitle::closed);
        for (int i = 0; i < 6; ++i) {
            QWidget *target = w.dialog.focusWidget() ? w.dialog.focusWidget() : &w.dialog;
            for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return})
                QTest::keyClick(target, key);
            QTest::keyClick(target, Qt::Key_Tab);
        }
        QCOMPARE(closed.count(), 0);
        QVERIFY(w.dialog.isVisible());
        QVERIFY(!w.bar->isMaximized());
        QVERIFY(!(w.dialog.windowState() & Qt::WindowMinimized));
    }

    void minimise()
    {
        Window w;
        w.bar->setMinButtonVisible(true);
        QTest::mouseClick(w.bar->minButton(), Qt::LeftButton);
        QVERIFY(w.dialog.windowState() & Qt::WindowMinimized);
    }

    void maximiseAndRestore()
    {
        Window w(QRect(50, 60, 400, 300));
        const QRect normal = w.dialog.geometry();
        QTest::mouseClick(w.bar->maxButton(), Qt::LeftButton);
        QVERIFY(w.bar->isMaximized());
        QVERIFY(w.bar->maxButton()->isChecked());
        QCOMPARE(w.dialog.geometry(), QGuiApplication::primaryScreen()->availableGeometry());
        QTest::mouseClick(w.bar->maxButton(), Qt::LeftButton);
        QVERIFY(!w.bar->isMaximized());
        QVERIFY(!w.bar->maxButton()->isChecked());
        QCOMPARE(w.dialog.geometry(), normal);
        // The argument does not matter: every call toggles.
        w.bar->onMaxNormal();
        QVERIFY(w.bar->isMaximized());
        w.bar->onMaxNormal(true);
        QVERIFY(!w.bar->isMaximized());
    }

    void dragging_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left button") << int(Qt::LeftButton) << false << true;
        QTest::newRow("right button") << int(Qt::RightButton) << false << false;
        QTest::newRow("middle button") << int(Qt::MiddleButton) << false << false;
        QTest::newRow("locked") << int(Qt::LeftButton) << true << false;
    }
    void dragging()
    {
        QFETCH(int, button);
        QFETCH(bool, locked);
        QFETCH(bool, moves);
        Window w(QRect(100, 100, 400, 300));
        w.bar->setLocked(locked);
        const QPoint before = w.dialog.pos();
        drag(w.bar, QPoint(10, 10), QPoint(35, 22), Qt::MouseButton(button));
        QCOMPARE(w.dialog.pos(), moves ? before + QPoint(35, 22) : before);
    }

    void lockHidesMinimise()
    {
        Window w;
        w.bar->setMinButtonVisible(true);
        w.bar->setLocked(true);
        QVERIFY(w.bar->minButton()->isHidden());
        w.bar->setLocked(false);
        QVERIFY(!w.bar->minButton()->isHidden());
    }

    void moveWithoutPressDoesNothing()
    {
        Window w;
        const QPoint before = w.dialog.pos();
        sendMouse(w.bar, QEvent::MouseMove, QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(w.dialog.pos(), before);
    }

    // A maximised window dragged by its bar is restored under the cursor: the cursor holds the
    // restored window at the same share of its width and the same height in its bar.
    void draggingMaximisedRestoresUnderTheCursor_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("delta");
        QTest::newRow("near the left end") << QPoint(10, 10) << QPoint(20, 15);
        QTest::newRow("in the middle") << QPoint(-1, 20) << QPoint(5, 30);
        QTest::newRow("near the buttons") << QPoint(-120, 5) << QPoint(-40, 12);
    }
    void draggingMaximisedRestoresUnderTheCursor()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, delta);
        Window w(QRect(100, 100, 400, 300));
        const QRect normal = w.dialog.geometry();
        w.bar->onMaxNormal();
        const QRect maximised = w.dialog.geometry();
        QVERIFY(maximised.width() > normal.width());
        // Negative x: from the bar's right end; -1: its middle.
        const int x = press.x() == -1 ? w.bar->width() / 2 : press.x() < 0 ? w.bar->width() + press.x() : press.x();
        const QPoint at(x, press.y());
        const QPoint cursor = w.bar->mapToGlobal(at) + delta;
        drag(w.bar, at, delta);
        QVERIFY(!w.bar->isMaximized());
        QCOMPARE(w.dialog.size(), normal.size());
        const QPoint held = cursor - w.dialog.pos();
        QCOMPARE(held.y(), at.y());
        QVERIFY2(qAbs(held.x() - x * normal.width() / maximised.width()) <= 1,
                 qPrintable(QString("held at %1 of %2").arg(held.x()).arg(normal.width())));
        // The next move carries it on with the cursor.
        const QPoint restoredAt = w.dialog.pos();
        drag(w.bar, at, QPoint(7, 3));
        QCOMPARE(w.dialog.pos(), restoredAt + QPoint(7, 3));
    }

    void followerIsDraggedAlong()
    {
        Window w(QRect(100, 100, 400, 300));
        Window other(QRect(700, 500, 200, 200));
        w.bar->setFollower(other.bar);
        w.bar->setFollower(nullptr); // ignored
        drag(w.bar, QPoint(10, 10), QPoint(10, 5));
        QCOMPARE(other.dialog.pos(), QPoint(w.dialog.geometry().right() + 1, w.dialog.geometry().top()));
    }

    void syncWithWindow()
    {
        Window w(QRect(0, 0, 400, 300));
        CTitleBar::setSharedNormalRect(QRect(0, 0, 400, 300));
        QVERIFY(!w.bar->syncWithWindow()->isMaximized());
        w.dialog.resize(500, 300);
        QVERIFY(w.bar->syncWithWindow()->isMaximized());
        CTitleBar::setSharedNormalRect(QRect());
    }

    // A window taken as maximised by its size, never maximised through its bar, restores to
    // the shared normal size (around its centre; a drag then carries it from where it was),
    // not to nothing.
    void restoreWithoutASavedGeometry_data()
    {
        QTest::addColumn<bool>("byDrag");
        QTest::newRow("maximise button") << false;
        QTest::newRow("drag") << true;
    }
    void restoreWithoutASavedGeometry()
    {
        QFETCH(bool, byDrag);
        Window w(QRect(50, 40, 600, 500));
        CTitleBar::setSharedNormalRect(QRect(0, 0, 400, 300));
        QVERIFY(w.bar->syncWithWindow()->isMaximized());
        const QPoint centre = w.dialog.geometry().center();
        if (byDrag)
            drag(w.bar, QPoint(10, 10), QPoint(0, 0));
        else
            w.bar->onMaxNormal();
        CTitleBar::setSharedNormalRect(QRect());
        QVERIFY(!w.bar->isMaximized());
        QCOMPARE(w.dialog.size(), QSize(400, 300));
        // The drag holds it where the cursor took it: 10 px from the bar's left end of 600, so
        // 6 px of 400; 10 px down.
        if (byDrag)
            QCOMPARE(w.dialog.pos(), QPoint(60 - 10 * 400 / 600, 40));
        else
            QVERIFY((w.dialog.geometry().center() - centre).manhattanLength() <= 2);
    }

    void logoTitle()
    {
        QDialog dialog;
        auto *bar = new CLogoTitle(&dialog);
        QVERIFY(!bar->minButton()->isHidden());
        QCOMPARE(bar->logoLabel()->size(), QSize(175, 56));
        QCOMPARE(bar->captionLabel()->height(), 22);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        bar->setText("Playback");
        QCOMPARE(bar->captionLabel()->text(), QString("Playback"));
        bar->resize(600, 60);
        QCOMPARE(bar->logoLabel()->pos(), QPoint(2, 2));
        // The caption's top edge lies on the logo's middle line.
        QCOMPARE(bar->captionLabel()->pos(), QPoint(2 + 175 + 10, 2 + 28));
        QCOMPARE(bar->closeButton()->pos(), QPoint(600 - 50, 15));
        // A caption as wide as its text; at its narrowest the bar keeps it clear of the buttons.
        for (const QString &text : {QStringLiteral("Playback"), QStringLiteral("Client-Talk and broadcast to devices")}) {
            bar->setText(text);
            QLabel *caption = bar->captionLabel();
            QVERIFY(caption->width() >= caption->fontMetrics().horizontalAdvance(text));
            bar->resize(bar->minimumWidth(), 60);
            QVERIFY2(caption->geometry().right() < bar->minButton()->x(), qPrintable(text));
        }
        QSignalSpy closed(bar, &CDialogTitle::closed);
        bar->onClose();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!dialog.isVisible());
    }

    // The title set on a dialog's bar is drawn at its left, not only given to the window.
    void dialogTitleShowsItsText()
    {
        Window w;
        const QImage blank = w.bar->grab().toImage();
        w.bar->setTitle(QStringLiteral("Decoder-Wall"));
        QCOMPARE(w.dialog.windowTitle(), QStringLiteral("Decoder-Wall"));
        const QImage titled = w.bar->grab().toImage();
        const QRect left(0, 0, w.bar->width() / 3, w.bar->height());
        QVERIFY(blank.copy(left) != titled.copy(left));
        // The buttons' side is left alone.
        const QRect buttons(w.bar->closeButton()->x(), 0, w.bar->width() - w.bar->closeButton()->x(), w.bar->height());
        QCOMPARE(titled.copy(buttons), blank.copy(buttons));
    }

    // A title longer than the bar's room ends in an ellipsis and shows whole as the bar's tip;
    // one that fits shows none, nor does the bar over its buttons.
    void cutTitleShowsWholeAsTip_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << QStringLiteral("Yard dome") << false;
        QTest::newRow("camera of a long name")
            << QStringLiteral("Depot yard domes over the northern gate:Yard dome above the washing bay and fuel pumps") << true;
        QTest::newRow("Chinese") << QString::fromUtf8("公交 102 北部车场 城市二号线 夜班服务:前挡风玻璃上方的前方摄像机，朝向车门和站台") << true;
    }
    void cutTitleShowsWholeAsTip()
    {
        QFETCH(QString, title);
        QFETCH(bool, cut);
        Window w(QRect(100, 100, 300, 200));
        w.bar->setTitle(title);
        QCOMPARE(clienttest::tipAt(w.bar, w.bar->closeButton()->geometry().center()), QString());
        const QPoint inTitle(20, w.bar->height() / 2);
        QCOMPARE(clienttest::tipAt(w.bar, inTitle), cut ? title : QString());
        // A tip of the bar's own stays.
        w.bar->setToolTip(QStringLiteral("own"));
        QCOMPARE(clienttest::tipAt(w.bar, inTitle), QStringLiteral("own"));
    }
};

QTEST_MAIN(TestTitleBar)
#include "tst_ctitlebar.moc"
