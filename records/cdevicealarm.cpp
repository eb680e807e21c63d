#include "cdevicealarm.h"

#include "cinitlanguage.h"
#include "ctitlebar.h"
#include "skincolors.h"

#include <QVBoxLayout>

CDeviceAlarm::CDeviceAlarm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("DeviceAlarm"));
    m_titleBar = new CLogoTitle(this);
    m_titleBar->setTitle(CInitLanguage::instance()->translate(QStringLiteral("ViewCtrl.DeviceAlarm")));
    m_titleBar->setText(CInitLanguage::instance()->translate(QStringLiteral("ViewCtrl.DeviceAlarm")));
    m_titleBar->setFixedHeight(60);
    m_titleBar->setBackgroundColor(titleColor());
    m_titleBar->setSkinPath(CInitLanguage::instance()->skinPath());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addStretch(1);
}
