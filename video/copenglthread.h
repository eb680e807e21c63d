#pragma once
// The render thread of one fisheye window: takes decoded frames and information frames of its
// window and draws them through the fisheye library into the window with OpenGL.
//
// The renderer is used only on the render thread: frames, touch events and mount or shape
// choices handed in from other threads are copied and applied by the render thread on its next
// pass. The thread is always stopped and waited for before its contexts are released.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QRect>
#include <QThread>
#include <QVector>
#include <QWaitCondition>
#include <QtGlobal>
#include <atomic>

class QOpenGLContext;
class QWindow;

class COpenGLThread : public QThread
{
    Q_OBJECT
public:
    enum Command { CmdCreate = 0, CmdReinit = 1, CmdFrame = 2, CmdRedraw = 3, CmdLens = 4, CmdRects = 5, CmdRelease = 6 };
    static constexpr int kLensRecordSize = 24;
    static constexpr int kRectRecordSize = 64;
    static constexpr int kMaxRects = 7;

    COpenGLThread(int wndNo, quintptr hWnd, QObject *parent = nullptr);
    ~COpenGLThread() override;

    void Reset();
    void startRender(int wndNo, quintptr hWnd);
    void stopRender(int wndNo);
    void postCommand(int code);
    void setLensParams(const char *record);
    void inputInfoFrame(int wndNo, int reserved, int type, const void *data, int size);
    void inputFrame(int wndNo, const unsigned char *data, int size, int width, int height);

    int windowNumber() const { return m_wndNo; }
    bool hasRenderer() const { return m_hasRenderer; }
    // The library's handle while a renderer exists (for diagnostics and tests).
    void *rendererHandle() const { return m_rendererSeen; }
    // Frames and information frames handed in so far.
    int framesIn() const { return m_framesIn; }
    int infoFramesIn() const { return m_infoFramesIn; }
    // Commands the loop has executed, redraws left out (the last 64).
    QList<int> commandTrace() const;

signals:
    void setVRFishType(int nType, int mount, int shape);
    // The fisheye library refused a mount or shape choice; mount and shape are what the renderer
    // shows now.
    void vrChoiceRefused(int code, int mount, int shape);

public slots:
    void onSetVRMountAndShapeType(int nMount, int nShape);
    void onVRMouseEventType(int nType, int nPointX, int nPointY, int nFlag);

protected:
    void run() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Input
    {
        int kind; // 0..4 touch events as delivered, 10 mount and shape
        int a, b, c;
    };
    void execute(int code);
    // Appends a command; m_mutex held.
    void queueCommand(int code);
    void applyInputs();
    void applyMountAndShape(int mount, int shape);
    bool EnbleOpenGL();
    void releaseContexts();
    QRect windowRect() const;
    void trackWindow();
    void redraw();
    // A renderer the fisheye library would not make or prepare, on the notice line.
    void tellRendererFailed(int code);

    int m_wndNo;
    std::atomic<bool> m_stop{true};
    void *m_renderer = nullptr; // render thread only
    quintptr m_hWnd;
    QWindow *m_window = nullptr; // the window handle wrapped for OpenGL; made on the caller's thread
    QOpenGLContext *m_context = nullptr; // render thread only
    QRect m_lastRect;
    mutable QMutex m_mutex; // the queue, the records, the pending inputs, the window rectangle
    QList<int> m_commands;
    QByteArray m_lens;
    QByteArray m_rects;
    bool m_rectsStored = false; // a rectangle record has arrived
    QByteArray m_frame;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_frameNew = false;
    QVector<Input> m_inputs;
    QRect m_windowRect;
    QList<int> m_trace;
    // Releases asked by stopRender and those the loop has taken and run (or that will never run:
    // dropped from the queue, or the loop has ended); m_mutex held.
    quint64 m_releasesAsked = 0;
    quint64 m_releasesAnswered = 0;
    bool m_loopEnded = true;
    QWaitCondition m_releaseAnswered;
    std::atomic<bool> m_hasRenderer{false};
    std::atomic<void *> m_rendererSeen{nullptr};
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_failureTold{false};
    std::atomic<int> m_framesIn{0};
    std::atomic<int> m_infoFramesIn{0};
    int m_passes = 0;
};
