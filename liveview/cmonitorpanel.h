#pragma once
#include <QWidget>

class CDisplayBox;
class QHBoxLayout;

// The live page of the main window: device tree dock beside the live display box.
class CMonitorPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CMonitorPanel(QWidget *parent = nullptr);
    ~CMonitorPanel() override;

    CDisplayBox *displayBox() const { return m_displayBox; }
    QWidget *deviceTreeDock() const { return m_treeDock; }

    void setupLayouts(int mode);
    int wndCount() const;
    void enterCompactMode();
    void leaveCompactMode();
    void showDeviceTreeFloating();

signals:
    void sig_KeyPressEvent(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QHBoxLayout *m_layout;
    QWidget *m_treeDock;
    CDisplayBox *m_displayBox;
    bool m_treeFloating = false;
};
