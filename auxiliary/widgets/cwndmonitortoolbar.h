#pragma once
// The one-line tool bar under a video grid: Stop, Capture, Record and Audio for the active
// window and a voice-control menu on the left; the window-count buttons and a More menu
// (25, 36) on the right.
#include <QFrame>
#include <QMenu>

#include "videotypes.h"

class QAction;
class QActionGroup;
class QToolButton;

// The voice-control pop-up of the tool bar: an empty menu of fixed size.
class CVoiceControl : public QMenu
{
public:
    CVoiceControl();
};

// The tool bar's widgets.
struct CWndMonitorToolBarPrivate
{
    explicit CWndMonitorToolBarPrivate(QObject *groupParent);
    ~CWndMonitorToolBarPrivate();
    CWndMonitorToolBarPrivate(const CWndMonitorToolBarPrivate &) = delete;
    CWndMonitorToolBarPrivate &operator=(const CWndMonitorToolBarPrivate &) = delete;

    // Builds the window-count actions and group and gives each count button its action.
    void initActions(QObject *groupParent);

    QToolButton *stop;
    QToolButton *capture;
    QToolButton *record;
    QToolButton *audio;
    QToolButton *voice;
    QToolButton *count[6];
    QToolButton *more;
    QMenu *moreMenu;
    QAction *action25;
    QAction *action36;
    QActionGroup *countGroup = nullptr;
    QAction *countAction[6] = {};
    CVoiceControl *voiceMenu;
};

class CWndMonitorToolBar : public QFrame
{
    Q_OBJECT
public:
    explicit CWndMonitorToolBar(QWidget *parent = nullptr);
    ~CWndMonitorToolBar() override;

    // Stop, Capture, Record, Audio and the voice-control button; not the window counts.
    void setButtonsEnabled(bool enabled);

    CWndMonitorToolBarPrivate *widgets() const { return d; }

public slots:
    // Marks the button (1, 4, 6, 8, 9, 16) or More entry (25, 36) of a window count.
    void SetShowWndNo(int nNum);
    // Record (1) and Audio (3) follow the window's state; other types are ignored.
    void setWndBtnState(Btn_type_EX btnType, int nState);
    void onFrameButtonClick(QAction *action);
    void OnWndBtnClicked();

signals:
    void changePageNum(int nNum);
    void wndBtnClicked(Btn_type_EX type);
    void stopPlay();
    void capture();
    void record(bool on);

private:
    void initLayout();
    void initStyle();
    void setButtonTexts();
    void initConnections();

    CWndMonitorToolBarPrivate *d;
    QToolButton *m_currentCountButton = nullptr;
};
