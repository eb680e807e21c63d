#pragma once
// Search tab of the device alarm window: a device tree with check boxes and the query
// options (record source, alarm type, day and time range). A search asks the management
// server at which times the alarm occurred on the first checked channel and hands the
// reply to the result panel.
#include "alarmqueryreply.h"
#include "crecordqueryoption.h"

class CAlarmSearchResultPanel;

class CDeviceAlarmOption : public CRecordQueryOption
{
    Q_OBJECT
public:
    CDeviceAlarmOption(QWidget *parent, int unused = 0);
    ~CDeviceAlarmOption() override;

    void setResultPanel(CAlarmSearchResultPanel *panel) { m_resultPanel = panel; }
    // Number of alarm times of the reply, or 0 when refused, empty or failed.
    int queryAlarm(int source, int alarmType, const QDateTime &begin, const QDateTime &end);

public slots:
    void onSearched() override;

private:
    CAlarmSearchResultPanel *m_resultPanel = nullptr;
};
