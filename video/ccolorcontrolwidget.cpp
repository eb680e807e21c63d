#include "ccolorcontrolwidget.h"

#include <QtGlobal>

CColorControlWidget::CColorControlWidget(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ColorControlWidget"));
    hide();
}

void CColorControlWidget::setColorValue(int brightness, int contrast, int saturation, int hue)
{
    const int v[4] = {brightness, contrast, saturation, hue};
    for (int i = 0; i < 4; ++i)
        m_values[i] = qBound(1, v[i], 128);
}
