#pragma once
// The device configuration screen: the device tree, the function panels or one configuration
// page in a stacked area, and Apply/OK/Cancel under both.
#include <QFrame>
#include <QModelIndex>

class CButtonPanel;
class CConfigPageBase;
class CEncodeConfigPanel;
class CMyFilterTreeView;
class QAction;
class QIcon;
class QMenu;
class QStackedLayout;
class QToolButton;

class CDeviceConfigPanel : public QFrame
{
    Q_OBJECT
public:
    enum Panel { SystemPanel = 0, AlarmPanel = 1, ExtendPanel = 2 };
    enum Function { EncodeFunction = 1, SecondPageFunction = 15 };
    enum MenuAction { ExpandDepartment = 11, ExpandDevice = 12 };

    explicit CDeviceConfigPanel(QWidget *parent = nullptr);
    ~CDeviceConfigPanel() override;

    int addFunction(int panel, const QString &title, const QString &tip, const QIcon &icon, int id);
    void setFunctionHidden(int panel, int id, bool hidden);
    void setButtonsVisible(bool visible);
    // Offers or withdraws the functions for a node; false when the node is not known. The
    // device's blocks, when not held, are read on the configuration worker and the functions
    // follow when they are in (the encoding function is withdrawn until then).
    bool updateFunctions(const QString &nodeId, int nodeType);
    // The right-button menu of a node ("expand"), or null for nodes that get none.
    QMenu *nodeMenu(const QModelIndex &index);

    CMyFilterTreeView *tree() const { return m_tree; }
    CButtonPanel *functionPanel(int panel) const;
    QFrame *functionFrame() const { return m_functionFrame; }
    QStackedLayout *stack() const { return m_stack; }
    CConfigPageBase *currentPage() const { return m_currentPage; }
    CEncodeConfigPanel *encodePage() const { return m_encodePage; }
    QToolButton *applyButton() const { return m_apply; }
    QToolButton *okButton() const { return m_ok; }
    QToolButton *cancelButton() const { return m_cancel; }
    int selectedNodeType() const { return m_nodeType; }
    QString selectedNodeId() const { return m_nodeId; }

public slots:
    void onDeviceSelected(const QModelIndex &index);
    void onDeviceTreeRightClicked(const QModelIndex &index);
    void onDeviceTreeTriggered(QAction *action);
    void onSelectedFunction(int id);
    void onReturnMainPanel();
    void onApply();
    void onOK();
    void onCancel();

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onBlocksRead(QObject *requester, const QString &deviceId, int result);
    void onWorkerFinished();
    // The chosen node left the organisation: the functions show, with nothing chosen.
    void onOrganisationChanged();
    // The page OK applied: it goes once the device took its changes, and stays when not.
    void onApplyEnded(bool applied);

private:
    // The tree's highlighted row changed: its node is chosen, or none with no row.
    void followRow(const QModelIndex &row);
    // No node is chosen: the functions show, with no page and nothing read for a device.
    void forgetNode();
    // The node's device and channel number; false when the organisation does not hold it.
    static bool nodeDevice(const QString &nodeId, int nodeType, QString *deviceId, int *channel);
    // Shows the node's functions when its device's blocks are held; otherwise withdraws them,
    // notes the device as wanted and returns true.
    bool wantFunctions(const QString &nodeId, int nodeType);
    void showFunctions(int nodeType, int channel);
    void readWantedBlocks();

    CMyFilterTreeView *m_tree;
    CButtonPanel *m_panels[3];
    QFrame *m_functionFrame;
    QStackedLayout *m_stack;
    CConfigPageBase *m_currentPage = nullptr;
    // The page whose apply OK started; null when no OK waits.
    CConfigPageBase *m_okPage = nullptr;
    CEncodeConfigPanel *m_encodePage;
    CConfigPageBase *m_secondPage = nullptr;
    QToolButton *m_apply;
    QToolButton *m_ok;
    QToolButton *m_cancel;
    QMenu *m_menu = nullptr;
    int m_nodeType = -1;
    QString m_nodeId;
    // The device whose blocks the functions wait for; empty when they wait for none.
    QString m_wantedBlocks;
};
