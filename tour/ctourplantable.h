#pragma once
// The channels of one window of a tour task: one row per channel in the window's order, refilled
// from the task every time the table is shown.
#include "ctabletree.h"

class MonitorTask;
class MonitorWindow;

class CTourPlanTable : public CTableTree
{
    Q_OBJECT
public:
    static constexpr int ChannelIdRole = Qt::UserRole + 2;

    explicit CTourPlanTable(QWidget *parent = nullptr);

    void loadTask(const MonitorTask *task);
    void fillWindow(MonitorWindow *window);
    static QString streamText(int stream);
    // "%1:%2:%3" of hours, minutes and seconds, not filled.
    static QString stayText(int seconds);
    // The six texts of a channel row.
    static QStringList rowTexts(int position, const QString &channelId, int seconds, int stream);

    int m_nWndNo = -1;
    bool m_bEditable = true;

signals:
    void tableShow(CTourPlanTable *table);
    void itemChanged();

public slots:
    bool remove(QTreeWidgetItem *item) override;

protected:
    void showEvent(QShowEvent *event) override;
};
