#pragma once
// The tour task editor page: the task list on the left, the name, window-count, stream and
// dwell editors on top, the all-windows tree and one table per window in the centre, the
// organisation tree on the right, and the plan, save-all and save-current buttons below.
#include <QFrame>
#include <QList>
#include <QModelIndex>

class CMyFilterTreeView;
class CTableTree;
class CTourPlanTable;
class CTourTaskList;
class FilterWidget;
class MonitorTask;
class MonitorWindow;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabBar;
class QToolButton;
class QTreeWidgetItem;
class QVBoxLayout;

class CTourTaskManagePanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int PlaceholderRole = Qt::UserRole + 100;  // 356: a window row's placeholder
    static constexpr int ClosableRole = Qt::UserRole + 101;     // 357
    static constexpr int IsPlaceholderRole = Qt::UserRole + 150; // 406
    static constexpr int ChannelIdRole = Qt::UserRole + 2;      // 258

    explicit CTourTaskManagePanel(QWidget *parent = nullptr);
    ~CTourTaskManagePanel() override;

    // 1 uploaded, 2 nothing sent as the server held the task so already (nothing told), 0 failed,
    // -1 refused with its own message.
    int saveCurrentTask();
    // Whether any task of the list holds edits the server lacks, whichever task is edited now.
    bool hasUnsavedWork() const;
    // Before the program ends: Save (every task with edits, as Save all), Discard or Cancel;
    // false when the program is to stay (cancelled, or the upload failed).
    bool settleEditsBeforeQuit();

    CTourTaskList *taskList() const { return m_taskList; }
    CTableTree *planList() const { return m_planlist; }
    CTourPlanTable *planTable(int window) const { return m_planTables.value(window - 1); }
    QTabBar *tabBar() const { return m_tabBar; }
    CMyFilterTreeView *deviceList() const { return m_deviceList; }
    MonitorTask *currentTask() const { return m_curTask; }
    QComboBox *windowCountBox() const { return m_wndNum; }
    QSpinBox *hourSpin() const { return m_hour; }
    QSpinBox *minuteSpin() const { return m_minute; }
    QSpinBox *secondSpin() const { return m_second; }
    QComboBox *streamBox() const { return m_streamType; }
    bool isModified() const { return m_bModified; }
    bool isNewTask() const { return m_bNewTask; }

signals:
    void taskNameChanged(QString name);
    void saveAll();

public slots:
    void changeCurrentTask(const QModelIndex &current, const QModelIndex &previous);
    void newTaskCreated();
    void onNewTaskName(const QString &name);
    void onClearModifyState();
    void onSetModifyState();
    void addChannel(const QModelIndex &index);
    void addChannel(const QString &channelId);
    void addDevice(const QString &deviceId);
    void removeChannel(QTreeWidgetItem *item);
    void onTableTreeExpanded(const QModelIndex &index);
    void tableWndShow(CTourPlanTable *table);
    void changeWndNum(const QString &text);
    void changeCurrentWnd(int index);
    void onStreamTypeChanged(int index);
    void onHourMinSpanEdited();
    void checkPlanList();
    void RefreshAllPlanTable();
    void onSaveCurrnent();
    void onSaveAll() { emit saveAll(); }
    void showTourGroupPlan();
    // The page's tab was closed (the main window calls it): a notice of unsaved work, which
    // stays in the task list's working copies.
    void onNotifySave(int tab);
    // The task list followed the scheme read anew: the editors follow the highlighted row.
    void onSchemeFollowed(bool kept);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitDeviceListWidth(int need);
    void fitTaskListWidth();
    void initViews();
    void initTexts();
    void loadTask(bool isNew, MonitorTask *task);
    // Makes the count the combo's current item (offered for the time being when it is none of
    // the usual counts) and shows that many windows.
    void showWindowCount(int count);
    // The edited task's window w for a new channel (made when its slot below the count is
    // empty); none without a task or past the count.
    MonitorWindow *windowToFill(int w) const;
    // Editable unless the task is the monitor plan task that runs now; copied into the tables.
    void updateEditable(const MonitorTask *task);
    void clearTaskViews();
    // The stream (or the dwell) of the current channel row from the editors, in record and views.
    void editCurrentChannel(bool stream);
    void setEditEnabled(bool enabled);
    int stayTimeSeconds() const;
    QString stayTimeText() const;
    QString streamTypeText() const;
    CTourPlanTable *makeTable();
    void armRow(QTreeWidgetItem *row);
    void fillWindowRow(QTreeWidgetItem *row);
    static void renumber(QTreeWidgetItem *parent);
    QTreeWidgetItem *channelRow(int position, const QString &id) const;

    CTourTaskList *m_taskList = nullptr;
    MonitorTask *m_curTask = nullptr;
    bool m_bModified = false;
    bool m_bNewTask = false;
    int m_nWndNum = 1;
    int m_nCurWnd = -1;
    bool m_bEditable = true;
    bool m_bApplyWndNum = true;
    QTabBar *m_tabBar = nullptr;
    CTableTree *m_planlist = nullptr;
    QList<CTourPlanTable *> m_planTables;
    QWidget *m_curView = nullptr;
    QStringList m_headers;

    QWidget *m_panel = nullptr;
    QVBoxLayout *m_centerLayout = nullptr;
    QLineEdit *m_taskName = nullptr;
    QComboBox *m_wndNum = nullptr;
    QComboBox *m_streamType = nullptr;
    QSpinBox *m_hour = nullptr;
    QSpinBox *m_minute = nullptr;
    QSpinBox *m_second = nullptr;
    FilterWidget *m_filterWidget = nullptr;
    CMyFilterTreeView *m_deviceList = nullptr;
    QToolButton *m_tourPlanGroup = nullptr;
    QToolButton *m_saveAllBtn = nullptr;
    QToolButton *m_okBtn = nullptr;
    QToolButton *m_clearBtn = nullptr;
};
