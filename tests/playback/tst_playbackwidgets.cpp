// The download list's texts and delete menu, the bottom frame's drag, the control bar's
// commands and states, the tab widget, the left panel and the result panel's paging.
#include <QtTest>
#include <QButtonGroup>
#include <QMenu>
#include <QSlider>
#include <QStackedWidget>
#include <QHelpEvent>
#include <QToolButton>
#include <QToolTip>
#include <QtMath>

#include "cclient.h"
#include "cdownloadlist.h"
#include "cinitlanguage.h"
#include "cmytabwidget.h"
#include "corsett_control.h"
#include "cplaybackbar.h"
#include "csearchresultpanel.h"
#include "modalseam.h"
#include "tablemodel.h"
#include "textfit.h"

// Checks the download list and its neighbours: progress texts, the cut name and its tip, the order
// of deleted rows, the delete menu, the bottom frame's drag and the equality of playback file
// items.
class TestDownloadList : public QObject
{
    Q_OBJECT

private slots:
    // Values of 100 and above read as finished, and -1, -2 and -3 each have their own text; any
    // other value, a negative one included, prints as a percentage, so -7 gives "-7%".
    void progressTexts_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("waiting") << 0 << "Playback.Waiting";
        QTest::newRow("finished") << 100 << "Playback.Finished";
        QTest::newRow("past 100") << 150 << "Playback.Finished";
        QTest::newRow("failed") << -1 << "Playback.download failed";
        QTest::newRow("first report") << -2 << "0%";
        QTest::newRow("converting") << -3 << "Playback.Converting";
        QTest::newRow("running") << 57 << "57%";
        QTest::newRow("odd value") << -7 << "-7%";
    }
    void progressTexts()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        // progressText is called on the delegate class itself, so no delegate or view is needed to
        // check it.
        QCOMPARE(CDownloadListDelegate::progressText(value), text);
    }

    // A download's long file name is cut in the room the list's other columns leave, and shows
    // whole as the cell's tip.
    void longNamesShowWholeAsTips()
    {
        // The row goes into the client's shared download model, so the guard below removes it
        // again even when a later QCOMPARE ends the test early.
        TableModel *model = CClient::instance()->downloadModel();
        const int row = model->rowCount();
        const QString name = QStringLiteral("Bus 101_Front_2026-03-01 08:00:00-2026-03-01 09:30:00_20.mp4");
        model->appendRow({new QStandardItem(QStringLiteral("1")), new QStandardItem(name), new QStandardItem(QStringLiteral("57"))});
        const auto remove = qScopeGuard([model, row] { model->removeRow(row); });
        CTableView view;
        downloadlist::setUp(&view, view.font());
        view.resize(500, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The name takes what the number and the progress leave; the progress's title is whole.
        QCOMPARE(view.columnWidth(0) + view.columnWidth(1) + view.columnWidth(2), view.viewport()->width());
        QVERIFY(view.columnWidth(2) >= view.horizontalHeader()->sectionSizeHint(2));
        const QModelIndex cell = model->index(row, 1);
        // Guards the test's premise: the name must be wider than its cell, or the tip would not
        // show a cut name.
        QVERIFY(view.fontMetrics().horizontalAdvance(name) > view.visualRect(cell).width());
        const QPoint at = view.visualRect(cell).center();
        // QTRY_COMPARE keeps retrying, because the tip only appears once the help event has been
        // handled.
        QTRY_COMPARE(clienttest::tipAt(view.viewport(), at), name);
    }

    void sortKeepsColumnZeroByRow()
    {
        // The selection holds all three columns of rows 7, 2 and 5, and the sort must give back
        // one index per row, in column 0 and in ascending row order.
        QStandardItemModel m(10, 3);
        QList<QModelIndex> selected;
        for (int row : {7, 2, 5})
            for (int col = 0; col < 3; ++col)
                selected << m.index(row, col);
        QList<QModelIndex> sorted;
        downloadlist::selectedDownloadItemSort(selected, sorted);
        QList<int> rows;
        for (const QModelIndex &i : sorted) {
            QCOMPARE(i.column(), 0);
            rows << i.row();
        }
        QCOMPARE(rows, (QList<int>{2, 5, 7}));
    }

    void menuDeletesNothingWithoutSelection()
    {
        // The chooser replaces running the menu and picks its first action, so no popup waits for
        // input; it is reset at the end so later code gets the real menu.
        downloadlist::setMenuChooser([](QMenu &menu) { return menu.actions().value(0); });
        // The second argument decides whether the delete action is enabled; the call returns true
        // only when the chosen action was enabled.
        QVERIFY(downloadlist::execDeleteMenu(nullptr, true));
        // An empty row list deletes nothing and returns 0.
        QCOMPARE(downloadlist::deleteRows({}), 0);
        QVERIFY(!downloadlist::execDeleteMenu(nullptr, false)); // disabled action
        downloadlist::setMenuChooser(nullptr);
    }

    // The frame starts at y 300 with a height of 300, so its bottom edge sits at 600. Each move is
    // measured from the press at global y 1000.
    void bottomFrameDrag()
    {
        QWidget parent;
        parent.resize(400, 600);
        CBottomFrame frame(&parent);
        frame.setGeometry(0, 300, 400, 300);
        parent.show();
        QWidget *handle = frame.handle();
        // Only the global y changes between events; the local point stays fixed, so the drag is
        // taken from global positions.
        auto send = [&](QEvent::Type type, int globalY, Qt::MouseButtons buttons) {
            const QPoint local(10, 1);
            QMouseEvent e(type, local, QPoint(10, globalY), Qt::LeftButton, buttons, Qt::NoModifier);
            return QCoreApplication::sendEvent(handle, &e);
        };
        send(QEvent::MouseButtonPress, 1000, Qt::LeftButton);
        QVERIFY(frame.isDragging());
        send(QEvent::MouseMove, 950, Qt::LeftButton); // 50 up: taller, bottom edge in place
        QCOMPARE(frame.geometry(), QRect(0, 250, 400, 350));
        // 180 px down from the press would put the top at 480 and leave a height of 120, so the
        // geometry from the last accepted move stays.
        send(QEvent::MouseMove, 1180, Qt::LeftButton); // would leave 120 px: nothing moves
        QCOMPARE(frame.geometry(), QRect(0, 250, 400, 350));
        // 100 px down from the press gives y 400 and a height of 200, with the bottom edge still
        // at 600.
        send(QEvent::MouseMove, 1100, Qt::LeftButton);
        QCOMPARE(frame.geometry(), QRect(0, 400, 400, 200));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(handle, &leave);
        // Leaving the handle ends the drag; entering it again does not start one, so the move
        // after it changes nothing.
        QVERIFY(!frame.isDragging());
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(handle, &enter);
        send(QEvent::MouseMove, 900, Qt::LeftButton);
        QCOMPARE(frame.geometry(), QRect(0, 400, 400, 200));
    }

    // Equality takes the file name into account: two items that differ only in fileName compare
    // unequal.
    void fileItemEquality()
    {
        PlaybackFileItem a{"ch", QDateTime(QDate(2026, 5, 4), QTime(1, 0)), QDateTime(QDate(2026, 5, 4), QTime(2, 0)), "a.h264"};
        PlaybackFileItem b = a;
        QVERIFY(a == b);
        b.fileName = "b.h264";
        QVERIFY(a != b);
    }
};

// Checks the control bar's command codes and how it enables its controls, sets the volume slider
// and shows the speed.
class TestControlBar : public QObject
{
    Q_OBJECT

private slots:
    void buttonsEmitTheirCodes()
    {
        CPlayBackBar bar;
        // The one-int signal carries the button codes 0 to 6; the two-int signal carries code 8
        // with a volume, or -1 on the first sound click and -2 on the second.
        QSignalSpy one(&bar, qOverload<int>(&CPlayBackBar::commanded));
        QSignalSpy two(&bar, qOverload<int, int>(&CPlayBackBar::commanded));
        const QList<QPair<QToolButton *, int>> buttons{{bar.playButton(), 0}, {bar.stopButton(), 1},
                                                       {bar.pauseButton(), 2}, {bar.fastButton(), 3},
                                                       {bar.slowButton(), 4}, {bar.nextFrameButton(), 5},
                                                       {bar.previousFrameButton(), 6}};
        for (const auto &b : buttons)
            b.first->click();
        QList<int> codes;
        for (const auto &args : one)
            codes << args.at(0).toInt();
        QCOMPARE(codes, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
        // Sound and volume start disabled, and setControlsEnabled(true) turns them on.
        QVERIFY(!bar.soundButton()->isEnabled());
        QVERIFY(!bar.volumeSlider()->isEnabled());
        bar.setControlsEnabled(true);
        bar.soundButton()->click();
        bar.volumeSlider()->setValue(30);
        bar.volumeSlider()->setValue(31);
        bar.soundButton()->click();
        // Four emissions: the sound click, the two slider values and the second sound click.
        QCOMPARE(two.size(), 4);
        QCOMPARE(two[0], (QVariantList{8, -1}));
        QCOMPARE(two[1], (QVariantList{8, 30}));
        QCOMPARE(two[2], (QVariantList{8, 31}));
        QCOMPARE(two[3], (QVariantList{8, -2}));
    }

    void states()
    {
        CPlayBackBar bar;
        bar.setControlsEnabled(true);
        QVERIFY(bar.playButton()->isEnabled());
        // The previous-frame button stays disabled even when the other controls are enabled.
        QVERIFY(!bar.previousFrameButton()->isEnabled());
        bar.setControlsEnabled(false);
        QVERIFY(!bar.playButton()->isEnabled());
        QVERIFY(!bar.previousFrameButton()->isEnabled());
        // In wall mode stop is enabled, while fast and sound stay off.
        bar.setWallControlsEnabled(true);
        QVERIFY(bar.stopButton()->isEnabled());
        QVERIFY(!bar.fastButton()->isEnabled());
        QVERIFY(!bar.soundButton()->isEnabled());
        // Sound off sets the slider to 0 whatever the volume.
        bar.setSound(false, 70);
        QCOMPARE(bar.volumeSlider()->value(), 0);
        QVERIFY(!bar.volumeSlider()->isEnabled());
        bar.setControlsEnabled(true);
        bar.setSound(true, 40);
        QCOMPARE(bar.volumeSlider()->value(), 40);
        // What the bar is told to show is no volume the operator asks for.
        QSignalSpy two(&bar, qOverload<int, int>(&CPlayBackBar::commanded));
        bar.setSoundEnabled(false);
        QCOMPARE(bar.volumeSlider()->value(), 0);
        bar.setSound(true, 55);
        bar.setSound(false, 55);
        QVERIFY(two.isEmpty());
        // The speed text becomes the tip of both speed buttons, and an empty text brings back the
        // default tip.
        bar.setSpeedText("x4");
        QCOMPARE(bar.slowButton()->toolTip(), QString("x4"));
        QCOMPARE(bar.fastButton()->toolTip(), QString("x4"));
        bar.setSpeedText(QString());
        QCOMPARE(bar.slowButton()->toolTip(), QString("Playback.Slow"));
    }
};

// Checks the button tab widget, the width of the left panel and the paging of the result panel.
class TestTabs : public QObject
{
    Q_OBJECT

private slots:
    void tabWidget()
    {
        CMyTabWidget tabs;
        QWidget a, b, c;
        // addTab returns the new tab's index, counting from 0.
        QCOMPARE(tabs.addTab(&a, "A"), 0);
        QCOMPARE(tabs.addTab(&b, "B"), 1);
        QCOMPARE(tabs.addTab(&c, "C"), 2);
        QCOMPARE(tabs.currentIndex(), 0);
        // The first tab is current, yet no button in the group is checked yet.
        QVERIFY(!tabs.buttonGroup()->checkedButton());
        QStringList captions;
        for (QToolButton *t : tabs.buttonStrip()->findChildren<QToolButton *>())
            captions << t->text();
        QCOMPARE(captions, (QStringList{"A", "B", "C"}));
        // An index out of range is ignored, and the current tab stays at 0.
        tabs.setCurrentIndex(5);
        QCOMPARE(tabs.currentIndex(), 0);
        tabs.buttonGroup()->button(2)->click();
        QCOMPARE(tabs.currentIndex(), 2);
        // Clicking the button that is already checked keeps the same tab.
        tabs.buttonGroup()->button(2)->click();
        QCOMPARE(tabs.currentIndex(), 2);
        tabs.setCurrentIndex(1);
        QCOMPARE(tabs.currentIndex(), 1);
        // Setting the index from code also checks the matching button.
        QVERIFY(tabs.buttonGroup()->button(1)->isChecked());
    }

    void leftPanelKeepsItsWidth()
    {
        QWidget window;
        auto *panel = new CPlaybackLeftPanel(&window);
        QWidget page;
        QCOMPARE(panel->addTab("Search", &page), 0);
        window.resize(1200, 700);
        window.show();
        panel->resize(900, 650);
        // Processing events lets the panel undo the resize, so it goes back to 300 px and its tab
        // widget fills it.
        QCoreApplication::processEvents();
        QCOMPARE(panel->width(), 300);
        QCOMPARE(panel->tabWidget()->size(), panel->size());
    }

    void resultPanelPaging()
    {
        CSearchResultPanel panel;
        // The result table shows the client's shared record model.
        QCOMPARE(panel.m_searchResultTable->model(), static_cast<QAbstractItemModel *>(CClient::instance()->recordModel()));
        QCOMPARE(panel.label_2->text(), QString("Playback.QueryChannel"));
        QSignalSpy spy(&panel, &CSearchResultPanel::pageChanged);
        // Clears the recorded control calls, so the check below sees only this test's calls.
        CorsettControl::clearCalls();
        // With no search run, both page buttons still emit pageChanged but start no record query.
        panel.m_btnPageNxt->click(); // no search: no page, still a change
        panel.m_btnPagePre->click();
        QCOMPARE(spy.size(), 2);
        QVERIFY(CorsettControl::calls("P_Client_QueryRecordOpen").isEmpty());
    }
};

// Runs the three suites in one QApplication and ORs their results together, so any failure gives a
// non-zero status.
static int testMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Every modal request is answered Ok at once, so a dialog never blocks a test.
    ModalSeam::setAnswerer([](const ModalRequest &) { return int(QMessageBox::Ok); });
    int status = 0;
    {
        TestDownloadList t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestControlBar t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestTabs t;
        status |= QTest::qExec(&t, argc, argv);
    }
    // The client singleton is released only after every suite has run, because the tests share its
    // models.
    CClient::release();
    return status;
}
CLIENT_TEST_REGISTER(testMain)

#include "tst_playbackwidgets.moc"
