#pragma once
// Frameless window that plays one camera of the picture map with its PTZ controls: the
// shared direction pad, lens buttons and speed slider, and the preset, cruise and auto-pan
// panel. Its controls address whatever camera plays in its video window.
#include <QWidget>

class CDialogTitle;
class CVideoNotice;
class CPTZExtendPanel;
class CPtzCtrlPanel;
class QFrame;

class CEMapDisplay : public QWidget
{
    Q_OBJECT
public:
    explicit CEMapDisplay(QWidget *parent = nullptr);
    // Closes what still plays in the video window before the window goes.
    ~CEMapDisplay() override;

    // Titles the pop-up and opens the channel's main stream in the video window; an alarm
    // input or an unknown id opens nothing. Does not show the pop-up.
    void openVideo(const QString &channelId);
    void *videoHandle() const;
    // A stream plays in the video window.
    bool isPlaying() const;

    CDialogTitle *m_titleBar = nullptr;
    QFrame *m_videoWnd = nullptr;
    // Why the camera does not show, as a live window says it.
    CVideoNotice *m_notice = nullptr;
    QFrame *m_ptzPanel = nullptr;
    QWidget *m_ptzButtons = nullptr;
    CPtzCtrlPanel *m_ptzControls = nullptr;
    CPTZExtendPanel *m_extenWidget = nullptr;

signals:
    void ptzContral(int command, int value);

public slots:
    void onClosed();
    void onSpeedValueChange(int value);
    void onTourStart();
    void onTourEnd();
    void onPanCruise();
    void onPanCruiseEnd();
    void onCruiseConfig();
    void onPTZCommand(int command, int value);
    void onCommanded(int nType, int nCmd, int nStop);

protected:
    void showEvent(QShowEvent *event) override;
};
