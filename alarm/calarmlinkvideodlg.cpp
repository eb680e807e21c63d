#include "calarmlinkvideodlg.h"

CAlarmLinkVideoDlg::CAlarmLinkVideoDlg(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AlarmLinkVideoDlg"));
}
