// The window monitor tool bar under a video grid, the grid's button states that reach it, and
// the alarm and decoder play windows.
#include "calarmwidget.h"
#include "cvideownd.h"
#include "cinitlanguage.h"
#include "cwndmonitortoolbar.h"
#include "qsubwidget.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

// Lets Btn_type_EX be held in a QVariant, which QSignalSpy and value<Btn_type_EX>() need;
// initTestCase also registers the name at run time, for the string-based SIGNAL spy in
// gridButtonState.
Q_DECLARE_METATYPE(Btn_type_EX)

namespace {

// Names of the checked window-count buttons ("b1".."b6") and More entries ("a25", "a36").
QStringList checkedCounts(const CWndMonitorToolBar &bar)
{
    // count holds the six window-count buttons in layout order; pickWindowCount shows they stand
    // for 1, 4, 6, 8, 9 and 16.
    CWndMonitorToolBarPrivate *d = bar.widgets();
    QStringList out;
    for (int i = 0; i < 6; ++i)
        if (d->count[i]->isChecked())
            out << QStringLiteral("b%1").arg(i + 1);
    if (d->action25->isChecked())
        out << QStringLiteral("a25");
    if (d->action36->isChecked())
        out << QStringLiteral("a36");
    return out;
}

} // namespace

class TestWndMonitorToolBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<Btn_type_EX>("Btn_type_EX"); }

    // Counts go to SetShowWndNo in order. 9 checks b5; a following 36 leaves only a36, so each
    // mark clears the previous one. 2 is not one of the counts, so after 16 it clears b6 and
    // leaves nothing; 7 alone checks nothing.
    void markWindowCount_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("9") << QList<int>{9} << QStringList{"b5"};
        QTest::newRow("9 then 36") << QList<int>{9, 36} << QStringList{"a36"};
        QTest::newRow("9, 36, 4") << QList<int>{9, 36, 4} << QStringList{"b2"};
        QTest::newRow("1 then 16") << QList<int>{1, 16} << QStringList{"b6"};
        QTest::newRow("6 then 25") << QList<int>{6, 25} << QStringList{"a25"};
        QTest::newRow("16 then 2: nothing") << QList<int>{16, 2} << QStringList{};
        QTest::newRow("unknown count") << QList<int>{7} << QStringList{};
    }

    void markWindowCount()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, checked);
        CWndMonitorToolBar bar;
        QSignalSpy picks(&bar, &CWndMonitorToolBar::changePageNum);
        for (int n : counts)
            bar.SetShowWndNo(n);
        QCOMPARE(checkedCounts(bar), checked);
        // Marking a count from the grid must not be taken for a user choice.
        QCOMPARE(picks.count(), 0); // marking is not picking
    }

    void pickWindowCount()
    {
        CWndMonitorToolBar bar;
        bar.show();
        QSignalSpy picks(&bar, &CWndMonitorToolBar::changePageNum);
        // Clicks b1 to b6, then triggers both More entries; the emitted counts run 1, 4, 6, 8, 9,
        // 16, 25, 36. Afterwards only a36 is checked, so picks are exclusive as well.
        for (QToolButton *b : bar.widgets()->count)
            QTest::mouseClick(b, Qt::LeftButton);
        bar.widgets()->action25->trigger();
        bar.widgets()->action36->trigger();
        QList<int> got;
        for (const QList<QVariant> &args : qAsConst(picks))
            got << args.at(0).toInt();
        QCOMPARE(got, QList<int>({1, 4, 6, 8, 9, 16, 25, 36}));
        QCOMPARE(checkedCounts(bar), QStringList{"a36"});
        QCOMPARE(bar.widgets()->more->menu()->actions().size(), 2);
    }

    void actionButtons()
    {
        CWndMonitorToolBar bar;
        bar.show();
        CWndMonitorToolBarPrivate *d = bar.widgets();
        QList<QPair<int, bool>> seen; // type, and the clicked button's check state at that time
        // The state is read at emission time, which shows that record and audio toggle before
        // wndBtnClicked is sent. Stop (0) and capture (2) always log false, and the second record
        // click logs the toggle back to false.
        connect(&bar, &CWndMonitorToolBar::wndBtnClicked, this, [&](Btn_type_EX type) {
            const bool checked = type == BTN_RECORD ? d->record->isChecked()
                                 : type == BTN_AUDIO ? d->audio->isChecked() : false;
            seen.append({int(type), checked});
        });
        for (QToolButton *b : {d->stop, d->capture, d->record, d->audio, d->record})
            QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(seen, (QList<QPair<int, bool>>{{0, false}, {2, false}, {1, true}, {3, true}, {1, false}}));
        // Called directly there is no sender button, so nothing is emitted and the log stays at
        // five.
        bar.OnWndBtnClicked(); // no sender
        QCOMPARE(seen.size(), 5);
        QCOMPARE(d->stop->text(), CInitLanguage::instance()->translate("MonitorBar.Stop"));
        QCOMPARE(d->stop->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(d->capture->font().bold());
    }

    // Type 1 (record) and 3 (audio) take the state, and any non-zero value, even -3, checks the
    // button; capture (2) and stop (0) change neither. A state of 0 then unchecks both.
    void buttonStates_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("audio");
        QTest::newRow("record on") << 1 << 1 << true << false;
        QTest::newRow("record any non-zero") << 1 << -3 << true << false;
        QTest::newRow("audio on") << 3 << 2 << false << true;
        QTest::newRow("capture ignored") << 2 << 1 << false << false;
        QTest::newRow("stop ignored") << 0 << 1 << false << false;
    }

    void buttonStates()
    {
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(bool, record);
        QFETCH(bool, audio);
        CWndMonitorToolBar bar;
        bar.setWndBtnState(Btn_type_EX(type), state);
        QCOMPARE(bar.widgets()->record->isChecked(), record);
        QCOMPARE(bar.widgets()->audio->isChecked(), audio);
        bar.setWndBtnState(Btn_type_EX(type), 0);
        QVERIFY(!bar.widgets()->record->isChecked());
        QVERIFY(!bar.widgets()->audio->isChecked());
    }

    void disablingLeavesWindowCounts()
    {
        CWndMonitorToolBar bar;
        bar.show();
        CWndMonitorToolBarPrivate *d = bar.widgets();
        // Disabling reaches only the five action buttons: More stays enabled and count[2] still
        // picks 6.
        bar.setButtonsEnabled(false);
        for (QToolButton *b : {d->stop, d->capture, d->record, d->audio, d->voice})
            QVERIFY(!b->isEnabled());
        QVERIFY(d->more->isEnabled());
        QSignalSpy picks(&bar, &CWndMonitorToolBar::changePageNum);
        QTest::mouseClick(d->count[2], Qt::LeftButton);
        QCOMPARE(picks.count(), 1);
        QCOMPARE(picks.at(0).at(0).toInt(), 6);
        bar.setButtonsEnabled(true);
        QVERIFY(d->voice->isEnabled());
    }

    // Checked without show(): a 25 high bar. The layout holds 13 items: five action buttons with
    // voice at 4, a spacer at 5, the six count buttons at 6 to 11 and More at 12. The resource
    // images the buttons use must load.
    void look()
    {
        CWndMonitorToolBar bar;
        CWndMonitorToolBarPrivate *d = bar.widgets();
        QCOMPARE(bar.height(), 25);
        QCOMPARE(d->capture->size(), QSize(80, 25));
        QCOMPARE(d->voice->size(), QSize(15, 25));
        QCOMPARE(d->voice->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(d->voiceMenu->size(), QSize(30, 70));
        QVERIFY(d->voiceMenu->actions().isEmpty());
        auto *layout = qobject_cast<QHBoxLayout *>(bar.layout());
        QCOMPARE(layout->count(), 5 + 1 + 6 + 1);
        QCOMPARE(layout->itemAt(4)->widget(), d->voice);
        QVERIFY(layout->itemAt(5)->spacerItem());
        QCOMPARE(layout->itemAt(12)->widget(), d->more);
        for (int i = 0; i < 6; ++i) {
            QVERIFY(d->count[i]->styleSheet().contains(QStringLiteral("button%1 press.png").arg(i + 1)));
            QVERIFY(!QPixmap(QStringLiteral(":/resources/images/button%1 normal.png").arg(i + 1)).isNull());
            QVERIFY(!QPixmap(QStringLiteral(":/resources/images/button%1 press.png").arg(i + 1)).isNull());
        }
        for (const char *icon : {"stop", "snapshot", "unrecord", "audio"})
            QVERIFY(!QPixmap(QStringLiteral(":/resources/images/%1.png").arg(QLatin1String(icon))).isNull());
    }

    // The grid passes a window's state to the window's own button, and to the tool bar only
    // for the active window.
    void gridButtonState()
    {
        CVideoWnd grid(3);
        grid.Init(0, 256, true);
        CWndMonitorToolBar bar;
        // Relays each state change the grid reports into the tool bar.
        connect(&grid, &CVideoWnd::wndBtnStateChanged, &bar, &CWndMonitorToolBar::setWndBtnState);
        void *active = grid.GetWndHandle(0);
        void *other = grid.GetWndHandle(1);
        grid.SetActiveWnd(active);
        auto *activeWnd = qobject_cast<CMonitorWidget *>(grid.GetVideoWidget(active));
        auto *otherWnd = qobject_cast<CMonitorWidget *>(grid.GetVideoWidget(other));
        QVERIFY(activeWnd && otherWnd);

        // A state on the inactive window checks only that window's record button, and neither the
        // bar nor the active window.
        grid.SetWndBtnState(other, BTN_RECORD, 1);
        QVERIFY(otherWnd->recordButton()->isChecked());
        QVERIFY(!bar.widgets()->record->isChecked());
        QVERIFY(!activeWnd->recordButton()->isChecked());

        grid.SetWndBtnState(active, BTN_AUDIO, 1);
        QVERIFY(activeWnd->audioButton()->isChecked());
        QVERIFY(bar.widgets()->audio->isChecked());
        // A capture state and a null handle leave audio alone; only a 0 for the active window
        // clears it in both places.
        grid.SetWndBtnState(active, BTN_CAPTURE, 1);
        grid.SetWndBtnState(nullptr, BTN_AUDIO, 0);
        QVERIFY(activeWnd->audioButton()->isChecked());
        QVERIFY(bar.widgets()->audio->isChecked());
        grid.SetWndBtnState(active, BTN_AUDIO, 0);
        QVERIFY(!activeWnd->audioButton()->isChecked());
        QVERIFY(!bar.widgets()->audio->isChecked());

        // The tool bar's clicks reach the grid as clicks of the active window.
        QSignalSpy clicks(&grid, SIGNAL(sig_OnWndBtnClick(void*,Btn_type_EX)));
        connect(&bar, &CWndMonitorToolBar::wndBtnClicked, &grid,
                QOverload<Btn_type_EX>::of(&CVideoWnd::slot_OnWndBtnClicked));
        bar.show();
        QTest::mouseClick(bar.widgets()->stop, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).value<void *>(), active);
        QCOMPARE(clicks.at(0).at(1).value<Btn_type_EX>(), BTN_STOP);
    }
};

class TestVideoWidgetVariants : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<Btn_type_EX>("Btn_type_EX"); }

    void stopButtonAtTitleEnd()
    {
        CAlarmWidget w(nullptr, 0);
        QToolButton *stop = w.stopButton();
        QCOMPARE(stop->parentWidget(), w.titleBar());
        // The title bar row is a label, a spacer and then the stop button, an 18 by 18 tab-focus
        // button drawn with stop.png.
        QCOMPARE(stop->maximumSize(), QSize(18, 18));
        QCOMPARE(stop->focusPolicy(), Qt::TabFocus);
        QVERIFY(stop->styleSheet().startsWith(QStringLiteral("QToolButton{\n\tborder:0px;\n\tbackground-image:url(:/resources/images/stop.png);")));
        auto *row = qobject_cast<QHBoxLayout *>(w.titleBar()->layout());
        QCOMPARE(row->count(), 3);
        QVERIFY(qobject_cast<QLabel *>(row->itemAt(0)->widget()));
        QVERIFY(row->itemAt(1)->spacerItem());
        QCOMPARE(row->itemAt(2)->widget(), stop);
    }

    // Without an owner the clicks reach no grid, but the window still signals in order.
    void stopClickWithoutOwner()
    {
        CAlarmWidget w(nullptr, 3);
        w.show();
        QStringList order;
        connect(&w, &CVideoWidget::sig_activWnd, this, [&](void *h) {
            // The comparison formats as 1 when the signal carries the window's own handle.
            order << QStringLiteral("active %1").arg(h == w.wndHandle());
        });
        connect(&w, &CVideoWidget::sig_OnBtnClick, this, [&](void *h, Btn_type_EX type) {
            order << QStringLiteral("button %1 %2").arg(h == w.wndHandle()).arg(int(type));
        });
        QTest::mouseClick(w.stopButton(), Qt::LeftButton);
        // Activation comes before the click, and 0 is the stop type, as in actionButtons.
        QCOMPARE(order, QStringList({"active 1", "button 1 0"}));
        QVERIFY(w.wndHandle());
    }

    // Owned by a grid: the grid makes the window active, then reports the stop.
    void stopClickReachesGrid()
    {
        CVideoWnd grid(2);
        // The grid is the parent and deletes the window; it re-emits the window's activation and
        // click as its own signals, in the same order.
        auto *w = new CAlarmWidget(&grid, 0);
        grid.show();
        QStringList order;
        connect(&grid, &CVideoWnd::sig_activeWnd, this, [&](void *h) {
            order << QStringLiteral("active %1").arg(h == w->wndHandle());
        });
        connect(&grid, &CVideoWnd::sig_OnWndBtnClick, this, [&](void *h, Btn_type_EX type) {
            order << QStringLiteral("button %1 %2").arg(h == w->wndHandle()).arg(int(type));
        });
        QTest::mouseClick(w->stopButton(), Qt::LeftButton);
        QCOMPARE(order, QStringList({"active 1", "button 1 0"}));
    }

    void messagesAndReset()
    {
        CAlarmWidget w(nullptr, 0);
        w.slot_wndMesInfo(MSG_TITLE, 0, QStringLiteral("Gate 2"));
        w.slot_wndMesInfo(MSG_SURFACE, 0, QStringLiteral("No video"));
        QCOMPARE(w.titleText(), QStringLiteral("Gate 2"));
        QCOMPARE(w.surface()->messageText(), QStringLiteral("No video"));
        // Setting any check for types 0 to 8 changes neither the title nor the button set: stop
        // stays the only tool button. slot_resetWnd then clears the title and the surface message.
        for (int type = 0; type <= 8; ++type) {
            w.slot_setBtnCheck(Btn_type_EX(type), true);
            QCOMPARE(w.titleText(), QStringLiteral("Gate 2"));
        }
        QCOMPARE(w.findChildren<QToolButton *>().size(), 1);
        w.slot_resetWnd();
        QVERIFY(w.titleText().isEmpty());
        QVERIFY(w.surface()->messageText().isEmpty());
        w.setActive(true);
        QVERIFY(w.isActive());
        w.setActive(false);
        QVERIFY(!w.isActive());
    }

    // A decoder window is a plain play window under its own class name: a grid's window.
    void decoderWidgetRelaysToGrid()
    {
        CVideoWnd grid(1);
        auto *w = new CDecoderWidget(&grid, 5);
        QCOMPARE(w->metaObject()->className(), "CDecoderWidget");
        QCOMPARE(w->windowNumber(), 5);
        QSignalSpy active(&grid, &CVideoWnd::sig_activeWnd);
        // Emitting the window's own signal directly shows that the grid relays it as sig_activeWnd
        // with the same handle.
        emit w->sig_activWnd(w->wndHandle());
        QCOMPARE(active.count(), 1);
        QCOMPARE(active.at(0).at(0).value<void *>(), w->wndHandle());
    }
};

// Both test objects run under one QApplication, each in its own scope so that it is destroyed
// before the next one runs; the exit codes are ORed, so any failure gives a non-zero result.
static int videoGridBarsMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        TestWndMonitorToolBar t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestVideoWidgetVariants t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
// Takes the place of QTEST_MAIN, which runs just one test class.
CLIENT_TEST_REGISTER(videoGridBarsMain)

#include "tst_videogridbars.moc"
