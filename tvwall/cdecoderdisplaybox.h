#pragma once
// The display box of one decoder: a window per digital channel, previews of what the channels
// show, and a device tree whose channels are dropped on a window to make that digital channel
// pull them. With the sync check box on, the split and maximised windows are mirrored to the
// decoder's output.
#include <QFrame>
#include <QHash>
#include <memory>

#include "decoderchannelrecords.h"

class CDialogTitle;
class CMonitorToolBar;
class CMyFilterTreeView;
class CVideoWnd;
class QAction;
class QCheckBox;
class QDropEvent;
class QModelIndex;

class CDecoderDisplayBox : public QFrame
{
    Q_OBJECT
public:
    explicit CDecoderDisplayBox(QWidget *parent = nullptr);
    ~CDecoderDisplayBox() override;

    void setDecoder(const QString &decoderId);
    QString decoderId() const { return m_decoderId; }
    int windowCount() const { return m_windowCount; }
    // Window count for a decoder with n digital channels.
    static int windowCountFor(int digitalChannels);

    void onWindowDrop(void *hWnd, QDropEvent *event);
    void setChannelToWindow(void *hWnd, const QString &channelId);

    CVideoWnd *videoGrid() const { return m_grid; }
    CMonitorToolBar *toolBar() const { return m_toolBar; }
    QCheckBox *syncCheckBox() const { return m_syncBox; }
    CMyFilterTreeView *deviceTree() const { return m_tree; }
    CDialogTitle *titleBar() const { return m_title; }
    const DigitalChannelConfig &record() const { return *m_record; }

    // Runs the chosen action of the window menu (1 close, 2 close all, 12 preview).
    void runWindowAction(void *hWnd, int action);
    // Runs an action of the device tree menu on the tree's current row (11 department, 12 device).
    void runTreeAction(int action);

public slots:
    void changePageNo(int count);
    void onRightMenu(void *hWnd);
    void onVideoClosed(QString channelId, void *hWnd);
    void onShowModeChanged(void *hWnd, int mode);
    void onSyncWndMode(bool on);
    void onDeviceTreeRightClicked(QModelIndex index);
    void onDeviceTreeTriggered(QAction *action);

private slots:
    // The device tree as wide as its longest name at its depth, never narrower than 175.
    void fitTreeWidth(int names);
    // A text for one of the box's windows; an empty one brings back the pulled source's name.
    void showWindowText(void *hWnd, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void warnSplit();
    void closeAll();

    CDialogTitle *m_title;
    CVideoWnd *m_grid;
    CMonitorToolBar *m_toolBar;
    QCheckBox *m_syncBox;
    CMyFilterTreeView *m_tree;
    int m_windowCount = 1;
    QString m_decoderId;
    std::unique_ptr<DigitalChannelConfig> m_record;
    // The source each window's digital channel was set to pull, as the window names it.
    QHash<void *, QString> m_pulled;
};
