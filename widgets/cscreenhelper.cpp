/*
 * Reports the virtual desktop as a grid of equal screens sized by the first screen, through one
 * lazily made instance that release() deletes and resets.
 */
#include "cscreenhelper.h"

#include <QGuiApplication>
#include <QScreen>

CScreenHelper *CScreenHelper::s_instance = nullptr;

CScreenHelper *CScreenHelper::instance()
{
    if (!s_instance)
        s_instance = new CScreenHelper;
    return s_instance;
}

void CScreenHelper::release()
{
    delete s_instance;
    s_instance = nullptr;
}

QRect CScreenHelper::desktopGeometry() const
{
    QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->virtualGeometry() : QRect();
}

QRect CScreenHelper::screenGeometry(int n) const
{
    const auto screens = QGuiApplication::screens();
    return n >= 0 && n < screens.size() ? screens.at(n)->geometry() : QRect();
}

int CScreenHelper::screensAcross() const
{
    const int w = screenGeometry(0).width();
    // Integer division: a 3840 px desktop over 1920 px screens gives 2; with no screen the width
    // is 0 and the answer 0.
    return w > 0 ? desktopGeometry().width() / w : 0;
}

int CScreenHelper::screensDown() const
{
    const int h = screenGeometry(0).height();
    return h > 0 ? desktopGeometry().height() / h : 0;
}

int CScreenHelper::screenCount() const
{
    return screensDown() * screensAcross();
}
