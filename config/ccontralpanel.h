#pragma once
// The control panel page of the main window: large tool items that open the configuration
// pages, each created on first use and shown again on later clicks.
#include <QFrame>
#include <QRect>

class CAlarmConfigPanel;
class CDecCofingPanel;
class CEMap;
class CLocalConfigPanel;
class CTourTaskManagePanel;
class CPanelHost;
class CToolPanel;

class CContralPanel : public QFrame
{
    Q_OBJECT
public:
    explicit CContralPanel(QWidget *parent = nullptr);
    ~CContralPanel() override;

    // Item ids of the tool panel.
    enum Item { AlarmItem = 5, TourItem = 6, MapItem = 7, TVWallItem = 8, LocalConfigItem = 9 };

    void setMainRect(const QRect &rect) { m_mainRect = rect; }
    QRect mainRect() const { return m_mainRect; }
    CLocalConfigPanel *localConfigPanel() const { return m_localConfig; }
    CTourTaskManagePanel *tourPanel() const { return m_tourPanel; }
    CAlarmConfigPanel *alarmConfigPanel() const { return m_alarmConfig; }
    CEMap *mapWindow() const { return m_map; }
    CDecCofingPanel *tvWallPanel() const { return m_tvWall; }

signals:
    // Tick count (ms) at which the TV wall page was created.
    void TVWalltime(qint64 tick);

public slots:
    void onSwitchPanel(int nType);
    void onCmsServerStatus(int status);

private:
    CPanelHost *host() const;
    // The main window's geometry now; the rectangle handed over when there is no window.
    QRect currentMainRect() const;

    CToolPanel *m_toolPanel = nullptr;
    CLocalConfigPanel *m_localConfig = nullptr;
    CTourTaskManagePanel *m_tourPanel = nullptr;
    CAlarmConfigPanel *m_alarmConfig = nullptr;
    CEMap *m_map = nullptr;
    CDecCofingPanel *m_tvWall = nullptr;
    QRect m_mainRect;
    bool m_serverLinkUp = true;
};
