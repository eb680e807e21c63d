#pragma once
// The window split dialog of one TV-wall decoder: the decoder's output screens as a grid of
// screen frames, each divided into the decoder's windows, beside a device tree whose channels
// are dragged onto the windows. The screen frames split, merge and fill their windows; the
// dialog holds, arranges and coordinates them.
#include <QDialog>
#include <QList>
#include <QModelIndex>

#include "ctitlebar.h"

class CChildFrame;
class CMyFilterTreeView;
class CScreenFrame;
class QAction;
class QFrame;
class QGridLayout;
class QToolButton;

// The dialog's title bar: a title bar with a help button beside maximise and close.
class CMatrixDialogTitle : public CDialogTitle
{
    Q_OBJECT
public:
    // `window` is the controlled window and the parent.
    explicit CMatrixDialogTitle(QWidget *window);

    QToolButton *helpButton() const { return m_help; }

    // The help dialog lives on a higher floor; the program installs its maker at start-up.
    using HelpBoxMaker = QDialog *(*)();
    static void setHelpBoxMaker(HelpBoxMaker maker);

public slots:
    void setSkinPath(const QString &path) override;
    void onHelp();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *m_help = nullptr;
};

class CSplitWnd : public QDialog
{
    Q_OBJECT
public:
    // A parent, when given, must offer the slot onMatrixWndClosed(): the title bar's close
    // button signals it.
    explicit CSplitWnd(QWidget *parent = nullptr);
    ~CSplitWnd() override;

    void setDeviceId(const QString &id) { m_deviceId = id; }
    QString deviceId() const { return m_deviceId; }
    // Deletes the screens and builds them anew from the decoder's window file. A reload asked
    // for while one waits for the decoder runs after it.
    void loadScreens();
    // rows x columns empty screens, without asking the decoder.
    void setScreenSplit(int rows, int columns);
    void layoutScreens();
    // Every screen writes its windows back to the decoder.
    void saveScreens();
    // Asks the decoder to enlarge (true) or restore (false) the current window over the wall.
    void doubleClickWall(bool zoom);
    void clearScreens();

    QList<CScreenFrame *> screens() const { return m_screens; }
    CScreenFrame *currentScreen() const { return m_current; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    bool isShowMode() const { return m_showMode; }
    QFrame *screenArea() const { return m_screenArea; }
    QGridLayout *screenGrid() const { return m_grid; }
    CMatrixDialogTitle *titleBar() const { return m_title; }
    CMyFilterTreeView *deviceTree() const { return m_tree; }

public slots:
    void onScreenStateChanged(bool show);
    void onCurrentScreenChanged(CScreenFrame *screen);
    void onShowModeChanged(bool show, CChildFrame *cell, CScreenFrame *screen);
    void onClosed();
    void onScreenDoubleClicked(CScreenFrame *screen, bool single);
    void onRemoveAllVideo();
    void onUpdateWindowState(QString id);
    void onWindowConfigChanged(int result);
    void onDeviceTreeRightClicked(QModelIndex index);
    void onDeviceTreeTriggered(QAction *action);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The tree as wide as its names need, within its bound: the screens keep their room.
    void fitTreeWidth(int names);
    void loadScreensOnce();

    CScreenFrame *m_current = nullptr;
    QList<CScreenFrame *> m_screens;
    int m_rows = 0;
    int m_columns = 0;
    QString m_deviceId;
    QFrame *m_screenArea = nullptr;
    CMatrixDialogTitle *m_title = nullptr;
    QGridLayout *m_grid = nullptr;
    CMyFilterTreeView *m_tree = nullptr;
    bool m_showMode = false;
    bool m_loading = false;
    bool m_reloadQueued = false;
};
