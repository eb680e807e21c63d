/*
 * Turns alarm and system log records into single lines on a rolling frame, keyed by record id so
 * that each line can be removed on its own later. Records come in through the registry's
 * AlarmManager alarmLog signal and the client's sysLog signal, and are looked up in
 * CGlobalRegistry's log pool. m_notices maps each id to its line and m_order keeps the ids in
 * arrival order: addEntry adds to both, and onHidePromote removes from both and from the frame.
 * Write-failure lines are tracked apart in m_failureLines, which caps them at kWriteFailureLines.
 */
#include "cnoticebar.h"

#include <QCoreApplication>
#include <QTime>
#include <QVBoxLayout>

#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "crollingframe.h"
#include "liveviewhelpers.h"
#include "savedfile.h"

namespace {
// Line formats pass through Qt's translation under the bar's context.
QString format(const char *text)
{
    // Translations must be registered under the "CNoticeBar" context for these formats to change.
    return QCoreApplication::translate("CNoticeBar", text);
}

const QString kTimeFormat = QStringLiteral("hh:mm:ss");
} // namespace

CNoticeBar::CNoticeBar(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("NoticeBar"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 5, 20, 5);
    m_frame = new CRollingFrame(this);
    layout->addWidget(m_frame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    if (QObject *alarms = CGlobalRegistry::findObject(QStringLiteral("AlarmManager")))
        connect(alarms, SIGNAL(alarmLog(int)), this, SLOT(onAlarmLog(int)));
    connect(CClient::instance(), SIGNAL(sysLog(int,QString)), this, SLOT(onSysLog(int,QString)));
    connect(m_frame, SIGNAL(clicked()), this, SIGNAL(clicked()));
    // Writes that failed before the bar was made (at start) are shown too.
    for (const QString &text : WriteFailures::announced())
        onWriteFailed(QString(), text);
    connect(WriteFailures::instance(), &WriteFailures::failed, this, &CNoticeBar::onWriteFailed);
}

void CNoticeBar::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    emit clicked();
}

QString CNoticeBar::alarmTypeName(int type)
{
    switch (type) {
    case 1: return CInitLanguage::text(QStringLiteral("Log.VideoLose"));
    case 2: return CInitLanguage::text(QStringLiteral("Log.OutAlarm"));
    case 3: return CInitLanguage::text(QStringLiteral("Log.Dynamic Detect"));
    case 4: return CInitLanguage::text(QStringLiteral("Log.VideoCover"));
    case 5: return CInitLanguage::text(QStringLiteral("Log.DiskFull"));
    case 6: return CInitLanguage::text(QStringLiteral("Log.DiskFault"));
    case 7: return CInitLanguage::text(QStringLiteral("Log.Analyze"));
    case 8: return CInitLanguage::text(QStringLiteral("Log.Overspeed"));
    case 19: return CInitLanguage::text(QStringLiteral("Log.Human Detect"));
    // Types 9 to 18 (fence type 10 among them) and any negative type get this generic name.
    default: return CInitLanguage::text(QStringLiteral("Log.OtherAlarm"));
    }
}

QString CNoticeBar::fenceText(int subKind)
{
    switch (subKind) {
    case 1: return CInitLanguage::text(QStringLiteral("enter")) + ' ' + CInitLanguage::text(QStringLiteral("the fence"));
    case 2: return CInitLanguage::text(QStringLiteral("exit")) + ' ' + CInitLanguage::text(QStringLiteral("the fence"));
    case 3: return CInitLanguage::text(QStringLiteral("enter")) + ' ' + CInitLanguage::text(QStringLiteral("the route"));
    case 4: return CInitLanguage::text(QStringLiteral("exit")) + ' ' + CInitLanguage::text(QStringLiteral("the route"));
    default: return QString::number(subKind);
    }
}

QString CNoticeBar::alarmLine(const AlarmLogRecord &r)
{
    CClient *client = CClient::instance();
    // Fence records take the device name from CDeviceManager, not the client. For example, subKind
    // 1 on device Cam1 with fence Gate gives "[<other alarm>]Cam1 <enter> <the fence>[Gate]", with
    // the texts as translated.
    if (r.type == 10) {
        const FenceEntry fence = client->fence(r.number);
        // Multi-argument arg(): a name holding "%1" is not filled in again.
        return QStringLiteral("[%1]%2 %3[%4]")
            .arg(alarmTypeName(10), CDeviceManager::getDeviceName(r.deviceId), fenceText(r.subKind), fence.name);
    }
    const QString device = client->getDeviceName(r.deviceId);
    // A single-channel device shows only its name; otherwise the text is
    // "Device[<device>_<channel>]".
    const QString source = client->isSingleChannelDevice(r.deviceId)
        ? format("IPC:[%1]").arg(device)
        : format("%1[%2_%3]").arg(CInitLanguage::text(QStringLiteral("Device")), device, client->getChannelName(r.channelId));
    // For example, type 3 at 14:05:09 from IPC Cam1 gives "[<Dynamic Detect>] 14:05:09
    // IPC:[Cam1]".
    return format("[%1] %2 %3").arg(alarmTypeName(r.type), r.time.toString(kTimeFormat), source);
}

void CNoticeBar::onAlarmLog(int id)
{
    const AlarmLogRecord *r = CGlobalRegistry::instance()->findLogRecord(id);
    // An id missing from the pool is dropped without a line.
    if (!r)
        return;
    addEntry(id, alarmLine(*r));
}

void CNoticeBar::onSysLog(int id, QString text)
{
    const AlarmLogRecord *r = CGlobalRegistry::instance()->findLogRecord(id);
    // Only records of type -1 count as system entries; any other record under this id is ignored.
    if (!r || r->type != -1)
        return;
    const QString line =
        format("[%1] %2 %3").arg(CInitLanguage::text(QStringLiteral("Log.SysInfo")), r->time.toString(kTimeFormat), text);
    addEntry(id, line);
}

void CNoticeBar::addEntry(int id, const QString &line)
{
    // An id comes back only after its entry left the log pool: its old line goes with it.
    if (m_notices.contains(id))
        onHidePromote(id);
    appendNotice(line);
    m_notices.insert(id, line);
    m_order.append(id);
    keepToLimit();
}

void CNoticeBar::setLineLimit(int limit)
{
    // A negative limit becomes 0, meaning no limit. A lower limit drops extra entries at once.
    m_limit = qMax(0, limit);
    keepToLimit();
}

void CNoticeBar::keepToLimit()
{
    if (m_limit <= 0)
        return;
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    // Each pass removes one id through onHidePromote, which shortens m_order, so the loop ends.
    // Example: limit 2, order [5,7,9], only 7 read: 7 goes. If none is read or gone, 5, the
    // oldest, goes.
    while (m_order.size() > m_limit) {
        int drop = m_order.first();
        for (int id : qAsConst(m_order)) {
            const AlarmLogRecord *r = reg->findLogRecord(id);
            if (!r || r->read) {
                drop = id;
                break;
            }
        }
        onHidePromote(drop);
    }
}

void CNoticeBar::onWriteFailed(QString path, QString text)
{
    Q_UNUSED(path)
    const QString line = format("[%1] %2 %3").arg(CInitLanguage::text(QStringLiteral("Log.SysInfo")),
                                                  QTime::currentTime().toString(kTimeFormat), text);
    // These lines are not put in m_notices, so onHidePromote and keepToLimit never touch them.
    appendNotice(line);
    m_failureLines.append(line);
    // When a 21st line arrives, the oldest one is taken off the frame.
    while (m_failureLines.size() > kWriteFailureLines)
        m_frame->removeOneText(m_failureLines.takeFirst());
}

void CNoticeBar::onHidePromote(int id)
{
    // Only the entry's own line leaves: another entry may show the same text.
    const auto it = m_notices.find(id);
    if (it == m_notices.end())
        return;
    m_frame->removeOneText(it.value());
    m_notices.erase(it);
    m_order.removeOne(id);
}

void CNoticeBar::appendNotice(QString line)
{
    // Lines added only through this slot are not tracked by id and are not removed by
    // onHidePromote.
    m_frame->addText(line);
}

void CNoticeBar::removeNotice(QString line)
{
    m_frame->removeText(line);
}
