#pragma once
// The frame the record query windows share: a frameless top-level window with the logo title,
// a body holding the playback left panel, and at the bottom a hidden bottom frame above the
// bottom strip.
#include <QFrame>

class CBottomFrame;
class CLogoTitle;
class CPlaybackLeftPanel;
class QHBoxLayout;
class QVBoxLayout;

struct QueryWindowParts
{
    CLogoTitle *title = nullptr;
    QVBoxLayout *layout = nullptr;     // the window's
    QHBoxLayout *bodyLayout = nullptr; // left panel first
    CPlaybackLeftPanel *leftPanel = nullptr;
};

// Window flags of the query windows.
Qt::WindowFlags queryWindowFlags();
// Title "<client>-<window>" and the body with the left panel.
QueryWindowParts buildQueryWindow(QFrame *window, const char *titleKey);
// The hidden bottom frame (holding an empty stacked widget) and the bottom strip.
CBottomFrame *addQueryWindowBottom(QFrame *window, QVBoxLayout *layout);
