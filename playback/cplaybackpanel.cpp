#include "cplaybackpanel.h"

#include "cinitlanguage.h"
#include "ctitlebar.h"

CPlayBackPanel::CPlayBackPanel(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PlayBackPanel"));
    m_titleBar = installLogoTitle(this, QStringLiteral(LANGKEY("ViewCtrl.Playback")));
}
