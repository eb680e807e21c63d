#pragma once
// The render thread of one fisheye window: takes decoded frames and information frames of its
// window and draws them through the fisheye library.
#include <QMutex>
#include <QThread>
#include <QtGlobal>

class COpenGLThread : public QThread
{
    Q_OBJECT
public:
    COpenGLThread(int wndNo, quintptr hWnd, QObject *parent = nullptr);
    ~COpenGLThread() override;

    void Reset();
    void startRender(int wndNo, quintptr hWnd);
    void stopRender(int wndNo);
    void postCommand(int code);
    void inputInfoFrame(int wndNo, int reserved, int type, const void *data, int size);
    void inputFrame(int wndNo, const unsigned char *data, int size, int width, int height);

    int windowNumber() const { return m_wndNo; }
    // Frames and information frames handed in so far.
    int framesIn() const { return m_framesIn; }
    int infoFramesIn() const { return m_infoFramesIn; }

signals:
    void setVRFishType(int nType, int mount, int shape);

public slots:
    void onSetVRMountAndShapeType(int mount, int shape);
    void onVRMouseEventType(int nType, int nPointX, int nPointY, int nFlag);

protected:
    void run() override;

private:
    int m_wndNo;
    quintptr m_hWnd;
    QMutex m_mutex;
    QList<int> m_commands;
    int m_framesIn = 0;
    int m_infoFramesIn = 0;
};
