#include <QtTest>
#include <QPropertyAnimation>
#include <QScreen>
#include "fancymessagebox.h"

class TestFancyMessageBox : public QObject
{
    Q_OBJECT
private:
    static int expectedWidth(const QString &text)
    {
        QFont f;
        f.setBold(true);
        f.setPointSize(10);
        return QFontMetrics(f).horizontalAdvance(text) + 20;
    }

private slots:
    void cleanup() { FancyMessageBox::release(); }

    void showsOnGuiThreadFromWorker()
    {
        FancyMessageBox *box = FancyMessageBox::instance(); // created on the GUI thread
        QStringList shown;
        QList<QThread *> threads;
        connect(box, &FancyMessageBox::signal_message, box, [&](const QString &text) {
            shown << text;
            threads << QThread::currentThread();
        }, Qt::QueuedConnection);

        QThread *worker = QThread::create([] {
            FancyMessageBox::showMessage("first");
            FancyMessageBox::showMessage("second");
            FancyMessageBox::showMessage("playback time out");
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;

        QTRY_COMPARE(box->text(), QString("playback time out"));
        QCOMPARE(shown, (QStringList{"first", "second", "playback time out"}));
        for (QThread *t : threads)
            QCOMPARE(t, qApp->thread());
        QVERIFY(box->isVisible());
        QCOMPARE(box->animation()->state(), QAbstractAnimation::Running);
        QCOMPARE(box->width(), expectedWidth("playback time out"));
    }

    void firstNoticeFromWorkerMakesBoxOnGuiThread()
    {
        FancyMessageBox::release();
        QThread *worker = QThread::create([] {
            FancyMessageBox::showMessage("from worker 1");
            FancyMessageBox::showMessage("from worker 2");
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_VERIFY(FancyMessageBox::instance()->isVisible());
        FancyMessageBox *box = FancyMessageBox::instance();
        QCOMPARE(box->thread(), qApp->thread());
        QTRY_COMPARE(box->text(), QString("from worker 2"));
    }

    void sizeFollowsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("short") << "Window is touring, can't change video";
        QTest::newRow("long, never wrapped")
            << QString("Is broadcast now, please close broadcast first ").repeated(6);
    }
    void sizeFollowsText()
    {
        QFETCH(QString, text);
        FancyMessageBox::showMessage(text);
        FancyMessageBox *box = FancyMessageBox::instance();
        QCOMPARE(box->size(), QSize(expectedWidth(text), 50));
        QCOMPARE(box->text(), text);
        QVERIFY(box->isVisible());
    }

    void fadeCycleAndRestart()
    {
        FancyMessageBox::showMessage("one");
        FancyMessageBox *box = FancyMessageBox::instance();
        QPropertyAnimation *anim = box->animation();
        QCOMPARE(anim->duration(), 3000);
        QCOMPARE(box->opacity(), 0.0);

        anim->setCurrentTime(1200);
        QCOMPARE(box->opacity(), 1.0);
        anim->setCurrentTime(2700);
        QCOMPARE(box->opacity(), 1.0);

        // A second notice restarts the cycle at once from opacity 0 with its own text.
        FancyMessageBox::showMessage("two");
        QCOMPARE(box->text(), QString("two"));
        QCOMPARE(anim->currentTime(), 0);
        QCOMPARE(box->opacity(), 0.0);
        QCOMPARE(anim->state(), QAbstractAnimation::Running);

        anim->setCurrentTime(600);
        QVERIFY(box->opacity() > 0.4 && box->opacity() < 0.6);
        anim->setCurrentTime(3000); // the end hides the box
        QCOMPARE(anim->state(), QAbstractAnimation::Stopped);
        QVERIFY(!box->isVisible());

        FancyMessageBox::showMessage("three"); // and it comes back
        QVERIFY(box->isVisible());
        QCOMPARE(anim->state(), QAbstractAnimation::Running);
    }

    void paintsWithoutFrameOrWrap()
    {
        FancyMessageBox::showMessage("notice");
        FancyMessageBox *box = FancyMessageBox::instance();
        QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
        box->animation()->stop();
        box->setOpacity(1.0);
        QImage img(box->size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        box->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        // the one-pixel outline lies inside the box on every edge, around an opaque fill
        const int r = box->width() - 1, b = box->height() - 1;
        const QRgb fill = img.pixel(3, 2);
        QCOMPARE(qAlpha(fill), 255);
        QCOMPARE(img.pixel(3, 47), fill);
        for (const QPoint &edge : {QPoint(0, 0), QPoint(r, b), QPoint(r, b / 2), QPoint(r / 2, 0)}) {
            QCOMPARE(qAlpha(img.pixel(edge)), 255);
            QVERIFY(img.pixel(edge) != fill);
            QCOMPARE(img.pixel(edge), img.pixel(0, 0));
        }
        // with no skin: light text on a dark fill
        QVERIFY(qGray(fill) < 100);
        int light = 0;
        for (int x = 0; x < img.width(); ++x)
            light += qGray(img.pixel(x, b / 2)) > 200;
        QVERIFY(light > 0);
    }

    // A notice stands in the middle of the window the operator works in; with none active, in
    // the middle of the screen, never at the screen's corner.
    void standsByItsWindow()
    {
        QWidget window;
        window.setGeometry(400, 300, 500, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        FancyMessageBox::showMessage("Get device config failed, please check device is online");
        FancyMessageBox *box = FancyMessageBox::instance();
        QCOMPARE(box->geometry().center(), window.frameGeometry().center());
        window.hide();
        QTRY_VERIFY(!QApplication::activeWindow());
        FancyMessageBox::showMessage("no window");
        QCOMPARE(box->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    }
};

QTEST_MAIN(TestFancyMessageBox)
#include "tst_fancymessagebox.moc"
