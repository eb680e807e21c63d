#include "cmatrixdevice.h"

#include "cclient.h"
#include "tvwalllog.h"

Q_LOGGING_CATEGORY(lcTvWall, "client.tvwall")

CMatrixDevice::CMatrixDevice(QObject *parent) : QObject(parent)
{
    CClient *client = CClient::instance();
    connect(this, &CMatrixDevice::MatrixDeviceStateChanged, client, &CClient::deviceStatusChanged);
    connect(this, &CMatrixDevice::Sig_TitleChanged, client, &CClient::matrixDeviceTitleChanged);
}

CMatrixDevice::~CMatrixDevice() = default;

void CMatrixDevice::SetLoginInfo(const QString &ip, const QString &user, const QString &password)
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    m_ip = ip;
    m_user = user;
    m_password = password;
}

QString CMatrixDevice::GetIp() const
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    return m_ip;
}

QString CMatrixDevice::GetUser() const
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    return m_user;
}

QString CMatrixDevice::GetPassword() const
{
    std::lock_guard<std::mutex> lock(m_loginInfoMutex);
    return m_password;
}

void CMatrixDevice::SetTitle(const QString &title)
{
    m_title = title;
    emit Sig_TitleChanged(m_id, title);
}

QString CMatrixDevice::GetTitle() const
{
    return m_title;
}

void CQvMatrix::KeepAlive()
{
    if (IsRemoved())
        return;
    emit MatrixDeviceStateChanged(m_id, 1);
}
