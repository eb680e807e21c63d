#include "cnvddevicehandle.h"

#include "clock.h"
#include "cmatrixsdkconnect.h"
#include "tvwalllog.h"

#include <tinyxml.h>

MatrixTask::MatrixTask() = default;
MatrixTask::~MatrixTask() = default;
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

void CNvdDeviceHandle::AddTask(MatrixTask task)
{
    auto *copy = new MatrixTask(std::move(task));
    QMutexLocker lock(&m_queueMutex);
    m_queue.append(copy);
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
}

void CNvdDeviceHandle::run()
{
    while (!m_stop) {
        MatrixTask *task = nullptr;
        {
            QMutexLocker lock(&m_queueMutex);
            if (!m_queue.isEmpty())
                task = m_queue.takeFirst();
        }
        if (!task) {
            platform::clock()->sleepMs(500);
            continue;
        }
        runTask(*task);
        delete task;
    }
}

bool CNvdDeviceHandle::tourSaved(const MatrixTask &t, const HdInputTurningNode *before)
{
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    const int result = registry->SaveTourConfig(t.deviceId);
    if (result == 0)
        return true;
    // The decoder keeps the tour it had: so does the cache, or the next save would write the
    // refused step after all.
    registry->SetTourNodes(t.deviceId, t.window, before);
    qCWarning(lcTvWall) << "tour of window" << t.window << "of" << t.deviceId << "not saved:" << result;
    emit sig_TourStepNotSaved(t.deviceId, t.text, t.kind, t.window, t.value3, result);
    return false;
}

void CNvdDeviceHandle::runTask(MatrixTask &t)
{
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    qCDebug(lcTvWall) << "decoder task" << t.kind << "for" << t.deviceId;
    switch (t.kind) {
    case 1:
        registry->AddInputByUrl(t.deviceId, t.text.toLocal8Bit().constData());
        break;
    case 2: {
        const int input = registry->GetInputIdByUrl(t.deviceId, t.text);
        const HdTourStepsCopy before = registry->GetTourNodesCopy(t.deviceId, t.window);
        registry->AddTourNode(t.deviceId, t.window, input, t.value3, t.value2);
        tourSaved(t, before.get());
        break;
    }
    case 3: {
        int input = t.value2;
        if (input < 1)
            input = registry->GetInputIdByName(t.deviceId, t.text.toLocal8Bit().constData());
        if (input < 1) {
            emit sig_handle_result(t.deviceId, t.text, 3, 0, 0, 0);
            break;
        }
        const HdTourStepsCopy before = registry->GetTourNodesCopy(t.deviceId, t.window);
        registry->RemoveTourNode(t.deviceId, t.window, input, t.value3);
        tourSaved(t, before.get());
        break;
    }
    case 4:
        emit sig_VideoRemoved(t.deviceId, t.window, t.context, registry->VideoChange(t.deviceId, -1, 0, t.window));
        break;
    case 5: {
        const int result = registry->SetWindowConfigByXml(t.deviceId, t.element1.get());
        t.element1.reset();
        // A refused layout stops the scheme there: its window videos (6) are not applied.
        if (result != 0)
            m_refusedLayout = RefusedLayout{t.deviceId, t.context, result};
        break;
    }
    case 6: {
        int result = 0;
        if (m_refusedLayout.result != 0 && m_refusedLayout.deviceId == t.deviceId && m_refusedLayout.context == t.context) {
            result = m_refusedLayout.result;
        } else {
            result = registry->DeleteTourConfig(t.deviceId);
            const int videos = registry->SetWindowVideoByXml(t.deviceId, t.element1.get());
            // The scheme's tours replace the deleted ones; not when the delete failed, which
            // left the decoder's tours in place.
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
        break;
    }
    case 7:
        emit sig_WindowConfigChanged(registry->WindowSplit(t.deviceId, t.window, t.value2, t.value3));
        break;
    case 8:
        emit sig_WindowConfigChanged(registry->WindowJoint(t.deviceId, t.window, t.value2));
        break;
    default:
        break;
    }
}
