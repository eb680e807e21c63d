#pragma once
#include <QRect>

// How the virtual desktop is made of screens; answers are read at each call, never cached.
class CScreenHelper
{
public:
    static CScreenHelper *instance();
    static void release();

    int screensAcross() const;
    int screensDown() const;
    int screenCount() const;
    QRect desktopGeometry() const;
    QRect screenGeometry(int n) const;

private:
    CScreenHelper() = default;
    static CScreenHelper *s_instance;
};
