// Tool button with a bound page, values and state images; command button press and release.
#include "cmytoolbutton.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Covers four behaviours of the tool button: a bound page follows the checked state, rebinding
// drops the old page, the data map stores values, and state images change with check, hover and
// press.
class TestMyToolButton : public QObject
{
    Q_OBJECT
private slots:
    void pageFollowsCheckedState()
    {
        QWidget host;
        auto *b = new CMyToolButton("Split", &host);
        auto *page = new QWidget(&host);
        b->setCheckable(true);
        b->setPageWidget(page);
        b->setPageWidget(page); // bound twice: still one connection
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Hiding the page first means that any later visibility can only come from the button.
        page->hide();
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(b->isChecked());
        QVERIFY(page->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!page->isVisible());
        // in code, through checkStateSet
        b->setChecked(true);
        QVERIFY(page->isVisible());
        b->setChecked(false);
        QVERIFY(!page->isVisible());
        QCOMPARE(b->pageWidget(), page);
    }

    void rebindingLetsGoOfTheOldPage()
    {
        QWidget host;
        auto *b = new CMyToolButton("x", &host);
        auto *first = new QWidget(&host);
        auto *second = new QWidget(&host);
        b->setPageWidget(first);
        b->setPageWidget(second);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        first->hide();
        second->hide();
        // Emitting clicked directly, with no checkable state, shows that only the page bound last
        // is shown by the argument true.
        emit b->clicked(true);
        QVERIFY(!first->isVisible());
        QVERIFY(second->isVisible());
        b->setPageWidget(nullptr);
        // Once the page is unbound, clicked(false) leaves the second page as it was.
        emit b->clicked(false);
        QVERIFY(second->isVisible());
        QCOMPARE(b->pageWidget(), nullptr);
        // a deleted page is forgotten
        b->setPageWidget(first);
        delete first;
        QCOMPARE(b->pageWidget(), nullptr);
        // Checking the button after its page was deleted runs the forgotten binding; the test only
        // needs this step to pass without failing.
        b->setCheckable(true);
        b->setChecked(true);
    }

    void dataMap()
    {
        CMyToolButton b("4");
        // A key that was never set reads as an invalid QVariant, and setting it a second time
        // replaces the first value.
        QVERIFY(!b.data(456).isValid());
        b.setData(456, 4);
        QCOMPARE(b.data(456).toInt(), 4);
        b.setData(456, 9);
        QCOMPARE(b.data(456).toInt(), 9);
        QVERIFY(!b.data(1).isValid());
        // The button is auto-raised from the moment it is built.
        QVERIFY(b.autoRaise());
    }

    void stateImages()
    {
        QTemporaryDir dir;
        // Writes a solid-colour 40 by 20 PNG into the temporary directory and returns its path.
        auto save = [&](const QString &name, QColor c) {
            QImage img(40, 20, QImage::Format_ARGB32);
            img.fill(c);
            const QString path = dir.filePath(name);
            img.save(path, "PNG");
            return path;
        };
        const QString normal = save("n.png", Qt::red);
        const QString pressed = save("p.png", Qt::green);
        const QString hover = save("h.png", Qt::blue);
        // This rectangle cuts a 20 by 20 square out of each 40 by 20 image, which is why the
        // background texture checked below is 20 by 20.
        const QRect source(10, 0, 20, 20);

        CMyToolButton b("x");
        b.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // a normal image that does not load: nothing changes
        b.setStateImages(dir.filePath("missing.png"), pressed, hover, QString(), source);
        QVERIFY(!b.hasStateImages());
        QCOMPARE(b.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // An empty path for the normal image is refused in the same way.
        b.setStateImages(QString(), pressed, hover, QString(), source);
        QVERIFY(!b.hasStateImages());

        // A missing fourth image does not stop the set, because only the normal image has to load;
        // once images are set, the style becomes icon only.
        b.setStateImages(normal, pressed, hover, dir.filePath("missing.png"), source);
        QVERIFY(b.hasStateImages());
        QCOMPARE(b.toolButtonStyle(), Qt::ToolButtonIconOnly);
        QCOMPARE(b.backgroundBrush().texture().size(), QSize(20, 20));
        QCOMPARE(b.backgroundBrush().texture().toImage().pixelColor(0, 0), QColor(Qt::red));

        // Checked shows the pressed image, and unchecked goes back to the normal one.
        b.setCheckable(true);
        b.setChecked(true);
        QCOMPARE(b.backgroundBrush().texture().toImage().pixelColor(0, 0), QColor(Qt::green));
        b.setChecked(false);
        QCOMPARE(b.backgroundBrush().texture().toImage().pixelColor(0, 0), QColor(Qt::red));

        b.resize(20, 20);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        // Entering shows the hover image, and a press then switches to the pressed image.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&b, &enter);
        QCOMPARE(b.backgroundBrush().texture().toImage().pixelColor(0, 0), QColor(Qt::blue));
        QTest::mousePress(&b, Qt::LeftButton);
        QCOMPARE(b.backgroundBrush().texture().toImage().pixelColor(0, 0), QColor(Qt::green));
        QTest::mouseRelease(&b, Qt::LeftButton);
        // released into the checked state: stays pressed
        QVERIFY(b.isChecked());
        QCOMPARE(b.backgroundBrush().texture().toImage().pixelColor(0, 0), QColor(Qt::green));
        // Leaving while the button is checked keeps the pressed image instead of going back to
        // normal.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&b, &leave);
        QCOMPARE(b.backgroundBrush().texture().toImage().pixelColor(0, 0), QColor(Qt::green));
        // painted from the images
        const QImage shot = b.grab().toImage();
        QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::green));
    }
};

// Checks that the command button emits clicked(command, state) for left presses and releases only.
class TestCommandButton : public QObject
{
    Q_OBJECT
private slots:
    void pressAndHold_data()
    {
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QList<int>>("states");
        // two press-hold-release cycles
        QTest::newRow("plain") << false << QList<int>{1, 0, 1, 0};
        QTest::newRow("checkable") << true << QList<int>{1, 1, 1, 0};
    }
    void pressAndHold()
    {
        QFETCH(bool, checkable);
        QFETCH(QList<int>, states);
        CCommandButton b;
        b.setCommand(21);
        b.setCheckable(checkable);
        b.resize(30, 30);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QSignalSpy spy(&b, SIGNAL(clicked(int,int)));
        for (int cycle = 0; cycle < 2; ++cycle) {
            QTest::mousePress(&b, Qt::LeftButton);
            // held: the start command is not repeated while the button stays down
            QCoreApplication::processEvents();
            // After each press the count is 1, then 3: the new press plus the earlier cycle's
            // press and release.
            QCOMPARE(spy.count(), cycle * 2 + 1);
            QTest::mouseRelease(&b, Qt::LeftButton);
        }
        QList<int> got;
        for (const QList<QVariant> &args : spy) {
            // Every emission carries the command set above as its first argument.
            QCOMPARE(args.at(0).toInt(), 21);
            got << args.at(1).toInt();
        }
        QCOMPARE(got, states);
    }

    void otherButtonsEmitNothing()
    {
        CCommandButton b;
        b.setCommand(3);
        b.resize(30, 30);
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QSignalSpy spy(&b, SIGNAL(clicked(int,int)));
        // Right and middle clicks must not emit anything.
        QTest::mouseClick(&b, Qt::RightButton);
        QTest::mouseClick(&b, Qt::MiddleButton);
        QCOMPARE(spy.count(), 0);
        // The button carries a fixed stylesheet with square corners.
        QCOMPARE(b.styleSheet(), QString("border-radius:0px;"));
    }
};

// Runs both test classes under one QApplication and ORs their exit codes together, so any failure
// makes the result non-zero. Each object lives in its own scope, so it is destroyed before the
// next one runs.
static int runButtonsTests(int argc, char *argv[])
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestMyToolButton t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestCommandButton t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
CLIENT_TEST_REGISTER(runButtonsTests)

#include "tst_buttons.moc"
