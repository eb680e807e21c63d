#include "copenglthread.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QWidget>
#include <QWindow>
#include <cstring>

#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "glsetup.h"
#include "lumavik.h"

Q_DECLARE_LOGGING_CATEGORY(lcVideo)

namespace {

int le16(const QByteArray &b, int offset, bool isSigned)
{
    const uint v = uint(uchar(b.at(offset))) | (uint(uchar(b.at(offset + 1))) << 8);
    return isSigned ? int(qint16(quint16(v))) : int(v);
}

} // namespace

COpenGLThread::COpenGLThread(int wndNo, quintptr hWnd, QObject *parent)
    : QThread(parent)
    , m_wndNo(wndNo)
    , m_hWnd(hWnd)
    , m_lens(kLensRecordSize, '\0')
    , m_rects(kRectRecordSize, '\0')
{
    trackWindow();
}

COpenGLThread::~COpenGLThread()
{
    stopRender(m_wndNo);
    Reset();
    delete m_window;
}

void COpenGLThread::trackWindow()
{
    QWidget *w = QWidget::find(WId(m_hWnd));
    if (!w)
        return;
    w->installEventFilter(this);
    QMutexLocker lock(&m_mutex);
    m_windowRect = QRect(w->mapToGlobal(QPoint(0, 0)), w->size() * w->devicePixelRatioF());
}

bool COpenGLThread::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show) {
        if (QWidget *w = qobject_cast<QWidget *>(watched)) {
            QMutexLocker lock(&m_mutex);
            m_windowRect = QRect(w->mapToGlobal(QPoint(0, 0)), w->size() * w->devicePixelRatioF());
        }
    }
    return QThread::eventFilter(watched, event);
}

QRect COpenGLThread::windowRect() const
{
    QMutexLocker lock(&m_mutex);
    return m_windowRect;
}

void COpenGLThread::Reset()
{
    // The contexts may only go once the render thread has ended.
    if (isRunning() && QThread::currentThread() != this) {
        m_abort = true;
        wait();
    }
    {
        QMutexLocker lock(&m_mutex);
        m_commands.clear();
        // A release dropped from the queue never runs: nobody waits for it.
        m_releasesAnswered = m_releasesAsked;
        m_releaseAnswered.wakeAll();
        m_lens.fill('\0');
        // Rectangles of the stream before the reset are not shown at the next start.
        m_rectsStored = false;
        m_inputs.clear();
        m_frameNew = false;
    }
    m_renderer = nullptr;
    m_hasRenderer = false;
    m_rendererSeen = nullptr;
    releaseContexts();
}

void COpenGLThread::releaseContexts()
{
    if (!m_context)
        return;
    if (QOpenGLContext::currentContext() == m_context)
        m_context->doneCurrent();
    delete m_context;
    m_context = nullptr;
}

void COpenGLThread::startRender(int wndNo, quintptr hWnd)
{
    m_wndNo = wndNo;
    if (hWnd != m_hWnd) {
        delete m_window;
        m_window = nullptr;
        m_hWnd = hWnd;
        trackWindow();
    }
    // The window is wrapped once, on the thread that owns the widgets.
    if (!m_window && m_hWnd && QThread::currentThread() == qApp->thread()
        && QGuiApplication::platformName() == QLatin1String("xcb") && QOpenGLContext::supportsThreadedOpenGL()) {
        m_window = QWindow::fromWinId(WId(m_hWnd));
        if (m_window)
            m_window->setSurfaceType(QSurface::OpenGLSurface);
    }
    m_stop = false;
    m_abort = false;
    {
        QMutexLocker lock(&m_mutex);
        m_loopEnded = false;
    }
    start(QThread::InheritPriority);
}

void COpenGLThread::stopRender(int)
{
    const bool running = QThread::currentThread() != this && isRunning();
    {
        QMutexLocker lock(&m_mutex);
        m_commands.prepend(CmdRelease);
        const quint64 asked = ++m_releasesAsked;
        if (!running)
            return;
        // The release runs on the render thread, where the renderer's context is current: the
        // loop takes it at its next pass, however long a draw under way or a loaded machine
        // keeps it. Telling the loop to end sooner would only skip the release.
        while (m_releasesAnswered < asked && !m_loopEnded)
            m_releaseAnswered.wait(&m_mutex);
    }
    // A thread the release does not end (without a renderer it is ignored) is told to.
    m_abort = true;
    wait();
}

void COpenGLThread::postCommand(int code)
{
    QMutexLocker lock(&m_mutex);
    queueCommand(code);
}

void COpenGLThread::queueCommand(int code)
{
    // A draw shows the newest frame: one waiting at the end of the queue draws every frame that
    // came since. A lens or rectangle record reads the newest record when it runs: one waiting
    // for the same renderer (no create or release after it) takes those that come after it. So
    // a renderer slower than its stream neither grows the queue without end nor puts a record
    // behind a draw for each frame.
    const auto draws = [](int c) { return c == CmdFrame || c == CmdRedraw; };
    if (draws(code) && !m_commands.isEmpty() && draws(m_commands.last()))
        return;
    if (code == CmdLens || code == CmdRects) {
        for (int i = m_commands.size() - 1; i >= 0; --i) {
            const int waiting = m_commands.at(i);
            if (waiting == code)
                return;
            if (waiting == CmdCreate || waiting == CmdRelease)
                break;
        }
    }
    m_commands.append(code);
}

void COpenGLThread::setLensParams(const char *record)
{
    QMutexLocker lock(&m_mutex);
    m_lens = QByteArray(record, kLensRecordSize);
    // A stopped thread applies the lens after its renderer is made at the next start; a command
    // left queued now would run before that start's own.
    if (isRunning())
        queueCommand(CmdLens);
}

void COpenGLThread::inputInfoFrame(int wndNo, int, int type, const void *data, int size)
{
    if (wndNo < 0 || wndNo != m_wndNo)
        return;
    ++m_infoFramesIn;
    if (!data)
        return;
    if (type == 8) {
        if (size < kRectRecordSize) // a short record is dropped
            return;
        QMutexLocker lock(&m_mutex);
        m_rects = QByteArray(static_cast<const char *>(data), kRectRecordSize);
        m_rectsStored = true;
        if (isRunning())
            queueCommand(CmdRects);
    } else if (type == 4) {
        if (size < kLensRecordSize)
            return;
        const QByteArray record(static_cast<const char *>(data), kLensRecordSize);
        const int lensType = qint8(record.at(1));
        const bool starting = lensType >= 1 && !isRunning();
        if (starting) {
            stopRender(m_wndNo);
            startRender(m_wndNo, m_hWnd);
            postCommand(CmdCreate);
            postCommand(CmdReinit);
        } else if (lensType == 0 && isRunning()) {
            stopRender(m_wndNo);
            Reset();
        }
        setLensParams(record.constData());
        // The display rectangles that came while the thread stood still are shown from the start.
        QMutexLocker lock(&m_mutex);
        if (starting && m_rectsStored)
            queueCommand(CmdRects);
    }
}

void COpenGLThread::inputFrame(int wndNo, const unsigned char *data, int size, int width, int height)
{
    if (wndNo < 0 || !data)
        return;
    ++m_framesIn;
    if (!m_hasRenderer || size <= 0 || width <= 0 || height <= 0)
        return;
    // Copied here: the caller's buffer does not outlive the call.
    QMutexLocker lock(&m_mutex);
    m_frame = QByteArray(reinterpret_cast<const char *>(data), size);
    m_frameWidth = width;
    m_frameHeight = height;
    m_frameNew = true;
    queueCommand(CmdFrame);
}

void COpenGLThread::onSetVRMountAndShapeType(int nMount, int nShape)
{
    QMutexLocker lock(&m_mutex);
    m_inputs.append({10, nMount, nShape, 0});
}

void COpenGLThread::onVRMouseEventType(int nType, int nPointX, int nPointY, int nFlag)
{
    if (nType == 3 && nFlag <= 0)
        return;
    QMutexLocker lock(&m_mutex);
    m_inputs.append({nType, nPointX, nPointY, nFlag});
    queueCommand(CmdRedraw);
}

QList<int> COpenGLThread::commandTrace() const
{
    QMutexLocker lock(&m_mutex);
    return m_trace;
}

void COpenGLThread::applyInputs()
{
    QByteArray frame;
    int width = 0, height = 0;
    QVector<Input> inputs;
    {
        QMutexLocker lock(&m_mutex);
        if (m_frameNew) {
            frame.swap(m_frame);
            width = m_frameWidth;
            height = m_frameHeight;
            m_frameNew = false;
        }
        inputs.swap(m_inputs);
    }
    if (!m_renderer)
        return;
    if (!frame.isEmpty())
        Lumavik_SetYUV420PTexture(m_renderer, reinterpret_cast<const unsigned char *>(frame.constData()),
                                  frame.size(), width, height);
    for (const Input &in : inputs) {
        const float x = float(in.a), y = float(in.b);
        switch (in.kind) {
        case 0:
            Lumavik_OnTouchDown(m_renderer, x, y);
            break;
        case 1:
            Lumavik_OnTouchUp(m_renderer, x, y);
            Lumavik_AutoAdjust(m_renderer);
            break;
        case 2:
            Lumavik_OnTouchMove(m_renderer, x, y);
            break;
        case 3:
            Lumavik_OnTouchUp(m_renderer, x, y);
            Lumavik_OnTouchFling(m_renderer, x * 1000 / in.c, y * 1000 / in.c);
            break;
        case 4:
            Lumavik_OnTouchDown(m_renderer, x, y);
            Lumavik_OnTouchPinchScale(m_renderer, in.c > 0 ? 1.06f : 0.89f);
            break;
        case 10:
            applyMountAndShape(in.a, in.b);
            break;
        default:
            break;
        }
    }
}

void COpenGLThread::applyMountAndShape(int mount, int shape)
{
    // Mount and shape are one choice: a refused mount asks no shape, a refused shape takes the
    // mount back, and the window is told what the renderer shows.
    const int oldMount = Lumavik_GetCameraMount(m_renderer);
    int refused = 0;
    if (mount < 4)
        refused = Lumavik_SetCameraMount(m_renderer, mount);
    if (refused == 0) {
        refused = Lumavik_SetShape(m_renderer, shape);
        if (refused != 0 && mount < 4 && mount != oldMount)
            Lumavik_SetCameraMount(m_renderer, oldMount);
    }
    if (refused == 0)
        return;
    qCWarning(lcVideo) << "fisheye mount" << mount << "and shape" << shape << "refused:" << refused;
    emit vrChoiceRefused(refused, Lumavik_GetCameraMount(m_renderer), Lumavik_GetShape(m_renderer));
}

bool COpenGLThread::EnbleOpenGL()
{
    if (!m_window || !m_window->handle())
        return false;
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setDepthBufferSize(16);
    format.setAlphaBufferSize(0);
    m_context = new QOpenGLContext;
    m_context->setFormat(format);
    if (!m_context->create())
        return false;
    return m_context->makeCurrent(m_window);
}

void COpenGLThread::redraw()
{
    if (!m_renderer)
        return;
    const QRect r = windowRect();
    if (r != m_lastRect) {
        m_lastRect = r;
        postCommand(CmdReinit);
    }
    Lumavik_Drawself(m_renderer);
    glFlushCurrent();
    if (!glSwapCurrent() && m_context && m_window)
        m_context->swapBuffers(m_window);
}

void COpenGLThread::tellRendererFailed(int code)
{
    qCWarning(lcVideo) << "fisheye renderer not made:" << code;
    // Once until a renderer is made again: the window would otherwise stay black without a word.
    if (m_failureTold.exchange(true))
        return;
    // The language file is read where the widgets are.
    QMetaObject::invokeMethod(
        qApp, [code] { FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tip.Fisheye view not made: %1")).arg(code)); },
        Qt::QueuedConnection);
}

void COpenGLThread::execute(int code)
{
    if (code != CmdFrame && code != CmdRedraw && code >= 0) {
        QMutexLocker lock(&m_mutex);
        m_trace.append(code);
        if (m_trace.size() > 64)
            m_trace.removeFirst();
    }
    switch (code) {
    case CmdCreate: {
        if (m_renderer)
            return;
        const bool current = EnbleOpenGL();
        if (!current || !glSetupCurrentContext()) {
            qCDebug(lcVideo) << "glewInit error!";
            // No OpenGL context for the window: it stays as black as with a refused renderer.
            tellRendererFailed(-1);
            releaseContexts();
            return;
        }
        void *renderer = nullptr;
        const int created = Lumavik_Create(&renderer);
        if (created != 0 || !renderer) {
            tellRendererFailed(created != 0 ? created : -1);
            releaseContexts();
            return;
        }
        Lumavik_SetAttribute(renderer, "PLATFORM", "Windows");
        const int prepared = Lumavik_Prepare(renderer);
        if (prepared != 0) {
            // Nothing is drawn through a renderer that was not prepared: it goes at once.
            if (const int released = Lumavik_Release(renderer))
                qCWarning(lcVideo) << "unprepared fisheye renderer not released:" << released;
            tellRendererFailed(prepared);
            releaseContexts();
            return;
        }
        m_failureTold = false;
        m_renderer = renderer;
        m_lastRect = windowRect();
        Lumavik_Init(m_renderer, m_lastRect.width(), m_lastRect.height());
        m_rendererSeen = m_renderer;
        m_hasRenderer = true;
        break;
    }
    case CmdReinit:
        if (m_renderer) {
            const QRect r = windowRect();
            Lumavik_Init(m_renderer, r.width(), r.height());
        }
        break;
    case CmdFrame:
    case CmdRedraw:
        redraw();
        break;
    case CmdLens: {
        if (!m_renderer)
            return;
        QByteArray lens;
        {
            QMutexLocker lock(&m_mutex);
            lens = m_lens;
        }
        const int lensType = qint8(lens.at(1));
        const int t = Lumavik_GetType(m_renderer);
        if ((lensType == 1 || lensType == 2) && t != 0)
            Lumavik_SetType(m_renderer, 0);
        else if (lensType == 3 && t != 1)
            Lumavik_SetType(m_renderer, 1);
        const int mount = Lumavik_GetCameraMount(m_renderer);
        const int shape = Lumavik_GetShape(m_renderer);
        emit setVRFishType(lensType, mount, shape);
        Lumavik_SetFecParams(m_renderer, le16(lens, 2, true), le16(lens, 4, true), le16(lens, 6, true),
                             le16(lens, 8, true), le16(lens, 10, true));
        break;
    }
    case CmdRects: {
        if (!m_renderer)
            return;
        QByteArray rects;
        {
            QMutexLocker lock(&m_mutex);
            rects = m_rects;
        }
        // The count is clamped to the rectangles the record holds.
        const int n = qBound(0, int(qint8(rects.at(1))), kMaxRects);
        for (int i = 0; i < n; ++i) {
            const int o = 4 + 8 * i;
            Lumavik_DisplayRect(m_renderer, le16(rects, o, false), le16(rects, o + 2, false),
                                le16(rects, o + 4, false), le16(rects, o + 6, false), 8192, 8192);
        }
        break;
    }
    case CmdRelease: {
        if (!m_renderer)
            return;
        m_stop = true;
        const int released = Lumavik_Release(m_renderer);
        if (released != 0) {
            // The library keeps the renderer: asked once more as the thread ends, while its
            // context is still current.
            qCWarning(lcVideo) << "fisheye renderer not released:" << released;
            break;
        }
        m_renderer = nullptr;
        Reset();
        break;
    }
    default:
        break;
    }
}

void COpenGLThread::run()
{
    m_passes = 0;
    while (!m_stop && !m_abort) {
        applyInputs();
        int code = -1;
        quint64 releases = 0;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_commands.isEmpty())
                code = m_commands.takeFirst();
            // The newest release stands at the front: this one answers every stop so far.
            if (code == CmdRelease)
                releases = m_releasesAsked;
        }
        if (code == CmdCreate && !m_renderer) {
            execute(code);
            if (!m_renderer)
                continue; // no pause and no count after a failed create
        } else {
            execute(code);
        }
        if (releases) {
            QMutexLocker lock(&m_mutex);
            m_releasesAnswered = qMax(m_releasesAnswered, releases);
            m_releaseAnswered.wakeAll();
        }
        // Without a renderer nothing is drawn, so the loop idles more slowly.
        QThread::usleep(m_renderer ? 10 : 5000);
        if (++m_passes >= 7) {
            m_passes = 0;
            postCommand(CmdRedraw);
        }
    }
    // Told to end from outside, or a release refused: the renderer and the context go with the
    // thread. A renderer the library still keeps is never used again; the operator is told.
    if (m_renderer) {
        const int released = Lumavik_Release(m_renderer);
        if (released != 0) {
            qCWarning(lcVideo) << "fisheye renderer not released at the thread's end:" << released;
            QMetaObject::invokeMethod(
                qApp,
                [released] {
                    FancyMessageBox::showMessage(
                        CInitLanguage::text(LANGKEY("Tip.Fisheye view not released: %1")).arg(released));
                },
                Qt::QueuedConnection);
        }
        m_renderer = nullptr;
        m_hasRenderer = false;
        m_rendererSeen = nullptr;
    }
    releaseContexts();
    QMutexLocker lock(&m_mutex);
    m_loopEnded = true;
    m_releasesAnswered = m_releasesAsked;
    m_releaseAnswered.wakeAll();
}
