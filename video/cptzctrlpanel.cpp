#include "cptzctrlpanel.h"

CPtzCtrlPanel::CPtzCtrlPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PtzCtrlPanel"));
    hide();
}

void CPtzCtrlPanel::setExtendPanel(QWidget *w)
{
    m_extend = w;
}

void CPtzCtrlPanel::setControlsEnabled(bool on)
{
    m_enabled = on;
}
