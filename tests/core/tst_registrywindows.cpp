#include <QtTest>
#include <QWidget>

#include "cglobalregistry.h"
#include "cplaywndinfo.h"

// Stand-ins for the grids of the video library, which the registry reaches by name only.
class CVideoWindow : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE void *GetWndHandle(int index) const
    {
        // Indexes 0 to 3 give 0x100 plus the index, so index 2 gives 0x102 as checked below; any
        // other index gives null, and the registry then returns no record, as index 4 shows.
        return index >= 0 && index < 4 ? reinterpret_cast<void *>(quintptr(0x100 + index)) : nullptr;
    }
};

class CVideoWnd : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE void *GetWndHandle(int index) const
    {
        // Only indexes 0 and 1 are valid; index 1 gives 0x201, the key of the pop-up map checked
        // below.
        return index >= 0 && index < 2 ? reinterpret_cast<void *>(quintptr(0x200 + index)) : nullptr;
    }
};

class TourPlanGroup : public QWidget
{
    Q_OBJECT
public:
    // Static and never reset, so comparing it with 1 holds only while the run shows the group
    // once.
    static inline int refreshed = 0;
public slots:
    void updateTaskNames() { ++refreshed; }
};

class Box : public QObject
{
    Q_OBJECT
public:
    QStringList texts;
    void *wnd = nullptr;
public slots:
    // Keeps only the last handle but every text, so duplicate or extra texts would show in the
    // list comparison.
    void onVideoException(void *hWnd, QString text)
    {
        wnd = hWnd;
        texts << text;
    }
};

class TestRegistryWindows : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { CGlobalRegistry::release(); }

    void gridWindowsByNumber()
    {
        auto *reg = CGlobalRegistry::instance();
        QVERIFY(!reg->getMonitorWndInfo(0)); // no grid registered yet

        CVideoWindow monitor;
        CVideoWnd alarm;
        QWidget notAGrid;
        CGlobalRegistry::registerObject("MonitorWnd", &monitor);
        CGlobalRegistry::registerObject("AlarmWnd", &alarm);
        CGlobalRegistry::registerObject("MapWnd", &notAGrid);

        CPlayWndInfo *live = reg->getMonitorWndInfo(2);
        QVERIFY(live);
        QCOMPARE(live->m_hWnd, reinterpret_cast<void *>(quintptr(0x102)));
        QCOMPARE(reg->m_liveWnds.value(live->m_hWnd), live);
        QVERIFY(!reg->getMonitorWndInfo(4));

        CPlayWndInfo *popup = reg->getAlarmWndInfo(1);
        QVERIFY(popup);
        QCOMPARE(reg->m_popupWnds.value(reinterpret_cast<void *>(quintptr(0x201))), popup);
        QVERIFY(!reg->getAlarmWndInfo(-1));
        QVERIFY(!reg->getMapWndInfo(0)); // registered object of another class
    }

    void tourPlanGroupIsHiddenUntilShown()
    {
        // Set before instance(), because the group is checked to exist right after the registry is
        // built.
        CGlobalRegistry::setTourPlanGroupMaker([]() -> QWidget * { return new TourPlanGroup; });
        auto *reg = CGlobalRegistry::instance();
        QVERIFY(reg->m_tourPlanGroup);
        QVERIFY(!reg->m_tourPlanGroup->isVisible());
        reg->showTourPlanGroup();
        QCOMPARE(TourPlanGroup::refreshed, 1);
        QVERIFY(reg->m_tourPlanGroup->isVisible());
        QCOMPARE(reg->m_tourPlanGroup->windowModality(), Qt::ApplicationModal);
        QPointer<QWidget> group = reg->m_tourPlanGroup;
        CGlobalRegistry::release();
        QVERIFY(!group); // deleted with the registry
        // Cleared so that later registry instances are not given a group.
        CGlobalRegistry::setTourPlanGroupMaker(nullptr);
    }

    // A record's texts reach every screen that listens, made before the record or after it
    // (an alarm window, a pop-up or a decoder preview shown later).
    void recordTextsReachScreensMadeBeforeAndAfterThem()
    {
        Box display, later;
        connect(CPlayWndReports::instance(), &CPlayWndReports::windowText, &display, &Box::onVideoException);
        auto *reg = CGlobalRegistry::instance();
        // The record is made between the two connects; since both boxes receive its text, the
        // texts go through the shared reports object.
        CPlayWndInfo *rec = reg->getPlayWndInfo(reinterpret_cast<void *>(quintptr(0x300)));
        connect(CPlayWndReports::instance(), &CPlayWndReports::windowText, &later, &Box::onVideoException);
        rec->setWaitingData();
        QCOMPARE(display.texts, QStringList{"Waiting data"});
        QCOMPARE(later.texts, QStringList{"Waiting data"});
        QCOMPARE(display.wnd, reinterpret_cast<void *>(quintptr(0x300)));
        QCOMPARE(later.wnd, reinterpret_cast<void *>(quintptr(0x300)));
        QCOMPARE(rec->m_nState, 1);
    }
};

QTEST_MAIN(TestRegistryWindows)
#include "tst_registrywindows.moc"
