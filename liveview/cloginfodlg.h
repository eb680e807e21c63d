#pragma once
// The log window of the live view: every alarm and system-log entry since start, one
// category at a time, newest on top, unread in red. A worker thread trims each entry list
// when it reaches 500 entries.
#include <QFrame>
#include <QList>
#include <QMutex>
#include <QSet>

class QButtonGroup;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;
class QWidget;
class CDialogTitle;
class CMyThread;
struct AlarmLogRecord;

class CLogInfoDlg : public QFrame
{
    Q_OBJECT
public:
    // Column-0 roles of a row: the record id, and the entry's number in this window.
    static constexpr int IdRole = Qt::UserRole + 1;
    static constexpr int EntryRole = Qt::UserRole + 2;
    // A list reaching this many entries starts the worker, which removes at most half of it.
    static constexpr int TrimAt = 500;
    static constexpr int TrimCount = 250;

    explicit CLogInfoDlg(QWidget *parent = nullptr);
    ~CLogInfoDlg() override;

    int currentCategory() const { return m_category; }
    QTableWidget *table() const { return m_tableAlarm; }
    QToolButton *categoryButton(int category) const;
    int alarmCount() const;
    int sysCount() const;
    QMutex *alarmListMutex() { return &m_alarmMutex; }
    QMutex *sysListMutex() { return &m_sysMutex; }
    bool isTrimming() const;
    CMyThread *worker() const { return m_worker; }

    void setButtonTexts();
    void fillCategory(int category);
    // The source part of an alarm row: "IPC:" and the device name, or device and channel.
    static QString sourceText(const AlarmLogRecord &r);
    static QString fenceText(int subKind);
    static bool inCategory(int type, int category);
    // Runs on the worker: trims the alarm list, then the system list.
    static void trimTask(void *window);
    void trimAlarmList();
    void trimSysList();

signals:
    // The entry with this id no longer needs its notice.
    void hidePromote(int id);
    // From the worker, queued: entries taken out of the lists.
    void trimmed(QList<int> promoted, QList<int> released, QList<qint64> entries);

public slots:
    void onAlarmLog(int nInfoID);
    void onSysLog(int id, QString text);
    void onChangePage(int nPage);
    void onCellClicked(int row, int column);

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onTrimmed(QList<int> promoted, QList<int> released, QList<qint64> entries);

private:
    struct Entry
    {
        AlarmLogRecord *record = nullptr;
        qint64 serial = 0; // this window's number of the entry; ids of the pool are reused
        QString text;      // system-log lines only
    };

    void setupUi();
    void fitButtons();
    void insertAlarmRow(const Entry &e, int serial);
    void insertSysRow(const Entry &e, int serial);
    void insertRow(const Entry &e, int serial, const QString &description);
    void startWorkerAt(int size);
    // Takes up to TrimCount entries out of a list of TrimAt or more: read ones first, then
    // the oldest. The caller holds the list's mutex.
    static QList<Entry> trimList(QList<Entry> &list);

    CDialogTitle *m_title = nullptr;
    QWidget *m_strip = nullptr;
    QToolButton *m_btnDyDetect = nullptr;
    QToolButton *m_btnOutAlarm = nullptr;
    QToolButton *m_btnvideoLose = nullptr;
    QToolButton *m_btnHumanDetect = nullptr;
    QToolButton *m_btnOtherAlarm = nullptr;
    QToolButton *m_btnSysInfo = nullptr;
    QTableWidget *m_tableAlarm = nullptr;
    QButtonGroup *m_group = nullptr;

    int m_category = 0;
    mutable QMutex m_alarmMutex;
    QList<Entry> m_alarms;
    QSet<qint64> m_liveAlarms;
    mutable QMutex m_sysMutex;
    QList<Entry> m_sys;
    QSet<qint64> m_liveSys;
    qint64 m_nextSerial = 0;
    CMyThread *m_worker = nullptr;
};
