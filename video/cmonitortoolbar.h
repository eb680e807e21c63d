#pragma once
// The row of split buttons under a grid: window counts, full screen and broadcast.
#include <QFrame>

class CMyToolButton;
class QButtonGroup;
class QGridLayout;

class CMonitorToolBar : public QFrame
{
    Q_OBJECT
public:
    explicit CMonitorToolBar(QWidget *parent = nullptr);
    ~CMonitorToolBar() override;

    void setFullScreenChecked(bool on);
    void setFullScreenVisible(bool on);
    void disableSplit9And25(bool disable);
    // The split the grid shows: its button is ticked, none for a count the bar has no button
    // for. A click the grid did not follow (refused) gives way to it again.
    void setSplitShown(int count);

    QButtonGroup *splitGroup() const { return m_splitGroup; }
    CMyToolButton *fullScreenButton() const { return m_fullScreenBtn; }
    CMyToolButton *broadcastButton() const { return m_broadcastBtn; }

signals:
    void changeScreenCount(int count);
    void fullScreen(bool on);
    void broadcast(bool on);
    void sig_KeyPressEvent(int nKey);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QButtonGroup *m_splitGroup = nullptr;
    QGridLayout *m_layout = nullptr;
    CMyToolButton *m_fullScreenBtn = nullptr;
    CMyToolButton *m_broadcastBtn = nullptr;
    int m_splitShown = -1; // -1: not told by a grid
};
