#include "cdevicepicture.h"

#include "cinitlanguage.h"
#include "ctitlebar.h"

CDevicePicture::CDevicePicture(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("DevicePicture"));
    m_titleBar = installLogoTitle(this, QStringLiteral(LANGKEY("ViewCtrl.DevicePicture")));
}
