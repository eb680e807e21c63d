/*
 * Tests FancyMessageBox, a singleton frameless, stay-on-top notice that fades in and out over a
 * 3000 ms animation. showMessage may be called from any thread, and its texts reach the box on the
 * GUI thread through signal_message. The box is sized to its text in a bold 10-point font plus 20
 * pixels of width and a one-line height of 50. It is centred on the active window or, with none,
 * on the screen, and it breaks lines so wide text stays inside the screen. Tests drive the
 * animation's current time and render the box into images; cleanup releases it after each one.
 */
#include <QtTest>
#include <QPropertyAnimation>
#include <QScreen>
#include "fancymessagebox.h"

class TestFancyMessageBox : public QObject
{
    Q_OBJECT
private:
    // The notice's font, bold 10 points, on the screen the box is shown on.
    static QFont noticeFont()
    {
        QFont f;
        f.setBold(true);
        f.setPointSize(10);
        // The font is resolved for the box widget so its metrics match what the box itself
        // measures with.
        return QFont(f, FancyMessageBox::instance());
    }
    static int expectedWidth(const QString &text)
    {
        // The text advance plus 20 pixels of padding gives the width; for an empty text the width
        // is 20.
        return QFontMetrics(noticeFont()).horizontalAdvance(text) + 20;
    }

private slots:
    void cleanup() { FancyMessageBox::release(); }

    void showsOnGuiThreadFromWorker()
    {
        FancyMessageBox *box = FancyMessageBox::instance(); // created on the GUI thread
        QStringList shown;
        QList<QThread *> threads;
        // The queued slot runs in the box's thread and records each delivered text together with
        // the thread that ran it.
        connect(box, &FancyMessageBox::signal_message, box, [&](const QString &text) {
            shown << text;
            threads << QThread::currentThread();
        }, Qt::QueuedConnection);

        // Three notices come from a worker thread; only the last stays on screen.
        QThread *worker = QThread::create([] {
            FancyMessageBox::showMessage("first");
            FancyMessageBox::showMessage("second");
            FancyMessageBox::showMessage("playback time out");
        });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;

        // QTRY_COMPARE spins the event loop until the queued notices have been delivered.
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
        // No box exists when the worker first calls showMessage, yet the box it causes must still
        // belong to the GUI thread.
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
        QTest::newRow("long, on one line") << QString("Is broadcast now, please close broadcast first ").repeated(2).trimmed();
    }
    void sizeFollowsText()
    {
        QFETCH(QString, text);
        // Each row must fit on the screen, so no line breaking changes the single-line size
        // checked below.
        QVERIFY(expectedWidth(text) < QGuiApplication::primaryScreen()->availableGeometry().width());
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
        // One cycle lasts 3000 ms and starts fully transparent.
        QCOMPARE(anim->duration(), 3000);
        QCOMPARE(box->opacity(), 0.0);

        // At 1200 and 2700 ms the box is fully opaque, a hold between fading in and fading out.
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
        // At 600 ms, partway through fading in, opacity lies between 0.4 and 0.6.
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
        // The animation is stopped and opacity forced to 1 so the rendered pixels are not faded.
        box->animation()->stop();
        box->setOpacity(1.0);
        QImage img(box->size(), QImage::Format_ARGB32);
        // Starting transparent makes any pixel the box leaves unpainted show alpha 0.
        img.fill(Qt::transparent);
        box->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        // the one-pixel outline lies inside the box on every edge, around an opaque fill
        const int r = box->width() - 1, b = box->height() - 1;
        // Pixel (3,2) lies just inside the outline; (3,47) near the bottom must match it, so the
        // fill is one colour from top to bottom.
        const QRgb fill = img.pixel(3, 2);
        QCOMPARE(qAlpha(fill), 255);
        QCOMPARE(img.pixel(3, 47), fill);
        // Corners and mid-edges must all be opaque, differ from the fill and share the colour at
        // (0,0), forming a single outline.
        for (const QPoint &edge : {QPoint(0, 0), QPoint(r, b), QPoint(r, b / 2), QPoint(r / 2, 0)}) {
            QCOMPARE(qAlpha(img.pixel(edge)), 255);
            QVERIFY(img.pixel(edge) != fill);
            QCOMPARE(img.pixel(edge), img.pixel(0, 0));
        }
        // with no skin: light text on a dark fill
        QVERIFY(qGray(fill) < 100);
        int light = 0;
        // Counting bright pixels along the middle row shows that text was drawn.
        for (int x = 0; x < img.width(); ++x)
            light += qGray(img.pixel(x, b / 2)) > 200;
        QVERIFY(light > 0);
    }

    // A notice stands in the middle of the window the operator works in; with none active, in
    // the middle of the screen, never at the screen's corner.
    void standsByItsWindow()
    {
        QWidget window;
        window.setGeometry(150, 150, 500, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        FancyMessageBox::showMessage("Get device config failed, please check device is online");
        FancyMessageBox *box = FancyMessageBox::instance();
        // The box's centre must equal the centre of the active window's frame.
        QCOMPARE(box->geometry().center(), window.frameGeometry().center());
        window.hide();
        // Waits until no window is active, so the next notice centres on the screen.
        QTRY_VERIFY(!QApplication::activeWindow());
        FancyMessageBox::showMessage("no window");
        QCOMPARE(box->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    }

    // A notice wider than the screen (a long file name, a camera's full name with the reason, the
    // larger letters of a 120 or 144 DPI screen) or than the window it stands over near the
    // screen's edge is read whole: it stays inside the screen, its lines broken to the screen's
    // width (a name without blanks where it must), every letter inside the box.
    void readWholeOnItsScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("window");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QString file = QStringLiteral("/home/operator/Records/Bus 101 Northern Depot City Line 1 Night Service_"
                                            "Front camera above the windscreen_20261216101010_20261216103010.mp4");
        QString path = QStringLiteral("/home/operator/Records");
        // The path grows by segments without blanks until its width is at least twice the
        // screen's, so it can only fit if broken inside a word.
        while (expectedWidth(path) < 2 * screen.width())
            path += QStringLiteral("/Bus_101_Northern_Depot_Front_camera");
        const QString wide = QStringLiteral("Part of a stopped download was not removed: ") + file + QStringLiteral(" and ") + file;
        QVERIFY(expectedWidth(wide) > screen.width());
        const QString middling = QStringLiteral("Bus 101 Northern Depot City Line 1 Night Service:Front camera above the windscreen: offline");
        QVERIFY(expectedWidth(middling) > 400 && expectedWidth(middling) < screen.width() - 40);
        QTest::newRow("wider than the screen") << wide << QRect(screen.center() - QPoint(200, 150), QSize(400, 300));
        QTest::newRow("a name without blanks") << path << QRect(screen.center() - QPoint(200, 150), QSize(400, 300));
        QTest::newRow("over a window at the left edge") << middling << QRect(screen.topLeft() + QPoint(0, 100), QSize(300, 200));
        // topRight minus 299 makes the 300-wide window's right edge fall exactly on the screen's
        // right edge.
        QTest::newRow("over a window at the right edge")
            << middling << QRect(screen.topRight() + QPoint(-299, 100), QSize(300, 200));
        // With an offset of -60 and a height of 60, the window's bottom lies on the screen's
        // bottom edge.
        QTest::newRow("over a window at the bottom") << wide << QRect(screen.bottomLeft() + QPoint(100, -60), QSize(300, 60));
    }
    void readWholeOnItsScreen()
    {
        QFETCH(QString, text);
        QFETCH(QRect, window);
        // Frameless, the window's geometry is exactly the given rect.
        QWidget over(nullptr, Qt::FramelessWindowHint);
        over.setGeometry(window);
        over.show();
        QVERIFY(QTest::qWaitForWindowExposed(&over));
        FancyMessageBox *box = FancyMessageBox::instance();
        box->showOver(text, &over);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(screen.contains(box->geometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 on a screen of %5x%6").arg(box->x()).arg(box->y())
                                .arg(box->width()).arg(box->height()).arg(screen.width()).arg(screen.height())));
        QCOMPARE(box->text(), text);
        // Drawn, the letters keep clear of the box's edges: none runs out of it.
        box->animation()->stop();
        box->setOpacity(1.0);
        const QImage img = box->grab().toImage();
        const QRgb fill = img.pixel(3, 3);
        QRect ink;
        // The two-pixel border holding the outline is skipped; pixels whose grey differs from the
        // fill by more than 60 count as ink.
        for (int y = 2; y < img.height() - 2; ++y)
            for (int x = 2; x < img.width() - 2; ++x)
                if (qAbs(qGray(img.pixel(x, y)) - qGray(fill)) > 60)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        // Ink must stay 6 pixels from the left and right and 4 from the top and bottom; for a
        // width of 400 the rightmost allowed column is 393.
        QVERIFY2(ink.left() >= 6 && ink.right() <= img.width() - 7 && ink.top() >= 4 && ink.bottom() <= img.height() - 5,
                 qPrintable(QStringLiteral("letters at %1..%2, %3..%4 in a box of %5x%6").arg(ink.left()).arg(ink.right())
                                .arg(ink.top()).arg(ink.bottom()).arg(img.width()).arg(img.height())));
        // Every letter drawn: the lines hold the text's whole width.
        const QFont f = noticeFont();
        // This estimates the line count from the ink height: with a line spacing of 16 and no
        // leading, ink 12 high gives 1 line and ink 28 high gives 2.
        const int lines = (ink.height() + QFontMetrics(f).leading()) / QFontMetrics(f).lineSpacing() + 1;
        // The lines times the ink width, with 2 pixels of slack, must cover the text's full
        // advance, so no part of the text was left undrawn.
        QVERIFY2(lines * (ink.width() + 2) >= QFontMetrics(f).horizontalAdvance(text),
                 qPrintable(QStringLiteral("%1 lines of %2 px for a text of %3 px").arg(lines).arg(ink.width())
                                .arg(QFontMetrics(f).horizontalAdvance(text))));
    }
};

QTEST_MAIN(TestFancyMessageBox)
#include "tst_fancymessagebox.moc"
