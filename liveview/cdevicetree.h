#pragma once
// The organisation tree of the live page: departments, devices and channels with a search box;
// a double click opens a channel, the context menu opens or closes devices and departments.
#include <QFrame>
#include <QHash>
#include <QModelIndex>

class CMyFilterTreeView;
class FilterWidget;
class QAction;
class QMenu;
class QSignalMapper;

class CDeviceTree : public QFrame
{
    Q_OBJECT
public:
    explicit CDeviceTree(QWidget *parent = nullptr);

    CMyFilterTreeView *view() const { return m_view; }
    FilterWidget *searchBox() const { return m_search; }
    QString currentId() const { return m_currentId; }
    // The menu of the last right click while it is shown (tests answer it); null otherwise.
    static QMenu *shownMenu();
    // Replaces QMenu::exec for tests; returns the chosen action or null.
    using MenuRunner = QAction *(*)(QMenu *menu);
    static void setMenuRunner(MenuRunner runner);

signals:
    void playChannel(QString id, int nStream);
    void playDevice(QString id);
    void closeDevice(QString id);
    void playGroup(QString id);
    void closeGroup(QString id);
    void currentDev(QModelIndex index);
    void channelClicked(QModelIndex index);
    void Expand(QModelIndex index);

public slots:
    void onCmsServerStatus(int status);
    void expand();
    void onClicked(QModelIndex index);
    void onChannelClicked(QModelIndex index);
    void onDoubleClicked(QModelIndex index);
    void onRightClicked(QModelIndex index);
    void onMenuTriggered(int nType, bool bDoubleClick = false);
    void onSelectChannel(QString sId);
    void onVideoOpened(QString sId, void *hWnd);
    void onVideoClosed(QString sId, void *hWnd);
    void onExpanded(QModelIndex index);

private:
    FilterWidget *m_search = nullptr;
    CMyFilterTreeView *m_view = nullptr;
    QSignalMapper *m_mapper = nullptr;
    QAction *m_openAll = nullptr;
    QAction *m_closeAll = nullptr;
    QAction *m_openGroup = nullptr;
    QAction *m_closeGroup = nullptr;
    QAction *m_major = nullptr;
    QAction *m_accessory = nullptr;
    QAction *m_talk = nullptr;
    QAction *m_syncNames = nullptr;
    QString m_currentId;
    // The channel each live window last opened: the same one again is a reopen (its device back,
    // the stream's own report), which leaves the operator's row and folders alone. Forgotten
    // when the window closes for good.
    QHash<void *, QString> m_openedIn;
};
