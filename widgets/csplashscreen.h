#pragma once
#include <QSplashScreen>

// Start-up splash: created hidden by the application object and finished on the main window.
class CSplashScreen : public QSplashScreen
{
    Q_OBJECT
public:
    explicit CSplashScreen(QWidget *parent = nullptr);

protected:
    void drawContents(QPainter *painter) override;
};
