#include "cloginfodlg.h"

CLogInfoDlg::CLogInfoDlg(QWidget *parent)
    : QFrame(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("LogInfoDlg"));
}
