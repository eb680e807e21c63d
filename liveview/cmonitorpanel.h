/*
 * Declares the live page panel. Its accessors return widgets built in the constructor, and the
 * dock pointer stays valid through compact mode, when the panel still owns the dock as a
 * parentless window.
 */
#pragma once
// The live page of the main window: the device tree in a dock beside the live display box,
// split by a splitter; passes the tree's requests to the display box.
#include <QFrame>
#include <QModelIndex>

class CDeviceTree;
class CDisplayBox;
class CFloatingFrame;
class QHBoxLayout;
class QLabel;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

class CMonitorPanel : public QFrame
{
    Q_OBJECT
public:
    // DefaultLayout is the only mode; setupLayouts just stores the value it is given.
    enum LayoutMode { DefaultLayout = 0 };

    explicit CMonitorPanel(QWidget *parent = nullptr);
    ~CMonitorPanel() override;

    CDisplayBox *displayBox() const { return m_displayBox; }
    CDeviceTree *deviceTree() const { return m_tree; }
    CFloatingFrame *deviceTreeDock() const { return m_dock; }
    QTabBar *tabBar() const { return m_tabBar; }
    QSplitter *splitter() const { return m_splitter; }
    QLabel *tipLabel() const { return m_tip; }
    int layoutMode() const { return m_mode; }

    int wndCount() const;
    // Call order: enterCompactMode, optionally showDeviceTreeFloating, then leaveCompactMode to
    // re-dock.
    void enterCompactMode();
    void leaveCompactMode();
    void showDeviceTreeFloating();

signals:
    void mapMode();
    // Re-emitted unchanged from the display box and the dock.
    void sig_KeyPressEvent(int key);

public slots:
    void setupLayouts(int mode = 0);
    void onTreePlay(QString sID, int nType);
    void onTreePlayDevice(QString id);
    void onTreeCloseDevice(QString id);
    void onTreePlayGroup(QString id);
    void onTreeCloseGroup(QString id);
    // pos is the handle position, which equals the dock's width; index is ignored.
    void onAjustDeviceTree(int pos, int index);
    void onMapViewPressed();
    void onActiveWnd(void *hWnd);
    void onCurrentDev(QModelIndex index);
    void onChannelClicked(QModelIndex index);
    void onAddFence(int, QString, int);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void setTabWidth(int width);

    CDeviceTree *m_tree = nullptr;
    CDisplayBox *m_displayBox = nullptr;
    QTabBar *m_tabBar = nullptr;
    QStackedWidget *m_treeStack = nullptr;
    QLabel *m_tip = nullptr;
    int m_mode = 0;
    QHBoxLayout *m_mainRow = nullptr;
    CFloatingFrame *m_dock = nullptr;
    QVBoxLayout *m_dockColumn = nullptr;
    QVBoxLayout *m_displayColumn = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_holder = nullptr;
};
