#pragma once
// Result tab of the device alarm window: the alarm times of one query, 50 to a page, each
// with whether a recording of the channel covers it.
#include "devicealarmresultform.h"

#include <QDateTime>
#include <QFrame>
#include <QJsonArray>
#include <QVector>

#include <functional>

class TableModel;

// A recording found by a record query, begin and end in seconds since 1970.
struct AlarmRecordSpan
{
    qint64 begin = 0;
    qint64 end = 0;
};

class CAlarmSearchResultPanel : public QFrame, public Ui::DeviceAlarmResult
{
    Q_OBJECT
public:
    enum {
        PageSize = 50,
        SliceSeconds = 14400,
        // At most this many record queries per reply (a year of 4-hour slices).
        MaxSlices = 2190
    };
    // The time cell of a row holds its alarm's time, seconds since 1970, under this role: the
    // text cannot tell the two passes of a repeated hour apart.
    static constexpr int AlarmTimeRole = Qt::UserRole + 1;
    // Finds the recordings of a channel between two local times and appends them; returns
    // how many it appended, or a negative value when the query could not be made.
    using RecordSliceQuery = std::function<int(const QString &channelId, int source, const QDateTime &begin,
                                               const QDateTime &end, QVector<AlarmRecordSpan> *records)>;

    explicit CAlarmSearchResultPanel(QWidget *parent = nullptr);
    ~CAlarmSearchResultPanel() override;

    void setAlarmResult(const QDateTime &begin, const QString &deviceId, int channel, int alarmType,
                        int source, const QJsonArray &times);
    // A query that brought no alarm: nothing of an earlier one stays on show.
    void clearAlarmResult();

    QString channelId() const { return m_channelId; }
    int recordSource() const { return m_recordSource; }
    int nextStart() const { return m_nextStart; }
    int pageStart() const { return m_pageStart; }
    int alarmCount() const { return m_times.size(); }
    TableModel *resultModel() const { return m_model; }
    bool hasRecordAt(qint64 t) const;

    // The record query used by the slices; process-wide.
    static void setRecordSliceQuery(const RecordSliceQuery &query);
    static QString alarmTypeText(int code);

public slots:
    void onPagePre();
    void onPageNext();
    void showTooltip(const QModelIndex &index);

signals:
    void showSearchAlarmResult();

private:
    // The records found in the slice, or -1 when they could not be looked up.
    int queryRecordSlice(const QDateTime &begin, const QDateTime &end);
    void fillFrom(int start);
    void fitColumns();

    TableModel *m_model;
    QString m_deviceId;
    QString m_channelId;
    int m_channel = 0;
    int m_alarmType = 0;
    int m_recordSource = 0;
    // The alarm times of the reply, seconds since 1970 (after 2038 as well).
    QVector<qint64> m_times;
    QVector<AlarmRecordSpan> m_records;
    int m_nextStart = 0;
    int m_pageStart = 0;
};
