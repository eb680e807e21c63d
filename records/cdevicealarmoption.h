#pragma once
// Search tab of the device alarm window: a device tree with check boxes and the query
// options (record source, alarm type, day and time range). A search asks the management
// server at which times the alarm occurred on the first checked channel and hands the
// reply to the result panel.
#include "crecordqueryoption.h"

#include <QJsonArray>

class CAlarmSearchResultPanel;

// One reply of the alarm query, every field checked.
struct AlarmQueryReply
{
    QJsonArray times;  // whole numbers only
    QString deviceId;
    int channel = 0;
    int alarmType = 0;
};

class CDeviceAlarmOption : public CRecordQueryOption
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

public slots:
    void onSearched() override;

private:
    CAlarmSearchResultPanel *m_resultPanel = nullptr;
};
