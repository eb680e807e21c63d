// Search box: which edits are reported, the clear button's fading and the room kept for it.
#include "filterwidget.h"

#include <QProxyStyle>
#include <QStyleFactory>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A style whose line-edit frame needs a wider clear button.
class WideFrameStyle : public QProxyStyle
{
public:
    // The wideClearButton property is the only change from the proxied style; roomForTheButton
    // installs this style only while one FilterWidget is built and then expects a margin of 24
    // instead of 22.
    WideFrameStyle() { setProperty("wideClearButton", true); }
};
} // namespace

class TestFilterWidget : public QObject
{
    Q_OBJECT
private slots:
    // Typing "ab" and then pressing Backspace twice must give four filterChanged reports in order:
    // a, ab, a, and an empty string. The button fades in at the first character and fades out only
    // when the box is empty again.
    void typingAndDeletingReportsEveryEdit()
    {
        FilterWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy spy(&w, &FilterWidget::filterChanged);
        IconButton *button = w.clearButton();
        QTest::keyClicks(w.lineEdit(), "ab");
        // Wait for the fade-in to end and its animation child to go, so the check after the first
        // Backspace cannot count an animation left over from typing.
        QTRY_COMPARE(button->fader(), 1.0f);
        QTRY_COMPARE(button->findChildren<QPropertyAnimation *>().size(), 0);
        QTest::keyClick(w.lineEdit(), Qt::Key_Backspace);
        // one character left: no fading starts, the button stays
        QCOMPARE(button->findChildren<QPropertyAnimation *>().size(), 0);
        QTest::keyClick(w.lineEdit(), Qt::Key_Backspace);
        // The second Backspace empties the box, so the button fades out to 0.
        QTRY_COMPARE(button->fader(), 0.0f);
        QCOMPARE(spy.count(), 4);
        QCOMPARE(spy.at(0).at(0).toString(), QString("a"));
        QCOMPARE(spy.at(1).at(0).toString(), QString("ab"));
        QCOMPARE(spy.at(2).at(0).toString(), QString("a"));
        QCOMPARE(spy.at(3).at(0).toString(), QString(""));
    }

    // The widget is never shown, so this checks only the animation children. The lambda stores the
    // count after each text change. Typing "a" into an empty box starts one fade. Further
    // characters start none.
    void fadesOnlyAtEmptyBoundaries()
    {
        FilterWidget w;
        int fades = 0;
        // each fade is one animation child of the button while it runs
        connect(w.lineEdit(), &QLineEdit::textChanged, this, [&] {
            fades = w.clearButton()->findChildren<QPropertyAnimation *>().size();
        });
        QTest::keyClicks(w.lineEdit(), "a");
        QCOMPARE(fades, 1);
        QTest::keyClicks(w.lineEdit(), "bc");
        // The fade started by "a" is still running, and "bc" adds no second one.
        QCOMPARE(w.clearButton()->findChildren<QPropertyAnimation *>().size(), 1);
        // QTRY waits until the finished animation has removed itself from the button's children.
        QTRY_COMPARE(w.clearButton()->findChildren<QPropertyAnimation *>().size(), 0);
        QTest::keyClicks(w.lineEdit(), "d");
        // A character typed into a box that is not empty starts no fade, so no animation is
        // counted.
        QCOMPARE(w.clearButton()->findChildren<QPropertyAnimation *>().size(), 0);
    }

    // The clear button reports only when there is text to clear. It reports with an empty string,
    // empties the box and fades the button out. The icon stays set once the button has faded.
    void clearButton()
    {
        FilterWidget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy spy(&w, &FilterWidget::filterChanged);
        // empty box: a click emits nothing
        QTest::mouseClick(w.clearButton(), Qt::LeftButton);
        QCOMPARE(spy.count(), 0);
        QTest::keyClicks(w.lineEdit(), "cam");
        // Drop the three reports from typing "cam", so the count after the click covers only the
        // click.
        spy.clear();
        QTest::mouseClick(w.clearButton(), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString());
        QVERIFY(w.text().isEmpty());
        QTRY_COMPARE(w.clearButton()->fader(), 0.0f);
        QVERIFY(!w.clearButton()->icon().isNull());
    }

    // Text set or cleared from code still fades the button in and out, but it is not reported.
    // filterChanged follows typing and the clear button, not setText or clear.
    void textSetInCodeIsNotReported()
    {
        FilterWidget w;
        QSignalSpy spy(&w, &FilterWidget::filterChanged);
        w.lineEdit()->setText("abc");
        QTRY_COMPARE(w.clearButton()->fader(), 1.0f);
        w.lineEdit()->clear();
        QTRY_COMPARE(w.clearButton()->fader(), 0.0f);
        QCOMPARE(spy.count(), 0);
    }

    void roomForTheButton_data()
    {
        // Each row expects a margin: 22 for the plain style and 24 for the wide one. In
        // right-to-left layout the margin moves to the left side.
        QTest::addColumn<bool>("wide");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("margin");
        QTest::newRow("plain, ltr") << false << Qt::LeftToRight << 22;
        QTest::newRow("wide frame, ltr") << true << Qt::LeftToRight << 24;
        QTest::newRow("plain, rtl") << false << Qt::RightToLeft << 22;
    }
    void roomForTheButton()
    {
        QFETCH(bool, wide);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, margin);
        // The name is kept so the application style can be rebuilt after one FilterWidget has been
        // created under WideFrameStyle.
        const QString appStyle = QApplication::style()->objectName();
        if (wide)
            QApplication::setStyle(new WideFrameStyle);
        QWidget parent;
        // The direction is set on the parent before the child exists, so the FilterWidget inherits
        // it when it is built.
        parent.setLayoutDirection(direction);
        auto *w = new FilterWidget(&parent);
        if (wide)
            QApplication::setStyle(QStyleFactory::create(appStyle));
        const QMargins m = w->lineEdit()->textMargins();
        if (direction == Qt::LeftToRight) {
            QCOMPARE(m.right(), margin);
            QCOMPARE(m.left(), 0);
        } else {
            QCOMPARE(m.left(), margin);
            QCOMPARE(m.right(), 0);
        }
        // Both widgets are sized so the line edit is wide enough to hold the button.
        parent.resize(300, 50);
        w->resize(300, 50);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // the button sits over the end of the line edit, full height
        const QRect b = w->clearButton()->geometry();
        const QRect e = w->lineEdit()->rect();
        QCOMPARE(b.height(), e.height());
        // The button is 4 pixels wider than the text margin: 26 for plain, 28 for the wide frame.
        QCOMPARE(b.width(), margin + 4);
        if (direction == Qt::LeftToRight)
            QCOMPARE(b.right(), e.right());
        else
            QCOMPARE(b.left(), e.left());
        // A placeholder text is set on the line edit.
        QVERIFY(!w->lineEdit()->placeholderText().isEmpty());
    }

    // The second constructor argument picks the layout. With 0, the line edit keeps its preferred
    // width and sits at the right end. With 1, it fills the width less 20 pixels.
    void layoutModes()
    {
        QWidget host;
        auto *right = new FilterWidget(&host, 0);
        auto *fill = new FilterWidget(&host, 1);
        right->setGeometry(0, 0, 600, 50);
        fill->setGeometry(0, 60, 600, 50);
        host.resize(600, 120);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // QTRY waits for the layout to run after show. 600 - 20 gives a fill width of 580.
        QTRY_COMPARE(fill->lineEdit()->width(), 600 - 20);
        // mode 0: preferred width, pushed to the right end
        QCOMPARE(right->lineEdit()->width(), right->lineEdit()->sizeHint().width());
        // geometry().right() is x + width - 1, so 589 means the line edit stops 10 pixels short of
        // the 600-pixel widget's right edge.
        QCOMPARE(right->lineEdit()->geometry().right(), 600 - 10 - 1);
    }

    void focusInWhileRefusing_data()
    {
        // A refusing box rejects a FocusIn only when the window was activated or a popup closed,
        // and only while the cursor is off the line edit. Tab focus, a cursor over the box, or a
        // box that is not refusing all accept it.
        QTest::addColumn<bool>("refusing");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("cursorInside");
        QTest::addColumn<bool>("taken");
        QTest::newRow("window activated, cursor away") << true << int(Qt::ActiveWindowFocusReason) << false << false;
        QTest::newRow("popup closed, cursor away") << true << int(Qt::PopupFocusReason) << false << false;
        QTest::newRow("window activated, cursor over it") << true << int(Qt::ActiveWindowFocusReason) << true << true;
        QTest::newRow("tab, cursor away") << true << int(Qt::TabFocusReason) << false << true;
        QTest::newRow("not refusing") << false << int(Qt::ActiveWindowFocusReason) << false << true;
    }
    void focusInWhileRefusing()
    {
        QFETCH(bool, refusing);
        QFETCH(int, reason);
        QFETCH(bool, cursorInside);
        QFETCH(bool, taken);
        FilterWidget w;
        w.setFocusRefused(refusing);
        w.move(100, 100);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The point (5000, 5000) is far outside the widget, so the cursor counts as away. The
        // point (3, 3) is inside the line edit.
        QCursor::setPos(cursorInside ? w.lineEdit()->mapToGlobal(QPoint(3, 3)) : QPoint(5000, 5000));
        QFocusEvent in(QEvent::FocusIn, Qt::FocusReason(reason));
        // A hand-made FocusIn is sent straight to the line edit. Whether it stays accepted shows
        // whether the line edit took the focus.
        QApplication::sendEvent(w.lineEdit(), &in);
        QCOMPARE(in.isAccepted(), taken);
    }

    // Refusing focus sets the line edit's policy to NoFocus. Turning refusal off restores the
    // policy it had before.
    void focusRefusal()
    {
        FilterWidget w;
        const Qt::FocusPolicy original = w.lineEdit()->focusPolicy();
        QVERIFY(!w.focusRefused());
        w.setFocusRefused(true);
        QVERIFY(w.focusRefused());
        QCOMPARE(w.lineEdit()->focusPolicy(), Qt::NoFocus);
        // A second refusal must not overwrite the remembered policy with NoFocus, or the restore
        // checked two lines on would give NoFocus back.
        w.setFocusRefused(true);
        QCOMPARE(w.lineEdit()->focusPolicy(), Qt::NoFocus);
        w.setFocusRefused(false);
        QCOMPARE(w.lineEdit()->focusPolicy(), original);

        // a click still gives the refusing line edit the focus
        w.setFocusRefused(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The policy is NoFocus, yet a mouse click still has to focus the line edit.
        QTest::mouseClick(w.lineEdit(), Qt::LeftButton);
        QTRY_VERIFY(w.lineEdit()->hasFocus());
    }
};

QTEST_MAIN(TestFilterWidget)
#include "tst_filterwidget.moc"
