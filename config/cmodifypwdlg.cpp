#include "cmodifypwdlg.h"

CModifyPWDlg::CModifyPWDlg(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ModifyPWDlg"));
}
