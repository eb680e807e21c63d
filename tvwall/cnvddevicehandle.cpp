#include "cnvddevicehandle.h"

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

CNvdDeviceHandle::~CNvdDeviceHandle()
{
    m_stop = true;
    wait();
}

void CNvdDeviceHandle::stop()
{
    m_stop = true;
    if (!wait(1000))
        exit(0);
}

void CNvdDeviceHandle::run()
{
    while (!m_stop)
        msleep(500);
}
