#pragma once
#include <QObject>
#include <QString>

#include "corsett.h"

// The run-time alarm manager: receives every alarm of the SDK on the GUI thread and announces
// new alarm log records.
class CAlarmManager : public QObject
{
    Q_OBJECT
public:
    explicit CAlarmManager(QObject *parent = nullptr);

    // Registered as the maker of the client's companion.
    static QObject *make(QObject *parent);

signals:
    void alarmLog(int recordId);

public slots:
    void onAlarmEmited(enum_P_Client_AlarmMsg type, QString deviceId, int channel, int status,
                       int param);
};
