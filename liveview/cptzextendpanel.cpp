#include "cptzextendpanel.h"

#include <QPointer>

namespace {
QPointer<CPTZExtendPanel> g_current;
}

CPTZExtendPanel::CPTZExtendPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PTZExtendPanel"));
    hide();
}

CPTZExtendPanel *CPTZExtendPanel::current()
{
    return g_current;
}

void CPTZExtendPanel::setCurrent(CPTZExtendPanel *panel)
{
    g_current = panel;
}

void CPTZExtendPanel::setControlsEnabled(bool on)
{
    m_enabled = on;
}
