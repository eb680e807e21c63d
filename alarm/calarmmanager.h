#pragma once
#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include "corsett.h"

class QSerialPort;
class QTimerEvent;

// The run-time alarm handler: every alarm of the SDK passes through onAlarmEmited on the GUI
// thread and is filtered by the three alarm documents and the organisation; it then drives the
// map notice, the serial output, the log record, the linked video and the alarm sound.
class CAlarmManager : public QObject
{
    Q_OBJECT
public:
    explicit CAlarmManager(QObject *parent = nullptr);
    // A serial output whose start codes went out gets the end codes it still owes before the
    // port goes (the program's end or restart in the middle of a stay).
    ~CAlarmManager() override;

    // Registered as the maker of the client's companion.
    static QObject *make(QObject *parent);

    // Reads the serial settings and opens the configured port; true when it is open.
    bool openSerialPort();
    // Code text to bytes: commas and blanks separate groups, "0x" is dropped from a group, and
    // each group's pieces of two characters are read as hexadecimal ("0x1,0x2" is 01 02, "AA55"
    // is AA 55). Invalid pieces are skipped; *whole (when given) says whether none was and
    // some byte came out, that is whether the text goes out as typed.
    static QByteArray hexToBytes(const QString &text, bool *whole = nullptr);
    // Whether an (hour, minute) lies in a period: begin and end inclusive, wrapping
    // midnight when end is before begin, nothing when begin equals end.
    static bool inPeriod(int hour, int minute, int beginHour, int beginMinute, int endHour, int endMinute);

    // One tick of the serial output (the 1000 ms timer calls it).
    void serialTick();
    bool serialRunning() const { return m_nTimerId != -1; }
    int stayLeft() const { return m_nStayLeft; }

signals:
    void alarmLog(int recordId);
    void alarmLinkVideo(QString sourceId, int type, bool coverPrevious);
    void emapAlarm(QString sourceId, int type, int status);

public slots:
    void onAlarmEmited(enum_P_Client_AlarmMsg enumType, QString szDeviceID, int channel, int nStatus,
                       int nParam1);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void startSerialCycle(int stay);
    // A further alarm while the output runs.
    void restartSerialStay(int stay);
    void writeCode(const QString &code);
    // Writes the bytes to the open port; false (why given) when it did not take them whole.
    bool writeBytes(const QByteArray &bytes, QString *why);
    // The end codes the running cycle still owes, written at once and told nowhere but the log.
    void endSerialOutput();

    int m_nTimerId = -1;
    int m_nStayLeft = 0;
    int m_nSendTimes = 0; // SendTimes as the cycle read it
    int m_nStartTimes = 0;
    int m_nEndTimes = 0;
    int m_nSendInterval = 1;
    int m_nTick = 0;
    int m_bComEnable = 0;
    bool m_bSerialFaultTold = false;
    bool m_bWriteFaultTold = false;
    QString m_strStartCode;
    QString m_strEndCode;
    QSerialPort *m_pSerialPort = nullptr;
    // The alarms (source, type) whose start went to the map: only their ends follow.
    QSet<QPair<QString, int>> m_mapAlarmsOn;
};
