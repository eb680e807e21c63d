#include "cvrtoolwidget.h"

CVRToolWidget::CVRToolWidget(int fishType, int mount, int shape, QWidget *parent)
    : QWidget(parent)
    , m_fishType(fishType)
    , m_kind(fishType == 2 ? 2 : 1)
{
    setObjectName(QStringLiteral("VRToolWidget"));
    setMountAndShape(mount, shape);
}

void CVRToolWidget::setMountAndShape(int mount, int shape)
{
    m_mount = mount;
    m_shape = shape;
    if (m_fishType == 0)
        hide();
}

void CVRToolWidget::setSmallButtons(bool small)
{
    m_small = small ? 1 : 0;
}
