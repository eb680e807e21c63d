/*
 * Declares the play window that CVideoWnd creates for each grid cell and finds by wndHandle().
 * CVideoWnd picks CPlaybackWidget for grid kind 2 and CMonitorWidget otherwise. Each user action
 * leaves as a signal carrying m_hWnd, which tells the receiver which cell sent it. Both subclasses
 * override the button-check and reset slots, and only the playback one overrides the message slot.
 */
#pragma once
// Play windows: one cell of the split-window grid, a hidden title bar over the video surface.
// CMonitorWidget for live video, CPlaybackWidget for playback.
#include <QFrame>
#include <QPoint>

#include "videotypes.h"

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QSubWidget;

class CVideoWidget : public QFrame
{
    Q_OBJECT
public:
    // CVideoWnd passes its running count of created windows, so numbers start at 0 and stay unique
    // within one grid: windows that leave use are parked for reuse, not recreated.
    CVideoWidget(QWidget *parent, int windowNumber);

    // SetActiveWnd calls this with (true, false) and slot_setActiveWnd with (true, true). Only
    // after that is the previous window cleared with (false, false).
    virtual void setActive(bool active, bool showSideBar);
    // CVideoWnd calls this and installVideoEventFilter once, at creation, and only when it has a
    // drop handler, so the handler must be set before windows are created.
    virtual void setVideoAcceptDrops(bool on);
    virtual void installVideoEventFilter(QObject *filter);

    // CVideoWnd maps windows by this handle and CVideoWindow::FindWnd compares against it. Every
    // signal below carries it to name the sender.
    void *wndHandle() const { return m_hWnd; }
    int windowNumber() const { return m_wndNo; }
    bool isActive() const { return m_active; }
    QSubWidget *surface() const { return m_surface; }
    QWidget *titleBar() const { return m_titleBar; }
    QString titleText() const;
    void setTitleBarVisible(bool on);
    void setOperateMode(int mode);
    void updateSurface();
    bool inputFrame(const char *data, int width, int height);
    void inputInfoFrame(int type, const char *buffer, int size);
    void closeVRView(const QString &keptFor = QString());
    void setVRChannel(const QString &channelId);
    void setBtnCheck(Btn_type_EX type, bool check);
    void resetWnd();
    void setWndMesInfo(WndMessage_type type, int param1, const QString &param2);
    int openPicture(const QString &path);
    void closePicture();
    // A window that leaves use is unfloated first, so its surface does not stay on the screen for
    // a window that is on no page.
    bool isSubFloating() const;
    void setSubFloatingSize(bool floating, int width, int height);

signals:
    void sig_activWnd(void *hWnd);
    void sig_OnMouseRightBtnClick(void *hWnd);
    void sig_OnBtnClick(void *hWnd, Btn_type_EX type);
    void sig_dbWndclick(void *hWnd);
    void sig_setBtnCheck(Btn_type_EX type, bool check);
    void sig_resetWnd();
    void sig_wndMesInfo(WndMessage_type type, int param1, QString param2);
    void sig_sendPtzCommand(void *hWnd, int command, int type);
    void sig_RectanglePoint(void *hWnd, QPoint start, QPoint cur);
    void floatingChanged(void *hWnd, bool floating);

public slots:
    virtual void slot_setBtnCheck(Btn_type_EX btnType, bool bCheck);
    virtual void slot_resetWnd();
    virtual void slot_wndMesInfo(WndMessage_type type, int nParam1, QString strParam2);
    void setSubFloating(bool floating);
    void slot_onMousePress(QSubWidget *pWidget);
    void slot_OnMouseRightClick();
    void slot_dbVideoWidget();
    void slot_sendPtzCommand(int nCommand, int nType);
    void slot_RectanglePoint(QPoint start, QPoint cur);
    void slot_OnFloatingChanged(bool b);

protected:
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;

    QVBoxLayout *m_outer = nullptr;
    QHBoxLayout *m_titleLayout = nullptr;
    QVBoxLayout *m_surfaceLayout = nullptr;
    QWidget *m_titleBar = nullptr;
    QLabel *m_title = nullptr;
    QSubWidget *m_surface = nullptr;
    int m_wndNo = 0;
    bool m_active = false;
    void *m_hWnd = nullptr;
};

class CMonitorWidget : public CVideoWidget
{
    Q_OBJECT
public:
    CMonitorWidget(QWidget *parent, int windowNumber);

    QToolButton *audioButton() const { return m_audio; }
    QToolButton *recordButton() const { return m_record; }

public slots:
    void slot_setBtnCheck(Btn_type_EX btnType, bool bCheck) override;
    void slot_resetWnd() override;
    void slot_onRecordClick();
    void slot_onStopClick();
    void slot_onAudioClick();
    void slot_onCaptureClick();

private:
    QToolButton *m_audio = nullptr;
    QToolButton *m_stop = nullptr;
    QToolButton *m_record = nullptr;
    QToolButton *m_capture = nullptr;
    QLabel *m_separator = nullptr;
};

class CPlaybackWidget : public CVideoWidget
{
    Q_OBJECT
public:
    CPlaybackWidget(QWidget *parent, int windowNumber);

public slots:
    void slot_setBtnCheck(Btn_type_EX btnType, bool bCheck) override;
    void slot_resetWnd() override;
    void slot_wndMesInfo(WndMessage_type type, int nParam1, QString strParam2) override;
};
