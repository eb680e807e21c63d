/*
 * Fills the alarm search tab's source and alarm type lists and runs the alarm query. onSearched
 * reads the time range and the codes stored with the current list entries, then calls queryAlarm.
 * queryAlarm checks the inputs, takes the first checked channel, fills the SDK request and parses
 * the text reply into alarm times for the result panel. When no time comes back, the panel is
 * cleared and the user is warned, either of a refusal or that no alarm was found.
 */
#include "cdevicealarmoption.h"

#include "calarmsearchresultpanel.h"
#include "cinitlanguage.h"
#include "corsett.h"
#include "recordslog.h"
#include "safestring.h"

#include <QComboBox>
#include <QLoggingCategory>

#include <cstring>

CDeviceAlarmOption::CDeviceAlarmOption(QWidget *parent, int)
    : CRecordQueryOption(parent, LANGKEY("DeviceAlarm.RecordSource"))
{
    m_cmbSource->addItem(translated(LANGKEY("Picture.Platform")), 0);
    m_cmbSource->addItem(translated(LANGKEY("Picture.Device")), 1);
    // Each entry keeps its code as item data, and the search reads currentData(), so only the
    // pairing of text and code matters, not the order of entries.
    const struct { const char *key; int code; } types[] = {
        {LANGKEY("Log.Dynamic Detect"), 3}, {LANGKEY("Log.Human Detect"), 11},
        {LANGKEY("Log.OutAlarm"), 2},       {LANGKEY("Log.VideoLose"), 1},
        {LANGKEY("Log.VideoCover"), 4},     {LANGKEY("Log.Analyze"), 7}};
    for (const auto &t : types)
        m_cmbType->addItem(translated(t.key), t.code);
}

CDeviceAlarmOption::~CDeviceAlarmOption() = default;

void CDeviceAlarmOption::onSearched()
{
    const QDateTime begin = beginTime();
    const QDateTime end = endTime();
    const int source = m_cmbSource->currentData().toInt();
    const int type = m_cmbType->currentData().toInt();
    // queryAlarm blocks until the SDK answers, so the wait cursor shows for the whole call; its
    // count is not used here because queryAlarm warns the user itself.
    setCursor(Qt::WaitCursor);
    queryAlarm(source, type, begin, end);
    unsetCursor();
}

int CDeviceAlarmOption::queryAlarm(int source, int alarmType, const QDateTime &begin,
                                   const QDateTime &end)
{
    // Either early return leaves the result panel as it was, because clearAlarmResult is reached
    // only after a query.
    if (!inputsAccepted(begin, end))
        return 0;
    QueriedNode node;
    if (!resolveFirstChecked(&node))
        return 0;

    P_Client_QueryAlarmInfo info;
    // Zeroing first leaves every field not set below at zero.
    std::memset(&info, 0, sizeof info);
    SafeStrCpy(info.deviceId, node.deviceId.toLocal8Bit().constData());
    info.channel = node.channelNumber;
    info.alarmType = alarmType;
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    SafeStrCpy(info.beginTime, begin.toString(format).toLatin1().constData());
    SafeStrCpy(info.endTime, end.toString(format).toLatin1().constData());

    // count goes in and comes back changed: when no text is returned, a negative value left in it
    // is the refusal code passed to warnRefused.
    int32_t count = 120000;
    char *text = P_Client_QueryAlarm(&info, &count);
    int n = 0;
    bool answered = text != nullptr;
    if (text) {
        AlarmQueryReply reply;
        if (parseAlarmQueryReply(QByteArray(text), &reply)) {
            n = reply.times.size();
            // The result names and plays the channel and type asked for: what the reply
            // echoes may be another channel's, or text where a number belongs.
            if (m_resultPanel && n > 0)
                m_resultPanel->setAlarmResult(begin, node.deviceId, node.channelNumber, alarmType, source,
                                              reply.times);
        } else {
            qCDebug(lcRecords) << "alarm reply is not JSON";
            answered = false;
        }
        // The QByteArray above holds its own copy of the text, so the SDK buffer can be freed on
        // both parse paths.
        P_Client_DeleteBuffer(text);
    }
    if (n > 0)
        return n;
    if (m_resultPanel)
        m_resultPanel->clearAlarmResult();
    // No reply is a refusal, with the code the SDK leaves in the count; an unreadable reply
    // is no answer either. Only a reply without alarm times means that none occurred.
    if (!answered)
        warnRefused(!text && count < 0 ? int(count) : 0);
    else
        warn(QStringLiteral(LANGKEY("Tip.AlarmNotFound")));
    return 0;
}
