// Busy indicator: one dialog for the process, shown modally while slow work runs.
#include "cinitlanguage.h"
#include "cloadingwidget.h"
#include "modalseam.h"

#include <QLabel>
#include <QMovie>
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

    void shownWhileSlowWorkRuns()
    {
        CLoadingWidget *w = CLoadingWidget::instance();
        for (int use = 0; use < 2; ++use) {
            QThread thread;
            SlowJob job;
            job.moveToThread(&thread);
            connect(&thread, &QThread::started, &job, &SlowJob::run);
            connect(&job, &SlowJob::done, w, &QWidget::close, Qt::QueuedConnection);
            bool visibleDuringWork = false;
            bool modalDuringWork = false;
            // Once the indicator runs, let the work finish.
            QTimer::singleShot(0, w, [&] {
                visibleDuringWork = w->isVisible();
                modalDuringWork = QApplication::activeModalWidget() == w;
                job.mayFinish.release();
            });
            thread.start();
            ModalSeam::exec(w);
            QVERIFY(visibleDuringWork);
            QVERIFY(modalDuringWork);
            QVERIFY(!w->isVisible());
            thread.quit();
            QVERIFY(thread.wait(5000));
            QCOMPARE(CLoadingWidget::instance(), w);
            // closed between uses, the animation keeps running
            QCOMPARE(w->movie()->state(), QMovie::Running);
        }
    }
};

QTEST_MAIN(TestLoadingWidget)
#include "tst_loadingwidget.moc"
