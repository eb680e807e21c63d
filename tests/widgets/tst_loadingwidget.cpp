// Busy indicator: one dialog for the process, shown while any of its users holds it; a wait
// blocks input until its own hold is released.
#include "cinitlanguage.h"
#include "cloadingwidget.h"
#include "modalseam.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {
// Slow work on another thread that reports its end through a queued signal.
class SlowJob : public QObject
{
    Q_OBJECT
public:
    QSemaphore mayFinish;
signals:
    void done();
public slots:
    void run()
    {
        mayFinish.acquire();
        emit done();
    }
};
} // namespace

class TestLoadingWidget : public QObject
{
    Q_OBJECT
    QTemporaryDir m_appDir;

private slots:
    void initTestCase()
    {
        // The indicator finds its animation in the skin of the application folder.
        QVERIFY(QDir().mkpath(m_appDir.filePath("Language")));
        QVERIFY(QFile::link(clienttest::appDir("/skin"), m_appDir.filePath("skin")));
        CInitLanguage::instance()->init(m_appDir.path());
    }

    void oneFramelessTransparentDialog()
    {
        CLoadingWidget *w = CLoadingWidget::instance();
        QVERIFY(w->movie()->isValid());
        QCOMPARE(w->label()->movie(), w->movie());
        QCOMPARE(w->movie()->state(), QMovie::Running);
        QCOMPARE(CLoadingWidget::instance(), w);
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(w->label()->size(), QSize(124, 124));
        QVERIFY(!w->parent());
        // closing it while it is not shown changes nothing
        QVERIFY(!w->isVisible());
        w->close();
        QVERIFY(!w->isVisible());
    }

    // Shown over the window the operator is in (a window that stands apart, on another screen),
    // each time it comes up, not in the middle of the screen.
    void standsOverTheWindowInUse()
    {
        CLoadingWidget *w = CLoadingWidget::instance();
        QWidget first, second;
        first.setGeometry(20, 30, 300, 260);
        second.setGeometry(420, 300, 340, 280);
        for (QWidget *window : {&first, &second}) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
        }
        for (QWidget *window : {&first, &second, &first}) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            const int hold = w->hold();
            auto release = qScopeGuard([w, hold] { w->release(hold); });
            QVERIFY(w->isVisible());
            const QPoint off = w->frameGeometry().center() - window->frameGeometry().center();
            QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2 from the window's middle").arg(off.x()).arg(off.y())));
            release.dismiss();
            w->release(hold);
            QVERIFY(!w->isVisible());
        }
    }

    void waitsUntilItsWorkEnds()
    {
        CLoadingWidget *w = CLoadingWidget::instance();
        for (int use = 0; use < 2; ++use) {
            QThread thread;
            SlowJob job;
            job.moveToThread(&thread);
            const int hold = w->hold();
            connect(&thread, &QThread::started, &job, &SlowJob::run);
            connect(&job, &SlowJob::done, w, [w, hold] { w->release(hold); }, Qt::QueuedConnection);
            bool visibleDuringWork = false;
            bool modalDuringWork = false;
            // Once the indicator runs, let the work finish.
            QTimer::singleShot(0, w, [&] {
                visibleDuringWork = w->isVisible();
                modalDuringWork = QApplication::activeModalWidget() == w;
                job.mayFinish.release();
            });
            thread.start();
            w->wait(hold);
            QVERIFY(visibleDuringWork);
            QVERIFY(modalDuringWork);
            QVERIFY(!w->isHeld(hold));
            QVERIFY(!w->isVisible());
            thread.quit();
            QVERIFY(thread.wait(5000));
            QCOMPARE(CLoadingWidget::instance(), w);
            // closed between uses, the animation keeps running
            QCOMPARE(w->movie()->state(), QMovie::Running);
        }
        // A hold released before its wait: nothing to wait for.
        const int done = w->hold();
        w->release(done);
        w->wait(done);
        QVERIFY(!w->isVisible());
    }

    // Escape, a close of the window or another user's close() do not end a wait: the work still
    // runs, and the operator must not reach the screens it works on.
    void notDismissedWhileHeld()
    {
        CLoadingWidget *w = CLoadingWidget::instance();
        const int hold = w->hold();
        bool shownAfterEscape = false;
        bool shownAfterClose = false;
        bool stillWaiting = false;
        QTimer::singleShot(0, w, [&] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &escape);
            shownAfterEscape = w->isVisible() && QApplication::activeModalWidget() == w;
            w->close();
            w->reject();
            shownAfterClose = w->isVisible() && QApplication::activeModalWidget() == w;
            QTimer::singleShot(0, w, [&] {
                stillWaiting = true;
                w->release(hold);
            });
        });
        w->wait(hold);
        QVERIFY(shownAfterEscape);
        QVERIFY(shownAfterClose);
        QVERIFY(stillWaiting);
        QVERIFY(!w->isVisible());
    }

    // Two users at once (work that lets the operator go on, and work that waits): each ends only
    // its own hold, whichever ends first.
    void holdsAreIndependent_data()
    {
        QTest::addColumn<bool>("otherEndsFirst");
        QTest::newRow("the other work ends during the wait") << true;
        QTest::newRow("the wait ends during the other work") << false;
    }

    void holdsAreIndependent()
    {
        QFETCH(bool, otherEndsFirst);
        CLoadingWidget *w = CLoadingWidget::instance();
        const int other = w->hold();
        QVERIFY(w->isVisible());
        QVERIFY(QApplication::activeModalWidget() != w);
        const int mine = w->hold();
        QVERIFY(mine != other);
        bool shownAfterOtherEnded = false;
        QTimer::singleShot(0, w, [&] {
            if (otherEndsFirst) {
                w->release(other);
                w->release(other);
                w->release(0);
                shownAfterOtherEnded = w->isVisible() && QApplication::activeModalWidget() == w;
            }
            QTimer::singleShot(0, w, [&] { w->release(mine); });
        });
        w->wait(mine);
        QVERIFY(!w->isHeld(mine));
        if (otherEndsFirst) {
            QVERIFY(shownAfterOtherEnded);
            QVERIFY(!w->isVisible());
            return;
        }
        // The other work goes on, shown, but no longer blocking input.
        QVERIFY(w->isHeld(other));
        QVERIFY(w->isVisible());
        QVERIFY(QApplication::activeModalWidget() != w);
        w->release(other);
        QVERIFY(!w->isVisible());
    }
};

QTEST_MAIN(TestLoadingWidget)
#include "tst_loadingwidget.moc"
