#pragma once
#include <QWidget>

class CLogoTitle;

// The device alarm record query window, laid over the main window.
class CDeviceAlarm : public QWidget
{
    Q_OBJECT
public:
    explicit CDeviceAlarm(QWidget *parent = nullptr);

    CLogoTitle *titleBar() const { return m_titleBar; }

private:
    CLogoTitle *m_titleBar;
};
