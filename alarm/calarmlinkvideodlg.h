#pragma once
#include <QFrame>
#include <QPair>
#include <QString>

class AlarmLinkItem;
class CDialogTitle;
class CPlayWndInfo;
class CVideoWnd;
class QActionGroup;
class QLineEdit;
class QMenu;
class QToolButton;

// The window that shows the cameras linked to an alarm in a grid of nine play windows. A
// covering alarm replaces what its windows show; the others wait in the queue of their window
// and play in turn, each for its policy's stay.
class CAlarmLinkVideoDlg : public QFrame
{
    Q_OBJECT
public:
    enum { GridWindows = 9 };

    explicit CAlarmLinkVideoDlg(QWidget *parent = nullptr);

    CVideoWnd *grid() const { return m_grid; }
    QLineEdit *waitingCountField() const { return m_leCount; }
    QLineEdit *nextSourceField() const { return m_leSource; }
    QLineEdit *nextVideoField() const { return m_leVideo; }

    // Opens the item's policies; an alarm (source, type) that a window cannot take now, because
    // its video would not stop, waits in that window's queue.
    void playLinkage(AlarmLinkItem *item, const QString &sourceId = QString(), int type = 0);
    void playNextAlarm(CPlayWndInfo *record);
    void updateWaitingInfo(CPlayWndInfo *record);
    // One tick of the 1000 ms timer: stays that ran out end, free windows take their next alarm.
    void onTick();
    // The second a stay counts from now (a window's open time): seconds of the steady counter,
    // from 1, so that setting the wall clock neither stretches nor cuts a stay.
    static int staySecond();

public slots:
    void pushOneAlarmVideo(QString sourceId, int type, bool bCover);
    void onNext();
    void onVideoClosed(QString channelId, void *hWnd);
    void changeScreenCount(int count);
    void onSwitchTalk();
    void onActivePlayWnd(int index);

protected:
    void timerEvent(QTimerEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString sourceText(const QString &id) const;
    // Plays the queued alarm at once when its cameras already show; false when it must wait.
    bool mergeShownAlarm(const QPair<QString, int> &entry);
    // Shows the window in front of the window the operator works in at an alarm, without the
    // keyboard.
    void comeToTheFront();
    // Makes the window transient for the program's window the operator works in.
    void followWorkingWindow();
    bool windowInUse(int index) const;
    // After an alarm started its windows (loneWindow: the one window it started, else -1).
    void fitSplitToWindowsInUse(int loneWindow);

    QActionGroup *m_splitGroup;
    QMenu *m_splitMenu;
    CVideoWnd *m_grid;
    CDialogTitle *m_title;
    QLineEdit *m_leCount;
    QLineEdit *m_leSource;
    QLineEdit *m_leVideo;
    QToolButton *m_btnSplit;
    QToolButton *m_btnTalk;
    QToolButton *m_btnNext;
    int m_timerId = 0;
    // The window in use that refused the last smaller split, -1 when none did.
    int m_keptWindow = -1;
};
