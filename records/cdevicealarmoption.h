#pragma once
// Search tab of the device alarm window: a device tree with check boxes and the query
// options (record source, alarm type, day and time range). A search asks the management
// server at which times the alarm occurred on the first checked channel and hands the
// reply to the result panel.
#include <QDateTime>
#include <QFrame>
#include <QJsonArray>
#include <QModelIndex>

class CAlarmSearchResultPanel;
class CMyFilterTreeView;
class FilterWidget;
class QComboBox;
class QDateEdit;
class QTimeEdit;
class QToolButton;

// One reply of the alarm query, every field checked.
struct AlarmQueryReply
{
    QJsonArray times;  // whole numbers only
    QString deviceId;
    int channel = 0;
    int alarmType = 0;
};

class CDeviceAlarmOption : public QFrame
{
    Q_OBJECT
public:
    CDeviceAlarmOption(QWidget *parent, int unused = 0);
    ~CDeviceAlarmOption() override;

    void setResultPanel(CAlarmSearchResultPanel *panel) { m_resultPanel = panel; }
    // Number of alarm times of the reply, or 0 when refused, empty or failed.
    int queryAlarm(int source, int alarmType, const QDateTime &begin, const QDateTime &end);

    // Reads a reply text: a top level or "QueryAlarmInfo" that is not an object counts as
    // empty; "Times" elements that are not whole 32-bit numbers are dropped. False when the
    // text is not JSON.
    static bool parseReply(const QByteArray &text, AlarmQueryReply *reply);

    CMyFilterTreeView *treeView() const { return m_treeView; }
    FilterWidget *filterWidget() const { return m_filterWidget; }
    QComboBox *typeBox() const { return m_cmbType; }
    QComboBox *sourceBox() const { return m_cmbSource; }
    QDateEdit *dateEdit() const { return m_dateEdit; }
    QTimeEdit *beginTimeEdit() const { return m_beginTimeEdit; }
    QTimeEdit *endTimeEdit() const { return m_endTimeEdit; }
    QToolButton *searchButton() const { return m_btnSearch; }
    QList<QModelIndex> checkedIndexes() const
    {
        QList<QModelIndex> list;
        for (const QPersistentModelIndex &i : m_checkedIndexes)
            list << i;
        return list;
    }

signals:
    void Expand(const QModelIndex &index);
    void filterChanged(const QString &text);

public slots:
    void onSearched();
    void onClickTree(const QModelIndex &index);
    void onFilterChanged(const QString &strFilter);
    void onCmsServerStatus(int status);
    void onDeviceTreeDoubleClicked(const QModelIndex &index);
    void onDeviceTreeRightClicked(const QModelIndex &index);
    void onExpanded(const QModelIndex &index);

private:
    void uncheckAll();
    void warn(const QString &key);

    FilterWidget *m_filterWidget = nullptr;
    CMyFilterTreeView *m_treeView = nullptr;
    QDateEdit *m_dateEdit = nullptr;
    QTimeEdit *m_beginTimeEdit = nullptr;
    QTimeEdit *m_endTimeEdit = nullptr;
    QComboBox *m_cmbType = nullptr;
    QComboBox *m_cmbSource = nullptr;
    QToolButton *m_btnSearch = nullptr;
    // Kept valid across the filter model's changes (a check changes the row's data).
    QList<QPersistentModelIndex> m_checkedIndexes;
    CAlarmSearchResultPanel *m_resultPanel = nullptr;
};
