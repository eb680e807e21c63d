#pragma once
#include <QWidget>

class CLogoTitle;

// The device picture query window, laid over the main window.
class CDevicePicture : public QWidget
{
    Q_OBJECT
public:
    explicit CDevicePicture(QWidget *parent = nullptr);

    CLogoTitle *titleBar() const { return m_titleBar; }

private:
    CLogoTitle *m_titleBar;
};
