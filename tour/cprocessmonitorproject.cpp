#include "cprocessmonitorproject.h"

#include <QCoreApplication>
#include <QDateTime>

#include "cclient.h"
#include "cglobalregistry.h"
#include "clock.h"
#include "cplaywndinfo.h"
#include "modalseam.h"
#include "tourlog.h"


namespace {
// Seconds a window that shows nothing waits before its next channel.
const qint64 kRetrySeconds = 10;
// The worker's wait between steps, in slices so that a stop is seen soon.
const int kStepSliceMs = 50;

// The runner's lock. A step opens windows, and a box asked on the way would run the next step
// inside it, which waits on this lock for good: boxes wait until the lock is let go.
class StepLock
{
public:
    explicit StepLock(QMutex *mutex) : m_lock(mutex) {}

private:
    ModalSeam::Hold m_hold;
    QMutexLocker m_lock;
};
} // namespace

CProcessMonitorProject::CProcessMonitorProject(IMonitorProjectHandler *handler)
    : m_handler(handler)
{
    resetWindows();
}

CProcessMonitorProject::~CProcessMonitorProject()
{
    m_stopRequested.storeRelease(1);
    wait();
}

void CProcessMonitorProject::setTask(const MonitorTask &task, bool clearFirst)
{
    QMutexLocker lock(&m_mutex);
    if (!m_task)
        m_task.reset(task.Clone());
    else
        m_task->CopyFrom(&task);
    m_clearFirst = clearFirst;
    m_restart = true;
}

void CProcessMonitorProject::setProject(const MonitorProject *project)
{
    QMutexLocker lock(&m_mutex);
    m_project.reset(project ? project->Clone() : nullptr);
    m_currentItem = nullptr;
    m_projectTasks.clear();
    if (!m_project)
        return;
    XMLMonitorScheme *scheme = CClient::instance()->monitorScheme();
    for (int i = 0; i < m_project->ItemCount(); ++i) {
        const int id = m_project->Item(i)->taskId;
        if (m_projectTasks.count(id))
            continue;
        if (MonitorTask *task = scheme->FindTaskById(id))
            m_projectTasks[id].reset(task->Clone());
    }
}

void CProcessMonitorProject::start()
{
    m_paused.storeRelease(0);
    m_stopRequested.storeRelease(0);
    QThread::start();
}

void CProcessMonitorProject::stop()
{
    m_stopRequested.storeRelease(1);
    wait();
    StepLock lock(&m_mutex);
    if (m_task)
        closeTaskChannels();
    m_task.reset();
    m_project.reset();
    m_projectTasks.clear();
    m_currentItem = nullptr;
    m_paused.storeRelease(0);
}

void CProcessMonitorProject::setPaused(bool paused, bool stopWindows)
{
    {
        StepLock lock(&m_mutex);
        if (paused) {
            m_paused.storeRelease(1);
            return;
        }
        // A window that would not stop keeps the tour paused: the rotation would open its next
        // channel beside a video that plays on.
        if (stopWindows && m_task && m_handler->StopWindows(m_task->WindowSlots()) < 0)
            return;
        m_paused.storeRelease(0);
    }
    QThread::start();
}

void CProcessMonitorProject::resetWindows()
{
    for (int i = 0; i < MaxIndexes; ++i)
        resetWindow(i);
}

void CProcessMonitorProject::resetWindow(int wnd)
{
    if (wnd < 0 || wnd >= MaxIndexes)
        return;
    m_switchTicks[wnd] = kNeverSwitched;
    m_currentChannels[wnd] = nullptr;
}

void CProcessMonitorProject::run()
{
    while (!m_stopRequested.loadAcquire()) {
        // The step runs where the live windows are; at most one waits at a time.
        if (m_stepPending.testAndSetOrdered(0, 1))
            QMetaObject::invokeMethod(
                this,
                [this]() {
                    m_stepPending.storeRelease(0);
                    if (!m_stopRequested.loadAcquire())
                        step();
                },
                Qt::QueuedConnection);
        for (int waited = 0; waited < StepMs && !m_stopRequested.loadAcquire(); waited += kStepSliceMs)
            platform::clock()->sleepMs(kStepSliceMs);
    }
}

void CProcessMonitorProject::step()
{
    StepLock lock(&m_mutex);
    if (m_paused.loadAcquire())
        return;
    if (m_project)
        selectProjectItem();
    if (m_task)
        rotateChannels();
}

void CProcessMonitorProject::rotateChannels()
{
    const int count = m_task->WindowSlots();
    if (m_restart) {
        // A window that would not stop is asked again at the next step before anything opens.
        if (m_clearFirst && m_handler->StopWindows(count) < 0)
            return;
        m_restart = false;
        resetWindows();
        resumeKeptChannels(count, platform::clock()->tickMs());
    }
    const qint64 now = platform::clock()->tickMs();
    for (int i = 0; i < count; ++i) {
        const qint64 elapsedMs = m_switchTicks[i] == kNeverSwitched ? std::numeric_limits<qint64>::max()
                                                                     : now - m_switchTicks[i];
        const QByteArray shown = m_handler->GetWindowChannel(i);
        MonitorChannel *current = m_currentChannels[i];
        qint64 dwell = 0;
        QByteArray currentId;
        if (current) {
            currentId = current->id;
            // A negative dwell time from a document counts as none, not as a wrapped huge one.
            dwell = shown.isEmpty() ? kRetrySeconds : qMax(0, current->timeSpan);
        }
        if (elapsedMs < dwell * 1000)
            continue;
        MonitorWindow *window = m_task->Window(i);
        if (!window)
            continue;
        MonitorChannel *next = window->NextRotationChannel(currentId.constData());
        if (!next)
            continue;
        if (next == current) {
            if (shown.isEmpty()) {
                m_handler->OpenChannel(next, i);
                m_switchTicks[i] = now;
            }
            continue;
        }
        m_handler->OpenChannel(next, i);
        m_currentChannels[i] = next;
        m_switchTicks[i] = now;
    }
}

void CProcessMonitorProject::resumeKeptChannels(int count, qint64 now)
{
    for (int i = 0; i < count; ++i) {
        const QByteArray kept = m_handler->GetKeptChannel(i);
        MonitorWindow *window = kept.isEmpty() ? nullptr : m_task->Window(i);
        if (!window)
            continue;
        for (int c = 0; c < window->ChannelCount(); ++c) {
            MonitorChannel *channel = window->Channel(c);
            if (QString::fromLocal8Bit(channel->id).toUtf8() != kept)
                continue;
            // Shown again for a whole dwell time, with what the window did.
            m_handler->OpenChannel(channel, i);
            m_currentChannels[i] = channel;
            m_switchTicks[i] = now;
            break;
        }
    }
}

void CProcessMonitorProject::closeTaskChannels()
{
    for (int i = 0; i < m_task->WindowSlots(); ++i) {
        MonitorWindow *window = m_task->Window(i);
        if (!window || m_handler->IsManualControl(i))
            continue;
        for (int c = 0; c < window->ChannelCount(); ++c)
            m_handler->CloseChannel(window->Channel(c)->id, i);
    }
}

void CProcessMonitorProject::selectProjectItem()
{
    const QTime time = platform::clock()->now().time();
    const quint32 minute = quint32(time.hour() * 60 + time.minute());
    const MonitorProjectItem *chosen = nullptr;
    quint32 best = 0;
    for (int i = 0; i < m_project->ItemCount(); ++i) {
        const MonitorProjectItem *item = m_project->Item(i);
        const quint32 begin = quint32(item->beginTime);
        if (begin == minute) {
            chosen = item;
            break;
        }
        const quint32 distance = begin <= minute ? minute - begin : minute + 1440 - begin;
        if (!chosen || distance < best) {
            chosen = item;
            best = distance;
        }
    }
    if (!chosen || chosen == m_currentItem)
        return;
    m_currentItem = chosen;
    if (m_task)
        closeTaskChannels();
    resetWindows();
    auto it = m_projectTasks.find(chosen->taskId);
    if (it == m_projectTasks.end())
        m_task.reset();
    else if (m_task)
        m_task->CopyFrom(it->second.get());
    else
        m_task.reset(it->second->Clone());
    m_restart = true;
}

// ---- the live view's side ---------------------------------------------------------------

namespace {
CProjectCommandHandler *s_handler = nullptr;
} // namespace

CProjectCommandHandler::CProjectCommandHandler()
    : m_runner(this)
{
}

CProjectCommandHandler::~CProjectCommandHandler()
{
    m_runner.stop();
}

CProjectCommandHandler *CProjectCommandHandler::instance()
{
    if (!s_handler) {
        s_handler = new CProjectCommandHandler;
        MonitorPlanRunner::install(&s_handler->m_runner);
        // The runner drives the live windows: it ends before they go.
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, &s_handler->m_runner,
                             [] { if (s_handler) s_handler->m_runner.stop(); });
    }
    return s_handler;
}

void CProjectCommandHandler::release()
{
    if (!s_handler)
        return;
    if (MonitorPlanRunner::instance() == &s_handler->m_runner)
        MonitorPlanRunner::install(nullptr);
    delete s_handler;
    s_handler = nullptr;
}

bool CProjectCommandHandler::IsManualControl(int wnd)
{
    CPlayWndInfo *info = CGlobalRegistry::instance()->getMonitorWndInfo(wnd);
    if (!info)
        return true;
    qCDebug(lcTour).nospace() << "MP_IsManualControl: window " << wnd << " state " << info->m_nState
                              << " open type " << info->m_nOpenType;
    // A plan's window waiting for its device is still the plan's: the plan's end closes it.
    if (info->m_nState == 0 || ((info->m_nState == 1 || info->isWaiting()) && info->m_nOpenType == 4))
        return false;
    return true;
}

namespace {
// Closed by the program to be opened again (the server link lost): no stream runs to stop, and
// what the window did waits for its reopen.
bool closedForReopen(const CPlayWndInfo *info)
{
    return info && info->m_kept.valid && info->m_nPlayHandle == 0 && info->m_nState == 0 && !info->m_pOfflineEntry;
}
} // namespace

int CProjectCommandHandler::closeWindow(int wnd)
{
    if (closedForReopen(CGlobalRegistry::instance()->getMonitorWndInfo(wnd)))
        return 0;
    // The runner asks again at its next step: the facade tells a refusal once, on the notice
    // line (a step holds the runner's lock).
    int refusal = 0;
    if (CClient::instance()->closeMonitorWndVideo(wnd, &refusal))
        return 0;
    return refusal < 0 ? refusal : -1;
}

int CProjectCommandHandler::StopWindows(int count)
{
    int first = 0;
    for (int i = 0; i < count; ++i) {
        const int result = closeWindow(i);
        if (first == 0)
            first = result;
    }
    return first;
}

QByteArray CProjectCommandHandler::GetWindowChannel(int wnd)
{
    CPlayWndInfo *info = CGlobalRegistry::instance()->getMonitorWndInfo(wnd);
    if (!info)
        return QByteArray();
    // A window waiting for its offline device still shows its channel: it opens again by itself.
    const QString waited = info->waitedChannel();
    return (waited.isEmpty() ? info->m_strChannelId : waited).toUtf8();
}

QByteArray CProjectCommandHandler::GetKeptChannel(int wnd)
{
    const CPlayWndInfo *info = CGlobalRegistry::instance()->getMonitorWndInfo(wnd);
    return closedForReopen(info) && info->m_kept.openType == 4 ? info->m_kept.channelId.toUtf8() : QByteArray();
}

int CProjectCommandHandler::OpenChannel(const MonitorChannel *channel, int wnd)
{
    CPlayWndInfo *info = CGlobalRegistry::instance()->getMonitorWndInfo(wnd);
    if (!info || !channel)
        return 0;
    const QString id = QString::fromLocal8Bit(channel->id);
    if (info->m_strChannelId == id && info->m_nStream == channel->subStream)
        return 0;
    qCDebug(lcTour, "the open window is %d   channel %s,", wnd, channel->id);
    CClient::instance()->openMonitorWndVideo(wnd, id, channel->subStream, 4);
    return 0;
}

int CProjectCommandHandler::CloseChannel(const char *channelId, int wnd)
{
    CPlayWndInfo *info = CGlobalRegistry::instance()->getMonitorWndInfo(wnd);
    if (!info)
        return 0;
    if (info->m_nState == 1 && info->m_nOpenType != 4 && info->m_strChannelId == QString::fromLocal8Bit(channelId))
        return 0;
    return closeWindow(wnd);
}
