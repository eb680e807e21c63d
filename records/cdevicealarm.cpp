#include "cdevicealarm.h"

#include "cinitlanguage.h"
#include "ctitlebar.h"

CDeviceAlarm::CDeviceAlarm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("DeviceAlarm"));
    m_titleBar = installLogoTitle(this, QStringLiteral(LANGKEY("ViewCtrl.DeviceAlarm")));
}
