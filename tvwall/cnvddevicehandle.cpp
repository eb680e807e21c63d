#include "cnvddevicehandle.h"

#include "clock.h"
#include "cloadingwidget.h"
#include "cmatrixsdkconnect.h"
#include "decodercall.h"
#include "tvwalllog.h"

#include <QEventLoop>

#include "modalseam.h"
#include <QPointer>
#include <QTimer>
#include <tinyxml.h>

MatrixTask::MatrixTask() = default;
MatrixTask::~MatrixTask()
{
    if (turn)
        turn->release();
}
MatrixTask::MatrixTask(MatrixTask &&other) noexcept = default;
MatrixTask &MatrixTask::operator=(MatrixTask &&other) noexcept = default;

CNvdDeviceHandle *CNvdDeviceHandle::s_instance = nullptr;

CNvdDeviceHandle *CNvdDeviceHandle::instance()
{
    if (!s_instance) {
        s_instance = new CNvdDeviceHandle;
        s_instance->start();
    }
    return s_instance;
}

void CNvdDeviceHandle::release()
{
    delete s_instance;
    s_instance = nullptr;
}

CNvdDeviceHandle::CNvdDeviceHandle() = default;

CNvdDeviceHandle::~CNvdDeviceHandle()
{
    m_stop = true;
    wait();
    QMutexLocker lock(&m_queueMutex);
    qDeleteAll(m_queue);
    m_queue.clear();
}

quint64 CNvdDeviceHandle::AddTask(MatrixTask task)
{
    auto *copy = new MatrixTask(std::move(task));
    QMutexLocker lock(&m_queueMutex);
    // The decoder gets the task in its place among the calls given to it (a stream request made
    // after this removal reaches it after the removal).
    // A stopped worker runs nothing more: its tasks hold no place.
    if (!m_stop)
        copy->turn = DecoderTurn::reserve(copy->deviceId);
    copy->serial = ++m_lastQueued;
    m_queue.append(copy);
    return copy->serial;
}

QList<CNvdDeviceHandle::TaskNote> CNvdDeviceHandle::queuedTasks() const
{
    QMutexLocker lock(&m_queueMutex);
    QList<TaskNote> out;
    if (m_running.kind != 0)
        out << m_running;
    for (const MatrixTask *t : m_queue)
        out << TaskNote{t->deviceId, t->kind};
    return out;
}

QList<quint64> CNvdDeviceHandle::waitForTasks(const QList<quint64> &serials, int timeoutMs)
{
    auto left = [this, serials] {
        QList<quint64> out;
        for (quint64 s : serials)
            if (!hasEnded(s))
                out << s;
        return out;
    };
    if (left().isEmpty() || !willRun())
        return left();
    QEventLoop loop;
    QPointer<CNvdDeviceHandle> self(this);
    auto check = [&loop, &left, self] {
        if (!self || left().isEmpty() || !self->willRun())
            loop.quit();
    };
    // Every task's end, the thread's end and the worker's release wake the wait.
    QObject waiter;
    connect(this, &CNvdDeviceHandle::sig_TaskEnded, &waiter, check);
    connect(this, &QThread::finished, &waiter, check);
    connect(this, &QObject::destroyed, &waiter, [&loop] { loop.quit(); });
    // A stop that has not yet ended the thread is seen at the next look.
    QTimer look;
    connect(&look, &QTimer::timeout, &waiter, check);
    look.start(100);
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (timeoutMs >= 0)
        deadline.start(timeoutMs);
    CLoadingWidget *indicator = CLoadingWidget::instance();
    const int hold = indicator->hold();
    // What comes in meanwhile and would ask the operator (a box, a restart) waits for the end
    // of the wait: a box would keep the wait from returning, a restart would cut it short.
    ModalSeam::Hold boxes;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    indicator->release(hold);
    // What the worker reported before its last task ended (a refused step) is delivered now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (!self)
        return serials;
    return left();
}

QList<CNvdDeviceHandle::TaskNote> CNvdDeviceHandle::finishQueued(int timeoutMs)
{
    quint64 last = 0;
    {
        QMutexLocker lock(&m_queueMutex);
        last = m_lastQueued;
    }
    if (last > 0)
        waitForTasks({last}, timeoutMs);
    return queuedTasks();
}

int CNvdDeviceHandle::pendingTasks() const
{
    QMutexLocker lock(&m_queueMutex);
    return m_queue.size();
}

void CNvdDeviceHandle::stop()
{
    m_stop = true;
    if (!wait(1000))
        exit(0);
    // Tasks that will not run hold no decoder's later calls back.
    QMutexLocker lock(&m_queueMutex);
    for (MatrixTask *t : qAsConst(m_queue))
        if (t->turn)
            t->turn->release();
}

void CNvdDeviceHandle::run()
{
    while (!m_stop) {
        MatrixTask *task = nullptr;
        {
            QMutexLocker lock(&m_queueMutex);
            if (!m_queue.isEmpty()) {
                task = m_queue.takeFirst();
                m_running = TaskNote{task->deviceId, task->kind};
            }
        }
        if (!task) {
            platform::clock()->sleepMs(500);
            continue;
        }
        if (task->turn)
            task->turn->waitForTurn();
        const int result = runTask(*task);
        const quint64 serial = task->serial;
        delete task;
        {
            QMutexLocker lock(&m_queueMutex);
            m_running = TaskNote();
        }
        m_lastEnded.store(serial);
        emit sig_TaskEnded(serial, result);
    }
}

int CNvdDeviceHandle::tourSaved(const MatrixTask &t, const HdInputTurningNode *before)
{
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    const int result = registry->SaveTourConfig(t.deviceId);
    if (result == 0)
        return 0;
    // The decoder keeps the tour it had: so does the cache, or the next save would write the
    // refused step after all.
    registry->SetTourNodes(t.deviceId, t.window, before);
    qCWarning(lcTvWall) << "tour of window" << t.window << "of" << t.deviceId << "not saved:" << result;
    emit sig_TourStepNotSaved(t.deviceId, t.text, t.kind, t.window, t.value3, result);
    return result;
}

int CNvdDeviceHandle::runTask(MatrixTask &t)
{
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    qCDebug(lcTvWall) << "decoder task" << t.kind << "for" << t.deviceId;
    switch (t.kind) {
    case 1:
        registry->AddInputByUrl(t.deviceId, t.text.toLocal8Bit().constData());
        break;
    case 2: {
        const int input = registry->GetInputIdByUrl(t.deviceId, t.text);
        // The input list read again since the step was asked for holds no input of the source:
        // the decoder would be told "input -1". Refused and told, as a removal is.
        if (input < 1) {
            emit sig_handle_result(t.deviceId, t.text, 2, 0, t.value3, 0);
            return -1;
        }
        // The step goes into the tours the decoder holds now: tours another writer set since
        // they were read are written back with it, not over.
        registry->CreateTourConfig(t.deviceId);
        const HdTourStepsCopy before = registry->GetTourNodesCopy(t.deviceId, t.window);
        registry->AddTourNode(t.deviceId, t.window, input, t.value3, t.value2);
        return tourSaved(t, before.get());
    }
    case 3: {
        int input = t.value2;
        if (input < 1)
            input = registry->GetInputIdByName(t.deviceId, t.text.toLocal8Bit().constData());
        if (input < 1) {
            emit sig_handle_result(t.deviceId, t.text, 3, 0, 0, 0);
            return -1;
        }
        registry->CreateTourConfig(t.deviceId);
        const HdTourStepsCopy before = registry->GetTourNodesCopy(t.deviceId, t.window);
        registry->RemoveTourNode(t.deviceId, t.window, input, t.value3);
        return tourSaved(t, before.get());
    }
    case 4: {
        const bool done = registry->VideoChange(t.deviceId, -1, 0, t.window);
        emit sig_VideoRemoved(t.deviceId, t.window, t.context, done);
        return done ? 0 : -1;
    }
    case 5: {
        const int result = registry->SetWindowConfigByXml(t.deviceId, t.element1.get());
        t.element1.reset();
        // A refused layout stops the scheme there: its window videos (6) are not applied.
        if (result != 0)
            m_refusedLayout = RefusedLayout{t.deviceId, t.context, result};
        return result;
    }
    case 6: {
        int result = 0;
        if (m_refusedLayout.result != 0 && m_refusedLayout.deviceId == t.deviceId && m_refusedLayout.context == t.context) {
            result = m_refusedLayout.result;
        } else {
            result = registry->DeleteTourConfig(t.deviceId);
            const int videos = registry->SetWindowVideoByXml(t.deviceId, t.element1.get());
            // The scheme's tours replace the deleted ones; not when the delete failed, which
            // left the decoder's tours in place, nor when a window kept its tour's video: the
            // failure stops the scheme there and is told, and the scheme is applied again whole.
            const int tours = result == 0 && t.element2 ? registry->SetTourConfigByXml(t.deviceId, t.element2.get()) : 0;
            if (result == 0)
                result = videos;
            if (result == 0)
                result = tours;
        }
        m_refusedLayout = RefusedLayout();
        t.element1.reset();
        t.element2.reset();
        emit sig_SaveWindowVideoByXmlResult(t.deviceId, result);
        return result;
    }
    case 7: {
        const int result = registry->WindowSplit(t.deviceId, t.window, t.value2, t.value3);
        emit sig_WindowConfigChanged(result);
        return result;
    }
    case 8: {
        const int result = registry->WindowJoint(t.deviceId, t.window, t.value2);
        emit sig_WindowConfigChanged(result);
        return result;
    }
    default:
        break;
    }
    return 0;
}
