#pragma once
// The notice bar under the live grid: one scrolling line per logged alarm and system notice,
// kept until the log window reports the entry read or trimmed.
#include <QFrame>
#include <QMap>
#include <QStringList>

class CRollingFrame;
struct AlarmLogRecord;

class CNoticeBar : public QFrame
{
    Q_OBJECT
public:
    explicit CNoticeBar(QWidget *parent = nullptr);

    CRollingFrame *rollingFrame() const { return m_frame; }
    QMap<int, QString> notices() const { return m_notices; }

    // The lines a bar without a log window keeps (the map display box's): beyond them the
    // oldest read entries leave first, then the oldest. 0 (the default): no limit.
    static constexpr int kMapLineLimit = 250;
    // The lines of files that failed to write that a bar keeps: beyond them the oldest leave.
    static constexpr int kWriteFailureLines = 20;
    void setLineLimit(int limit);
    int lineLimit() const { return m_limit; }

    // The line of an alarm record.
    static QString alarmLine(const AlarmLogRecord &r);
    // The name of an alarm type, "Log.OtherAlarm" for types without their own.
    static QString alarmTypeName(int type);
    // "enter the fence" and the like for a fence record's crossing kind.
    static QString fenceText(int subKind);

signals:
    void clicked();

public slots:
    void onAlarmLog(int id);
    void onSysLog(int id, QString text);
    // The log window no longer needs a line for the record.
    void onHidePromote(int id);
    void appendNotice(QString line);
    // A file the program wrote by itself was not written (shown once; the newest
    // kWriteFailureLines such lines stay on the bar).
    void onWriteFailed(QString path, QString text);
    void removeNotice(QString line);

protected:
    // A press on the bar itself (outside the rolling lines) opens the log window too.
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The entry's line, replacing the line of an earlier entry under the same id.
    void addEntry(int id, const QString &line);
    // Drops entries beyond the line limit.
    void keepToLimit();

    CRollingFrame *m_frame = nullptr;
    QMap<int, QString> m_notices;
    QList<int> m_order; // the ids of m_notices, oldest first
    QStringList m_failureLines; // oldest first
    int m_limit = 0;
};
