#pragma once
#include <QWidget>

class CLogoTitle;

// The playback and download window, laid over the main window.
class CPlayBackPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CPlayBackPanel(QWidget *parent = nullptr);

    CLogoTitle *titleBar() const { return m_titleBar; }

private:
    CLogoTitle *m_titleBar;
};
