#pragma once
// The video surface of a play window: a native inner frame that the SDK (or the fisheye
// renderer) draws into, with a message text (on a layer above the inner frame) and a still
// picture over it, PTZ drag and
// rectangle selection, floating, the shared side bar and the fisheye view.
#include <QDateTime>
#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QTimer>

class COpenGLThread;
class CVRToolWidget;
class QToolButton;

class QSubWidget : public QFrame
{
    Q_OBJECT
public:
    QSubWidget(QWidget *parent, int windowNumber);
    ~QSubWidget() override;

    void *wndHandle() const { return reinterpret_cast<void *>(m_hWnd); }
    QFrame *innerFrame() const { return m_inner; }
    bool isFloating() const { return m_floating; }
    void setSideBarEnabled(bool on) { m_sideBarEnabled = on; }
    bool sideBarEnabled() const { return m_sideBarEnabled; }
    void setOperateMode(int mode);
    bool ptzMode() const { return m_ptzMode; }
    bool rectangleMode() const { return m_rectMode; }
    void resetWnd();
    void setMessageText(const QString &text);
    QString messageText() const { return m_message; }
    // The colour the message is drawn in: the skin's mark.
    static QColor messageColor();
    int openPicture(const QString &path);
    void closePicture();
    bool hasPicture() const { return m_picture != nullptr; }
    bool inputFrame(const char *data, int width, int height);
    void inputInfoFrame(int type, const char *buffer, int size);
    // Closes the fisheye view. keptFor names the channel the program opens in the window again
    // by itself: the mount and shape the operator chose for it go to its next renderer. Empty
    // (the operator's close) or another channel, they go.
    void closeVRView(const QString &keptFor = QString());
    // The channel the window plays now: a mount and shape kept for another one go.
    void setVRChannel(const QString &channelId);
    COpenGLThread *renderThread() const { return m_thread; }
    int fishType() const { return m_fishType; }
    bool isActive() const { return m_active; }
    int currentDirection() const { return m_curDirection; }
    int startedDirection() const { return m_startDirection; }
    int heightForWidth(int w) const override;

    // Direction 0..8 of an offset from the centre (y grows downwards); see directionCursor.
    static int directionOf(int dx, int dy);
    // The cursor image of a direction, empty for the arrow.
    static QString directionCursor(int direction);

signals:
    void action(QSubWidget *self);
    void floatingChanged(bool floating);
    void floatingRevert(bool floating);
    void sig_rightBtnClick();
    void DoubleClickVideoWidget();
    void sig_sendPtzCommand(int nCommand, int nType);
    void sig_RectanglePoint(void *hWnd, QPoint start, QPoint cur);
    void sig_selectRegion(void *hWnd, QPoint start, QPoint end, int nWidth, int nHeight);
    void sig_setVRMountAndShapeType(int mount, int shape);
    void sig_vrMouseEventType(int nType, int nPointX, int nPointY, int nFlag);

public slots:
    void setFloating(bool floating);
    void setActive(bool bActive, bool bShow = false);
    void onTimeOut();
    void onBtnVRTool(bool checked);
    void onSetVRFishType(int nType, int mount, int shape);
    // The fisheye library refused the mount or shape asked; mount and shape are the renderer's.
    void onVRChoiceRefused(int code, int mount, int shape);

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    COpenGLThread *renderThreadOrCreate();
    void releaseRenderThread();
    void removeVRTools();
    void layoutVRTools();
    void placeVRTools(bool button, bool strip);
    void setDirectionCursor(int direction);
    bool insideInner(const QPoint &p) const;
    void showMessageLayer();

    COpenGLThread *m_thread = nullptr;
    QString m_message;
    QImage *m_picture = nullptr;
    QFrame *m_inner = nullptr;
    QWidget *m_messageLayer = nullptr;
    bool m_floating = false;
    bool m_sideBarEnabled = true;
    int m_rectTimer = 0;
    QTimer m_hideTimer;
    int m_wndNo;
    quintptr m_hWnd = 0;
    bool m_ptzMode = false;
    bool m_rectMode = false;
    bool m_pressed = false;
    int m_halfWidth = 0;
    int m_halfHeight = 0;
    int m_deadX = 0;
    int m_deadY = 0;
    bool m_active = false;
    int m_curDirection = 0;
    int m_startDirection = 0;
    QPoint m_endPoint;
    QPoint m_startPoint;
    bool m_rectMoved = false; // the rectangle's end followed the pointer since the press
    bool m_rectDrawn = false; // a rectangle was reported to be drawn since the press
    QToolButton *m_vrButton = nullptr;
    CVRToolWidget *m_vrTools = nullptr;
    int m_fishType = 0;
    // The mount and shape the operator chose on the tool strip, and the channel the window
    // plays: a reopen the program makes of that channel keeps them.
    bool m_vrChosen = false;
    int m_vrLensType = 0;
    int m_vrMount = 0;
    int m_vrShape = 0;
    QString m_vrChannel;
    // The stored choice goes to a new renderer's first lens report.
    void applyVRChoice(int nType, int *mount, int *shape);
    // The steady clock's tick at the press inside the fisheye view; -1 before any. A fling
    // carries how long the press lasted, whatever is done to the wall clock meanwhile.
    qint64 m_pressTick = -1;
    qint64 msSincePress() const;
};
