#include "cnoticebar.h"

CNoticeBar::CNoticeBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("NoticeBar"));
    setMinimumHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CNoticeBar::onHidePromote(int) {}

void CNoticeBar::mousePressEvent(QMouseEvent *)
{
    emit clicked();
}
