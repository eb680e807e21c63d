#include "copenglthread.h"

COpenGLThread::COpenGLThread(int wndNo, quintptr hWnd, QObject *parent)
    : QThread(parent)
    , m_wndNo(wndNo)
    , m_hWnd(hWnd)
{
}

COpenGLThread::~COpenGLThread()
{
    if (isRunning())
        stopRender(m_wndNo);
    wait();
}

void COpenGLThread::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_commands.clear();
}

void COpenGLThread::startRender(int wndNo, quintptr hWnd)
{
    m_wndNo = wndNo;
    m_hWnd = hWnd;
}

void COpenGLThread::stopRender(int)
{
    {
        QMutexLocker lock(&m_mutex);
        m_commands.prepend(6);
    }
    wait(100);
}

void COpenGLThread::postCommand(int code)
{
    QMutexLocker lock(&m_mutex);
    m_commands.append(code);
}

void COpenGLThread::inputInfoFrame(int wndNo, int, int, const void *, int)
{
    if (wndNo < 0 || wndNo != m_wndNo)
        return;
    ++m_infoFramesIn;
}

void COpenGLThread::inputFrame(int wndNo, const unsigned char *data, int, int, int)
{
    if (wndNo < 0 || !data)
        return;
    ++m_framesIn;
}

void COpenGLThread::onSetVRMountAndShapeType(int, int) {}

void COpenGLThread::onVRMouseEventType(int, int, int, int) {}

void COpenGLThread::run() {}
