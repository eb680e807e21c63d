#include "cencodeconfigpanel.h"

CEncodeConfigPanel::CEncodeConfigPanel(QWidget *parent)
    : CConfigPageBase(parent)
{
    setObjectName(QStringLiteral("CEncodeConfigPanel"));
}

CEncodeConfigPanel::~CEncodeConfigPanel() = default;
