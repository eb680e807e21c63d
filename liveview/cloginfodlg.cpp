/*
 * Keeps the alarm and system log entries reported by the alarm manager and the client in two
 * mutex-guarded lists, and shows one category of them in a table with the newest row on top. Each
 * entry gets a serial from m_nextSerial, which also goes into a live set; a row carries its record
 * id and that serial, and a click marks the record read only while the serial is still live. When
 * a list reaches TrimAt, a worker thread takes entries out, and the queued trimmed signal lets the
 * dialog's thread release the records, drop their rows and renumber the rest.
 */
#include "cloginfodlg.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cmythread.h"
#include "cnoticebar.h"
#include "ctitlebar.h"
#include "liveviewhelpers.h"
#include "skincolors.h"
#include "textroom.h"

namespace {
// The table and the category strip in the skin's colours; without a skin, the light look
// (read rows black, unread ones red).
QString skin(const char *name, const QColor &light)
{
    return skinVariableColor(QLatin1String(name), light).name();
}

QString tableStyle()
{
    // %2 serves both the alternating row colour and the header background, and %6 both header
    // borders.
    return QStringLiteral(
               "QTableWidget{background-color:%1;alternate-background-color:%2;"
               "selection-background-color:%3;selection-color:%4;}"
               "QHeaderView::section{background-color:%2;color:%5;border:0px;"
               "border-right:1px solid %6;border-bottom:1px solid %6;padding:3px;}")
        .arg(skin("$edit", Qt::white), skin("$panel", QColor(241, 242, 243)), skin("$accent", QColor(204, 226, 250)),
             skin("#Text", Qt::black), skin("#Text", QColor(51, 51, 51)), skin("$border", QColor(180, 180, 180)));
}

QString stripStyle()
{
    return QStringLiteral(
               "QWidget#widget{background-color:%1;}"
               "QToolButton{border:1px solid %2;border-left:none;"
               "background:transparent;border-radius:0px;color:%3;padding:0px 8px;}"
               "QToolButton:hover,QToolButton:checked{border-top:none;border-bottom:none;"
               "color:%4;background-color:%5;}")
        .arg(skin("$panel", QColor(241, 242, 243)), skin("$border", QColor(180, 180, 180)),
             skin("#Text", QColor(51, 51, 51)), skin("#Text", QColor(241, 242, 243)), skin("$accent", QColor(0, 94, 200)));
}

QColor readColour() { return skinVariableColor(QStringLiteral("#Text"), Qt::black); }
QColor unreadColour() { return skinVariableColor(QStringLiteral("$mark"), Qt::red); }
QColor goneColour() { return skinVariableColor(QStringLiteral("$muted"), Qt::gray); }
} // namespace

CLogInfoDlg::CLogInfoDlg(QWidget *parent)
    : QFrame(parent)
{
    // The trimmed signal carries these list types across threads on a queued connection, which
    // needs them registered.
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<QList<qint64>>("QList<qint64>");
    setupUi();
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint);

    m_title->setObjectName(QStringLiteral("DlgTitleBar"));
    m_title->setBackgroundColor(titleColor());
    m_title->setSkinPath(CInitLanguage::instance()->skinPath());
    m_title->setTitle(CInitLanguage::text(QStringLiteral("Log.Information")));

    setButtonTexts();

    // The worker runs trimTask with this dialog as its argument; the destructor waits for it
    // before the dialog goes.
    m_worker = new CMyThread;
    m_worker->setTask(&CLogInfoDlg::trimTask, this);
    // Queued, because trimmed is emitted from the worker's trim while onTrimmed must touch the
    // table on the dialog's thread.
    connect(this, SIGNAL(trimmed(QList<int>,QList<int>,QList<qint64>)), this,
            SLOT(onTrimmed(QList<int>,QList<int>,QList<qint64>)), Qt::QueuedConnection);

    if (QObject *alarms = CGlobalRegistry::findObject(QStringLiteral("AlarmManager")))
        connect(alarms, SIGNAL(alarmLog(int)), this, SLOT(onAlarmLog(int)));
    connect(CClient::instance(), SIGNAL(sysLog(int,QString)), this, SLOT(onSysLog(int,QString)));

    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // Button ids are the category numbers that inCategory and fillCategory read; 4 is the system
    // log, and the human-detect button takes 6 although it sits fourth in the strip.
    m_group->addButton(m_btnDyDetect, 0);
    m_group->addButton(m_btnOutAlarm, 1);
    m_group->addButton(m_btnvideoLose, 2);
    m_group->addButton(m_btnHumanDetect, 6);
    m_group->addButton(m_btnOtherAlarm, 3);
    m_group->addButton(m_btnSysInfo, 4);
    connect(m_group, SIGNAL(buttonClicked(int)), this, SLOT(onChangePage(int)));
    m_btnDyDetect->setChecked(true);

    m_tableAlarm->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableAlarm->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableAlarm->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableAlarm->horizontalHeader()->setHighlightSections(false);
    m_tableAlarm->verticalHeader()->setVisible(false);
    m_tableAlarm->setColumnCount(3);
    m_tableAlarm->setRowCount(0);
    keepScaledColumn(m_tableAlarm, 0, 50);
    keepScaledColumn(m_tableAlarm, 1, 150);
    tipCutTexts(m_tableAlarm);

    m_category = 0;
    fillCategory(0);
    connect(m_tableAlarm, SIGNAL(cellClicked(int,int)), this, SLOT(onCellClicked(int,int)));
}

CLogInfoDlg::~CLogInfoDlg()
{
    // A running trim finishes first; its queued report dies with the window.
    m_worker->wait();
    delete m_worker;
}

void CLogInfoDlg::showEvent(QShowEvent *event)
{
    // The buttons take the skin's font only as the window is shown: measured in it, the window
    // grows to hold their texts.
    fitButtons();
    QFrame::showEvent(event);
}

void CLogInfoDlg::fitButtons()
{
    // Each category at least 100 wide (101 for two of them), wider where its text and padding
    // need it.
    for (QAbstractButton *b : m_group->buttons()) {
        const int least = (b == m_btnOutAlarm || b == m_btnSysInfo) ? 101 : 100;
        b->setMinimumWidth(qMax(least, b->sizeHint().width()));
    }
    layout()->activate();
}

void CLogInfoDlg::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CLogInfoDlg"));
    resize(630, 383);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_title = new CDialogTitle(this);
    m_title->setObjectName(QStringLiteral("m_title"));
    m_title->setMinimumHeight(20);
    m_title->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_title);

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("widget"));
    m_strip->setMinimumHeight(23);
    m_strip->setStyleSheet(stripStyle());
    auto *row = new QHBoxLayout(m_strip);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto button = [this, row](const char *name) {
        auto *b = new QToolButton(m_strip);
        b->setObjectName(QLatin1String(name));
        b->setCheckable(true);
        // Never narrower than its text (fitButtons): the window widens instead.
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        row->addWidget(b);
        return b;
    };
    m_btnDyDetect = button("m_btnDyDetect");
    m_btnOutAlarm = button("m_btnOutAlarm");
    m_btnvideoLose = button("m_btnvideoLose");
    m_btnHumanDetect = button("m_btnHumanDetect");
    m_btnOtherAlarm = button("m_btnOtherAlarm");
    m_btnSysInfo = button("m_btnSysInfo");
    layout->addWidget(m_strip);

    m_tableAlarm = new QTableWidget(this);
    m_tableAlarm->setObjectName(QStringLiteral("m_tableAlarm"));
    m_tableAlarm->setAlternatingRowColors(true);
    m_tableAlarm->setStyleSheet(tableStyle());
    m_tableAlarm->horizontalHeader()->setStretchLastSection(true);
    m_tableAlarm->verticalHeader()->setDefaultSectionSize(21);
    layout->addWidget(m_tableAlarm);
}

void CLogInfoDlg::setButtonTexts()
{
    m_btnDyDetect->setText(CInitLanguage::text(QStringLiteral("Log.Dynamic Detect")));
    m_btnOutAlarm->setText(CInitLanguage::text(QStringLiteral("Log.OutAlarm")));
    m_btnvideoLose->setText(CInitLanguage::text(QStringLiteral("Log.VideoLose")));
    m_btnHumanDetect->setText(CInitLanguage::text(QStringLiteral("Log.Human Detect")));
    m_btnOtherAlarm->setText(CInitLanguage::text(QStringLiteral("Log.OtherAlarm")));
    m_btnSysInfo->setText(CInitLanguage::text(QStringLiteral("Log.SysInfo")));
    // The constructor calls this before m_group exists, so the width fit then waits for showEvent.
    if (m_group)
        fitButtons();
}

QToolButton *CLogInfoDlg::categoryButton(int category) const
{
    return qobject_cast<QToolButton *>(m_group->button(category));
}

int CLogInfoDlg::alarmCount() const
{
    QMutexLocker lock(&m_alarmMutex);
    return m_alarms.size();
}

int CLogInfoDlg::sysCount() const
{
    QMutexLocker lock(&m_sysMutex);
    return m_sys.size();
}

bool CLogInfoDlg::isTrimming() const
{
    return m_worker->isRunning();
}

// Maps a record type to the category that lists it, e.g. type 6 falls in category 3 (types 4 to
// 8); category 4, the system entries, never matches here, as fillCategory and onSysLog handle it
// apart.
bool CLogInfoDlg::inCategory(int type, int category)
{
    switch (category) {
    case 0: return type == 3;
    case 1: return type == 2;
    case 2: return type == 1;
    case 3: return type >= 4 && type <= 8;
    case 5: return type == 10;
    case 6: return type == 19;
    default: return false;
    }
}

QString CLogInfoDlg::sourceText(const AlarmLogRecord &r)
{
    CClient *client = CClient::instance();
    // A single-channel device is named alone behind an IPC prefix; any other as the localized
    // device label, device name, an underscore and the channel name.
    if (client->isSingleChannelDevice(r.deviceId))
        return QStringLiteral("IPC:") + client->getDeviceName(r.deviceId);
    return QStringLiteral("%1%2_%3")
        .arg(CInitLanguage::text(QStringLiteral("Log.Device")), client->getDeviceName(r.deviceId),
             client->getChannelName(r.channelId));
}

QString CLogInfoDlg::fenceText(int subKind)
{
    // Sub-kinds outside 1 to 4 give an empty text instead of reaching the notice bar.
    if (subKind < 1 || subKind > 4)
        return QString();
    return CNoticeBar::fenceText(subKind);
}

void CLogInfoDlg::insertRow(const Entry &e, int serial, const QString &description)
{
    // Rows go in at the top, so the newest entry is the first row; serial is only the number
    // shown, while the entry's own serial goes under EntryRole for matching with the live sets and
    // trims.
    m_tableAlarm->insertRow(0);
    const QColor colour = e.record->read ? readColour() : unreadColour();
    auto *number = new QTableWidgetItem(QString::number(serial));
    number->setData(IdRole, qint64(e.record->id));
    number->setData(EntryRole, e.serial);
    auto *time = new QTableWidgetItem(e.record->time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    auto *text = new QTableWidgetItem(description);
    for (QTableWidgetItem *item : {number, time, text})
        item->setForeground(colour);
    m_tableAlarm->setItem(0, 0, number);
    m_tableAlarm->setItem(0, 1, time);
    m_tableAlarm->setItem(0, 2, text);
}

void CLogInfoDlg::insertAlarmRow(const Entry &e, int serial)
{
    const AlarmLogRecord &r = *e.record;
    QString description;
    // Type 10 is described by device name, the sub-kind's fence text and the name of the fence the
    // record numbers.
    if (r.type == 10) {
        description = QStringLiteral("%1 %2[%3]")
                          .arg(CDeviceManager::getDeviceName(r.deviceId), fenceText(r.subKind),
                               CClient::instance()->fence(r.number).name);
    } else {
        description = sourceText(r) + QLatin1Char(' ') + CNoticeBar::alarmTypeName(r.type);
    }
    insertRow(e, serial, description);
}

void CLogInfoDlg::insertSysRow(const Entry &e, int serial)
{
    insertRow(e, serial, e.text);
}

void CLogInfoDlg::startWorkerAt(int size)
{
    // Only a stopped worker is started; a list that passes TrimAt while a trim runs waits for its
    // next append.
    if (size >= TrimAt && !m_worker->isRunning())
        m_worker->start();
}

void CLogInfoDlg::onAlarmLog(int nInfoID)
{
    AlarmLogRecord *r = CGlobalRegistry::instance()->findLogRecord(nInfoID);
    if (!r)
        return;
    Entry e;
    e.record = r;
    e.serial = ++m_nextSerial;
    // The row is added before the entry joins the list, numbered one past the rows shown, which
    // continues the bottom-up numbering fillCategory gives.
    if (inCategory(r->type, m_category))
        insertAlarmRow(e, m_tableAlarm->rowCount() + 1);
    // The lock covers only the list and live-set update, which the worker's trim reads too.
    QMutexLocker lock(&m_alarmMutex);
    m_alarms.append(e);
    m_liveAlarms.insert(e.serial);
    startWorkerAt(m_alarms.size());
}

void CLogInfoDlg::onSysLog(int id, QString text)
{
    AlarmLogRecord *r = CGlobalRegistry::instance()->findLogRecord(id);
    // Only records of type -1 are system entries; any other id is ignored.
    if (!r || r->type != -1)
        return;
    Entry e;
    e.record = r;
    e.serial = ++m_nextSerial;
    e.text = text;
    if (m_category == 4)
        insertSysRow(e, m_tableAlarm->rowCount() + 1);
    QMutexLocker lock(&m_sysMutex);
    m_sys.append(e);
    m_liveSys.insert(e.serial);
    startWorkerAt(m_sys.size());
}

void CLogInfoDlg::onChangePage(int nPage)
{
    m_category = nPage;
    fillCategory(nPage);
}

void CLogInfoDlg::fillCategory(int category)
{
    // Clears the table and rebuilds it from the chosen list in append order; as each row goes in
    // at the top, the oldest entry ends at the bottom numbered 1.
    m_tableAlarm->setRowCount(0);
    m_tableAlarm->setHorizontalHeaderLabels({CInitLanguage::text(QStringLiteral("Log.SerialNum")), CInitLanguage::text(QStringLiteral("Log.Date")),
                                             CInitLanguage::text(QStringLiteral("Log.Event Description"))});
    int serial = 0;
    if (category == 4) {
        QMutexLocker lock(&m_sysMutex);
        for (const Entry &e : qAsConst(m_sys))
            insertSysRow(e, ++serial);
        return;
    }
    QMutexLocker lock(&m_alarmMutex);
    for (const Entry &e : qAsConst(m_alarms))
        if (inCategory(e.record->type, category))
            insertAlarmRow(e, ++serial);
}

// Any column of a row acts on its first cell's data.
void CLogInfoDlg::onCellClicked(int row, int)
{
    QTableWidgetItem *first = m_tableAlarm->item(row, 0);
    // A row greyed out by an earlier click has no flags left and is ignored.
    if (!first || !(first->flags() & Qt::ItemIsEnabled))
        return;
    const int id = first->data(IdRole).toInt();
    const qint64 serial = first->data(EntryRole).toLongLong();
    bool live = false;
    bool marked = false;
    // The entry must still be ours: a trimmed entry's id may already name a newer one.
    for (auto list : {std::make_pair(&m_alarmMutex, &m_liveAlarms), std::make_pair(&m_sysMutex, &m_liveSys)}) {
        QMutexLocker lock(list.first);
        if (!list.second->contains(serial))
            continue;
        live = true;
        AlarmLogRecord *r = CGlobalRegistry::instance()->findLogRecord(id);
        if (r && !r->read) {
            r->read = true;
            marked = true;
        }
        break;
    }
    // The entry was trimmed: its row is disabled and greyed so later clicks stop at the flag
    // check.
    if (!live) {
        for (int c = 0; c < m_tableAlarm->columnCount(); ++c)
            if (QTableWidgetItem *item = m_tableAlarm->item(row, c)) {
                item->setFlags(Qt::NoItemFlags);
                item->setForeground(goneColour());
            }
        return;
    }
    // An already read record needs no recolour and no hidePromote.
    if (!marked)
        return;
    for (int c = 0; c < m_tableAlarm->columnCount(); ++c)
        if (QTableWidgetItem *item = m_tableAlarm->item(row, c))
            item->setForeground(readColour());
    emit hidePromote(id);
}

QList<CLogInfoDlg::Entry> CLogInfoDlg::trimList(QList<Entry> &list)
{
    QList<Entry> removed;
    // Below TrimAt nothing is taken; otherwise read entries go first, oldest first, then the
    // oldest of any kind until TrimCount are out. For unread A, read B, unread C, read D and three
    // to take, B and D go in the first pass and A in the second.
    if (list.size() < TrimAt)
        return removed;
    // i advances only past entries left in place, since takeAt moves the next entry into position
    // i.
    for (int i = 0; i < list.size() && removed.size() < TrimCount;) {
        if (list.at(i).record->read)
            removed << list.takeAt(i);
        else
            ++i;
    }
    while (removed.size() < TrimCount && !list.isEmpty())
        removed << list.takeFirst();
    return removed;
}

void CLogInfoDlg::trimAlarmList()
{
    QList<int> promoted, released;
    QList<qint64> entries;
    {
        QMutexLocker lock(&m_alarmMutex);
        // The live-set removal happens under the same lock as the list change, so onCellClicked
        // sees both or neither.
        const QList<Entry> removed = trimList(m_alarms);
        for (const Entry &e : removed) {
            // Read entries go first, so the unread ones were taken by the second pass.
            if (!e.record->read)
                promoted << e.record->id;
            released << e.record->id;
            entries << e.serial;
            m_liveAlarms.remove(e.serial);
        }
    }
    // Emitted outside the lock; the queued connection delivers it on the dialog's thread.
    if (!released.isEmpty())
        emit trimmed(promoted, released, entries);
}

void CLogInfoDlg::trimSysList()
{
    QList<int> released;
    QList<qint64> entries;
    {
        QMutexLocker lock(&m_sysMutex);
        const QList<Entry> removed = trimList(m_sys);
        for (const Entry &e : removed) {
            released << e.record->id;
            entries << e.serial;
            m_liveSys.remove(e.serial);
        }
    }
    if (!released.isEmpty())
        emit trimmed(QList<int>(), released, entries);
}

// Runs on the worker thread; each list is trimmed at most once per run, so one far past TrimAt
// shrinks by TrimCount per run.
void CLogInfoDlg::trimTask(void *window)
{
    auto *w = static_cast<CLogInfoDlg *>(window);
    w->trimAlarmList();
    w->trimSysList();
}

void CLogInfoDlg::onTrimmed(QList<int> promoted, QList<int> released, QList<qint64> entries)
{
    // Lines first, then the records go back to the pool: no newer entry can have taken an
    // id whose line is still to be removed.
    for (int id : qAsConst(promoted))
        emit hidePromote(id);
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    for (int id : qAsConst(released))
        reg->markLogRead(id);
    // The table holds the rows of the list it shows: rows of the entries taken out go, and the
    // others are numbered again from 1 at the bottom, as a refill numbers them.
    const QSet<qint64> gone(entries.cbegin(), entries.cend());
    int serial = 0;
    // Walks from the bottom so removeRow shifts no row still to visit; rows numbered 3, 2, 1 from
    // the top with the entry under 2 gone leave 2, 1.
    for (int row = m_tableAlarm->rowCount() - 1; row >= 0; --row) {
        QTableWidgetItem *first = m_tableAlarm->item(row, 0);
        if (!first)
            continue;
        // Rows are matched by the entry serial under EntryRole, not by the shown number or the
        // record id.
        if (gone.contains(first->data(EntryRole).toLongLong()))
            m_tableAlarm->removeRow(row);
        else
            first->setText(QString::number(++serial));
    }
}
