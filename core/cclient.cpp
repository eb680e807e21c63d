#include "cclient.h"

#include <QDebug>
#include <QTimerEvent>

#include "cclientprivate.h"

namespace {
CClient *s_instance = nullptr;
bool bRuning = false;
}

CClient *CClient::instance()
{
    if (!s_instance)
        s_instance = new CClient();
    return s_instance;
}

void CClient::release()
{
    delete s_instance;
    s_instance = nullptr;
}

bool CClient::isRunning()
{
    return bRuning;
}

CClient::CClient()
    : QObject(nullptr)
{
    m_private = new CClientPrivate(this);
    initOrganisation();
}

CClient::~CClient()
{
    shutdown();
}

void CClient::init()
{
    P_Client_SetMessageCallBack(&CClientPrivate::messageCallBack, m_private);
    P_Client_SetGpsCallBack(&CClientPrivate::gpsCallBack, m_private);
    P_Client_SetAlarmCallBack(&CClientPrivate::alarmCallBack, m_private);
    P_Client_SetLogCallBack(&CClientPrivate::logCallBack, m_private);
    P_Client_SetOption(1);
    m_timerId = startTimer(500, Qt::CoarseTimer);
    bRuning = true;
    P_Client_SetOption(1);
}

int CClient::login(const QString &address, const QString &port, const QString &user,
                   const QString &password)
{
    bool ok = false;
    uint nPort = port.toUInt(&ok, 10);
    if (!ok)
        nPort = 0;
    return P_Client_Login(address.toUtf8().constData(), nPort, user.toLocal8Bit().constData(),
                          password.toLocal8Bit().constData(), 5000);
}

bool CClient::checkChannelRight(const QString &, int)
{
    return false;
}

void CClient::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId || !bRuning)
        return;
}

void CClient::shutdown()
{
    bRuning = false;
    qDebug() << "-----------bRuning = false------------";
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    P_Client_Cleanup();
    delete m_private;
    m_private = nullptr;
    releaseOrganisation();
}
