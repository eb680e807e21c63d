#include "calarmmanager.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCodec>

#include <QSerialPort>
#include <QTimerEvent>

#include "alarmhelpers.h"
#include "alarmlog.h"
#include "alarmoutputs.h"
#include "cclient.h"
#include "cdevicemanager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "clock.h"
#include "cnode.h"
#include "textbytes.h"

Q_LOGGING_CATEGORY(lcAlarm, "client.alarm")

namespace {

const int kDefaultStay = 20;

// Enable flag, period index and text key of a channel alarm type; false for other types.
bool channelEnable(ChannelAlarmEnable *entry, int type, uint8_t *flag, uint8_t *period, const char **key)
{
    switch (type) {
    case 1: *flag = entry->GetLost(); *period = entry->GetLostTime(); *key = LANGKEY("Alarm.video lost"); return true;
    case 3: *flag = entry->GetMotion(); *period = entry->GetMotionTime(); *key = LANGKEY("Alarm.motion detect"); return true;
    case 4: *flag = entry->GetCover(); *period = entry->GetCoverTime(); *key = LANGKEY("Alarm.video cover"); return true;
    case 7: *flag = entry->GetAnylize(); *period = entry->GetAlizeTime(); *key = LANGKEY("Alarm.Video Analyze"); return true;
    case 19: *flag = entry->GetHuman(); *period = entry->GetHumanTime(); *key = LANGKEY("Alarm.motion detect"); return true;
    default: return false;
    }
}

} // namespace

CAlarmManager::CAlarmManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("AlarmManager"));
    CGlobalRegistry::registerObject(QStringLiteral("AlarmManager"), this);
}

CAlarmManager::~CAlarmManager()
{
    endSerialOutput();
}

QObject *CAlarmManager::make(QObject *parent)
{
    return new CAlarmManager(parent);
}

bool CAlarmManager::inPeriod(int hour, int minute, int beginHour, int beginMinute, int endHour, int endMinute)
{
    const int now = hour * 60 + minute;
    const int begin = beginHour * 60 + beginMinute;
    const int end = endHour * 60 + endMinute;
    if (begin == end)
        return false;
    // Both the begin and the end minute belong to the period: the device, armed from the
    // begin's first second, reports from then, and 00:00 to 23:59 is the whole day.
    if (end < begin)
        return now >= begin || now <= end;
    return now >= begin && now <= end;
}

void CAlarmManager::onAlarmEmited(enum_P_Client_AlarmMsg enumType, QString szDeviceID, int channel, int nStatus,
                                  int nParam1)
{
    Q_UNUSED(nParam1);
    int type = int(enumType);
    if (type == 11)
        type = 19;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const QDateTime arrival = platform::clock()->now();

    if (type == 8) {
        AlarmLogRecord *record = registry->newLogRecord();
        record->clear();
        record->type = 8;
        record->active = (nStatus & 0xff) != 0;
        record->subKind = quint8(nStatus & 0xff);
        record->read = false;
        record->sourceId = szDeviceID;
        record->deviceId = szDeviceID;
        record->text = QString::asprintf("%s%02d", szDeviceID.toLocal8Bit().constData(), channel + 1);
        record->channelId = record->text;
        record->number = channel;
        record->time = arrival;
        emit alarmLog(record->id);
        return;
    }

    CClient *client = CClient::instance();
    const int coverPrevious = client->appliedAlarmGlobal()->other()->GetCoverPrevious();
    AlarmNoticeItem *notice = type > 0 && type < 256 ? client->appliedAlarmGlobal()->notices()->Find(uint8_t(type)) : nullptr;
    // An end passes the notice and arming gates: the map hears the end of a start it was told
    // of even when the alarm settings applied since then would drop that start now.
    const bool start = nStatus == 1;
    if (start && (!notice || notice->GetView() == 0))
        return;
    const QByteArray deviceKey = szDeviceID.toLocal8Bit();
    DeviceAlarmEnable *enable = client->appliedAlarmEnable()->FindDevice(deviceKey.constData());
    if (start && !enable)
        return;
    ChannelAlarmEnable *entry = enable ? enable->GetChannel(uint8_t(channel)) : nullptr;
    CDevice *device = CDeviceManager::getDevice(szDeviceID);
    if (!device)
        return;

    const int kind = type == 2 ? KindAlarmInput : KindChannel;
    CChannel *node = nullptr;
    QString sourceId;
    if (device->isSingleChannel()) {
        node = device->getChannel(channel, kind);
        if (!node)
            return;
        sourceId = kind == KindChannel ? szDeviceID : node->id();
    } else {
        node = device->getChannel(channel, kind);
        if (!node)
            node = device->getChannel(channel, KindDigitalChannel);
        if (!node)
            return;
        sourceId = node->id();
    }

    int stay = kDefaultStay;
    AlarmLinkItem *link = client->getAlarmDeviceLink(sourceId, type);
    AlarmLinkPolicy policy;
    if (link && link->GetPolicy(sourceId.toLocal8Bit().constData(), &policy) == 0)
        stay = policy.stay;

    if (!start) {
        // The map hears the end of an alarm it was told of, not of one the arming dropped.
        if (m_mapAlarmsOn.remove(qMakePair(sourceId, type)))
            emit emapAlarm(sourceId, type, nStatus);
        return;
    }

    // A record holds 256 channels and inputs: one beyond them is not armed (its low byte names
    // another channel's entry).
    if (channel < 0 || channel > 255)
        return;
    uint8_t flag = 0;
    uint8_t period = 0;
    const char *key = nullptr;
    if (type == 2) {
        flag = enable->GetOutside(uint8_t(channel));
        period = enable->GetExTime(uint8_t(channel));
        key = LANGKEY("Alarm.outer alarm");
    } else if (!channelEnable(entry, type, &flag, &period, &key)) {
        return;
    }
    const int armed = ArmedPeriod(flag, period);
    if (armed < 0)
        return;
    const QString alarmText = CInitLanguage::text(key);
    const AlarmPeriodItem *range = client->appliedAlarmGlobal()->period(armed);
    const QTime now = arrival.time();
    if (!range || !inPeriod(now.hour(), now.minute(), range->beginHour, range->beginMinute, range->endHour,
                            range->endMinute))
        return;

    // The map and the output follow the alarms handled here, not those the arming drops.
    m_mapAlarmsOn.insert(qMakePair(sourceId, type));
    emit emapAlarm(sourceId, type, nStatus);
    if (m_nTimerId == -1)
        startSerialCycle(stay);
    else if (m_bComEnable)
        restartSerialStay(stay);

    AlarmLogRecord *record = registry->newLogRecord();
    record->clear();
    record->type = type;
    record->active = true;
    record->subKind = 1;
    record->read = false;
    record->sourceId = szDeviceID;
    record->deviceId = szDeviceID;
    record->text = sourceId;
    record->channelId = node->id();
    record->number = channel;
    record->time = arrival;
    emit alarmLog(record->id);
    qCDebug(lcAlarm) << "alarm" << alarmText << sourceId;
    client->composeAlarmEmail(alarmText, device, node->id(), type);

    QString soundFile;
    if (AlarmLinkItem *item = client->getAlarmDeviceLink(sourceId, type)) {
        // The server's texts are GB18030. A file that is not there plays nothing: the type's
        // own sound plays instead.
        if (!item->GetNotice())
            soundFile = TextBytes::gb18030()->toUnicode(item->GetSoundFile());
        if (!soundFile.isEmpty() && !QFileInfo(soundFile).isFile())
            soundFile.clear();
        emit alarmLinkVideo(sourceId, type, coverPrevious != 0);
    }
    if (notice->GetSound() == 0)
        return;
    if (soundFile.isEmpty())
        soundFile = client->appliedAlarmSounds().value(type);
    if (!soundFile.isEmpty())
        AlarmSoundPlayer::instance()->play(soundFile);
}

// ---------------------------------------------------------------- serial output

QByteArray CAlarmManager::hexToBytes(const QString &text, bool *whole)
{
    // Commas and blanks separate groups ("AA BB" is AA and BB, "0x1,0x2" is 01 and 02, "A B" is
    // 0A and 0B); a separator never becomes part of a byte.
    QByteArray bytes;
    bool skipped = false;
    const QStringList groups = text.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
    for (QString group : groups) {
        group.remove(QStringLiteral("0x"), Qt::CaseInsensitive);
        if (group.isEmpty())
            skipped = true;
        for (int i = 0; i < group.size(); i += 2) {
            const QString piece = group.mid(i, 2);
            bool ok = false;
            const uint value = piece.toUInt(&ok, 16);
            // toUInt takes a sign or blank as part of a number: a piece is hexadecimal digits only.
            if (!ok || piece.contains(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")))) {
                qCDebug(lcAlarm) << "invalid code piece" << piece;
                skipped = true;
                continue;
            }
            bytes.append(char(value & 0xff));
        }
    }
    if (whole)
        *whole = !skipped && !bytes.isEmpty();
    return bytes;
}

bool CAlarmManager::openSerialPort()
{
    const SerialAlarmSettings settings = SerialAlarmSettings::read();
    m_nSendTimes = settings.sendTimes;
    m_nStartTimes = settings.sendTimes;
    m_nEndTimes = settings.sendTimes;
    m_nSendInterval = settings.sendInterval;
    m_bComEnable = settings.comEnable ? 1 : 0;
    m_nTick = 0;
    m_nTimerId = -1;
    // The codes as stored: their commas separate bytes (hexToBytes).
    m_strStartCode = settings.startCode;
    m_strEndCode = settings.endCode;
    if (!m_bComEnable)
        return false;

    if (!m_pSerialPort)
        m_pSerialPort = new QSerialPort(this);
    m_pSerialPort->close();
    bool found = false;
    for (const QString &name : AlarmPortEnumerator::instance()->availablePorts()) {
        QSerialPort probe(name);
        const bool opened = probe.open(QIODevice::ReadWrite);
        if (opened)
            probe.close();
        if (opened && name == settings.com) {
            m_pSerialPort->setPortName(name);
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    if (!m_pSerialPort->open(QIODevice::ReadWrite)) {
        qCDebug(lcAlarm) << "serial port does not open" << settings.com << m_pSerialPort->errorString();
        return false;
    }
    return true;
}

void CAlarmManager::startSerialCycle(int stay)
{
    if (!openSerialPort()) {
        // An output the operator switched on and that cannot run is told, once until it opens.
        if (m_bComEnable && !m_bSerialFaultTold) {
            m_bSerialFaultTold = true;
            FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tip.Alarm output: the serial port %1 does not open"))
                                             .arg(SerialAlarmSettings::read().com));
        }
        return;
    }
    m_bSerialFaultTold = false;
    m_nStayLeft = stay;
    m_nTimerId = startTimer(1000, Qt::CoarseTimer);
}

void CAlarmManager::restartSerialStay(int stay)
{
    // Once the stay is over the end codes go out: the device on the port (a siren, a lamp) is
    // off, or about to be. This alarm starts the output again as a new cycle does, with the
    // codes and counts the cycle read; in the start phase, and after the stay before its first
    // end code (the device is still on, and owes all of them), the stay only begins again.
    if (m_nStayLeft == 0 && m_nEndTimes < m_nSendTimes) {
        m_nStartTimes = m_nSendTimes;
        m_nEndTimes = m_nSendTimes;
        m_nTick = 0;
    }
    m_nStayLeft = stay;
}

void CAlarmManager::writeCode(const QString &code)
{
    const QByteArray bytes = hexToBytes(code);
    if (bytes.isEmpty())
        return;
    QString why;
    if (writeBytes(bytes, &why)) {
        m_bWriteFaultTold = false;
        return;
    }
    // A code the port did not take is told, once until a write succeeds again.
    qCDebug(lcAlarm) << "serial code not written" << code << why;
    if (!m_bWriteFaultTold) {
        m_bWriteFaultTold = true;
        FancyMessageBox::showMessage(CInitLanguage::text(LANGKEY("Tip.Alarm output: the serial port %1 did not take the code"))
                                         .arg(SerialAlarmSettings::read().com));
    }
}

bool CAlarmManager::writeBytes(const QByteArray &bytes, QString *why)
{
    if (!m_pSerialPort || !m_pSerialPort->isOpen()) {
        *why = QStringLiteral("not open");
        return false;
    }
    m_pSerialPort->clearError();
    const qint64 queued = m_pSerialPort->write(bytes);
    const bool flushed = m_pSerialPort->flush();
    const bool written = queued == bytes.size() && flushed && m_pSerialPort->error() == QSerialPort::NoError;
    *why = m_pSerialPort->errorString();
    m_pSerialPort->clearError();
    return written;
}

void CAlarmManager::endSerialOutput()
{
    // Nothing went out in this cycle (or the end codes did, or none is owed): the device on the
    // port is as the output found it.
    if (m_nTimerId == -1 || m_nStartTimes >= m_nSendTimes || m_nEndTimes <= 0)
        return;
    killTimer(m_nTimerId);
    m_nTimerId = -1;
    const QByteArray bytes = hexToBytes(m_strEndCode);
    for (; m_nEndTimes > 0 && !bytes.isEmpty(); --m_nEndTimes) {
        QString why;
        if (!writeBytes(bytes, &why)) {
            qCWarning(lcAlarm) << "serial end code not written at the output's end" << m_strEndCode << why;
            return;
        }
    }
    m_nStayLeft = 0;
}

void CAlarmManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_nTimerId && m_nTimerId != -1)
        serialTick();
}

void CAlarmManager::serialTick()
{
    if (m_nTimerId == -1)
        return;
    if (m_nStayLeft != 0) {
        if (m_nStartTimes == 0) {
            m_nTick = 0;
        } else if (m_nTick + 1 < m_nSendInterval) {
            ++m_nTick;
        } else {
            m_nTick = 0;
            writeCode(m_strStartCode);
            --m_nStartTimes;
        }
        --m_nStayLeft;
        return;
    }
    if (m_nEndTimes == 0) {
        killTimer(m_nTimerId);
        m_nTimerId = -1;
    } else if (m_nTick + 1 < m_nSendInterval) {
        ++m_nTick;
    } else {
        m_nTick = 0;
        writeCode(m_strEndCode);
        --m_nEndTimes;
    }
}
