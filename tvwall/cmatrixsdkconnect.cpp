#include "cmatrixsdkconnect.h"

CMatrixSdkConnect *CMatrixSdkConnect::s_instance = nullptr;

CMatrixSdkConnect *CMatrixSdkConnect::instance()
{
    if (!s_instance)
        s_instance = new CMatrixSdkConnect;
    return s_instance;
}

void CMatrixSdkConnect::release()
{
    delete s_instance;
    s_instance = nullptr;
}

CMatrixSdkConnect::CMatrixSdkConnect()
{
    m_timer.setInterval(2000);
}

void CMatrixSdkConnect::start()
{
    m_timer.start();
}
