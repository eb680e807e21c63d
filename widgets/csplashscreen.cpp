/*
 * Splash screen without a picture, kept above other windows and drawn just as its base draws.
 */
#include "csplashscreen.h"

CSplashScreen::CSplashScreen(QWidget *parent)
    : QSplashScreen(parent, QPixmap())
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
}

void CSplashScreen::drawContents(QPainter *painter)
{
    QSplashScreen::drawContents(painter);
}
