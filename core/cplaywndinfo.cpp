#include "cplaywndinfo.h"

#include "modalseam.h"

#include "cglobalregistry.h"
#include "registrylinks.h"
#include "cinitlanguage.h"
#include "clock.h"

#include <QTimerEvent>
#include <algorithm>

namespace {

int g_defaultPollMs = 0;

bool segmentLess(const PlaySegment &a, const PlaySegment &b)
{
    if (a.first != b.first)
        return a.first < b.first;
    return a.second < b.second;
}

} // namespace

// ---------------------------------------------------------------- PlaySegmentList

PlaySegmentList::PlaySegmentList()
{
    reset();
}

void PlaySegmentList::reset()
{
    _state = 0;
    _mode = 0;
    _speed = 0;
    _handle = 0;
    _recordType = 0;
    _picIndex = 0;
    _count = 0;
    _timePos = QDateTime();
    _seekPos = QDateTime();
    _segments.clear();
    _current = 0;
}

void PlaySegmentList::resetSpeed()
{
    _speed = 0;
    _picIndex = 0;
}

void PlaySegmentList::assign(PlaySegmentList other)
{
    _handle = other._handle;
    _mode = other._mode;
    _speed = other._speed;
    _timePos = other._timePos;
    _seekPos = other._seekPos;
    _recordType = other._recordType;
    _state = other._state;
    _source = other._source;
    _segments = other._segments;
    _current = other._current;
}

void PlaySegmentList::insertSorted(const PlaySegment &segment)
{
    // Before the first greater segment: equal ones keep their order of arrival.
    auto it = std::upper_bound(_segments.begin(), _segments.end(), segment, segmentLess);
    _segments.insert(it, segment);
}

PlaySegment PlaySegmentList::next()
{
    ++_current;
    if (_current < 0 || _current >= _segments.size())
        return PlaySegment(); // callers check isLast() first; never index out of range
    return _segments.at(_current);
}

void PlaySegmentList::setCurrent(const PlaySegment &segment)
{
    _current = _segments.indexOf(segment);
}

// ---------------------------------------------------------------- CPlayWndReports

CPlayWndReports *CPlayWndReports::instance()
{
    // Lives as long as the process: records and grids come and go around it.
    static CPlayWndReports *reports = new CPlayWndReports;
    return reports;
}

// ---------------------------------------------------------------- CPlayWndInfo

void CPlayWndInfo::setDefaultPollInterval(int ms)
{
    g_defaultPollMs = qMax(0, ms);
}

CPlayWndInfo::CPlayWndInfo(int wndNo)
    : QObject(nullptr)
    , m_nWndNo(wndNo)
    , m_pollIntervalMs(g_defaultPollMs)
{
    clear();
    m_bColorSet = false;
    m_bStayOver = true;

    connect(this, &CPlayWndInfo::toReconnect, this, &CPlayWndInfo::onStartReconnect);
    connect(this, &CPlayWndInfo::toDisconnect, this, &CPlayWndInfo::onDisconnect);
    registrylinks::connectRecord(this);
    connect(this, &CPlayWndInfo::wndMessage, CPlayWndReports::instance(), &CPlayWndReports::windowText);
}

CPlayWndInfo::~CPlayWndInfo()
{
    // A record that goes (or a copy of one) changes no window's surface.
    m_bLocalRange = false;
    clear();
}

void CPlayWndInfo::clear()
{
    stopReconnectTimer();
    if (m_nOfflineTimer != 0) {
        stopOfflineTimer();
        releaseOfflineEntry();
    }
    m_nState = 0;
    m_nPlayKind = 0;
    m_nOpenType = 0;
    m_nStream = 1;
    m_nFluency = -1;
    m_nFluencyDue = -1;
    m_bReconnect = false;
    m_strNote.clear();
    m_strChannelId.clear();
    m_pChannelLive = nullptr;
    m_nPlayHandle = 0;
    m_nLiveBind = 0;
    m_nShowMode = 0;
    setLocalRange(false);
    m_bRecording = false;
    m_bRecordingDue = false;
    m_bRecordingDueUnbegun = false;
    m_recordStartTick = 0;
    m_bSound = false;
    m_bSoundDue = false;
    m_nVolume = 100;
    m_bOsd = false;
    m_bOsdKnown = true;
    m_shownColour = PictureColour();
    pbs.reset();
    m_nOpenTime = 0;
    m_nStayTime = 0;
}

WndPurpose CPlayWndInfo::purpose() const
{
    if (m_nPlayKind == 2 || m_strChannelId.isEmpty())
        return m_kept;
    WndPurpose p;
    p.valid = true;
    p.channelId = m_strChannelId;
    p.stream = m_nStream;
    p.openType = m_nOpenType;
    p.openTime = m_nOpenTime;
    p.stayTime = m_nStayTime;
    p.recording = m_bRecording || m_bRecordingDue;
    p.recordingFile = m_bRecording || (m_bRecordingDue && !m_bRecordingDueUnbegun);
    p.sound = m_bSound;
    p.volume = m_nVolume;
    p.fluency = m_nFluency != -1 ? m_nFluency : m_nFluencyDue;
    p.colour = m_shownColour;
    p.localRange = m_bLocalRange;
    p.osd = m_bOsd;
    p.osdKnown = m_bOsdKnown;
    return p;
}

void CPlayWndInfo::resetPlayback()
{
    m_nFluency = 1;
    m_bReconnect = false;
    m_bOsd = false;
    m_bOsdKnown = true;
    forgetZoom();
    pbs.resetSpeed();
}

void CPlayWndInfo::setLocalRange(bool on)
{
    if (m_bLocalRange == on)
        return;
    m_bLocalRange = on;
    emit CPlayWndReports::instance()->localRangeChanged(m_hWnd, on);
}

void CPlayWndInfo::forgetZoom()
{
    setLocalRange(false);
    m_rcLocalRange = QRect();
}

void CPlayWndInfo::copyFrom(const CPlayWndInfo &other)
{
    if (&other == this)
        return;
    m_hWnd = other.m_hWnd;
    m_nWndNo = other.m_nWndNo;
    m_nState = other.m_nState;
    m_nPlayKind = other.m_nPlayKind;
    m_nOpenType = other.m_nOpenType;
    m_nStream = other.m_nStream;
    m_bReconnect = other.m_bReconnect;
    m_strNote = other.m_strNote;
    m_strChannelId = other.m_strChannelId;
    m_pChannelLive = other.m_pChannelLive;
    m_nPlayHandle = other.m_nPlayHandle;
    m_nLiveBind = other.m_nLiveBind;
    m_bRecording = other.m_bRecording;
    pbs.assign(other.pbs);
    m_nOpenTime = other.m_nOpenTime;
    m_nStayTime = other.m_nStayTime;
    setLocalRange(other.m_bLocalRange);
    m_bColorSet = other.m_bColorSet;
    m_nBrightness = other.m_nBrightness;
    m_nContrast = other.m_nContrast;
    m_nSaturation = other.m_nSaturation;
    m_nHue = other.m_nHue;
    m_bStayOver = other.m_bStayOver;
}

void CPlayWndInfo::setColor(int brightness, int contrast, int saturation, int hue)
{
    m_nBrightness = brightness;
    m_nContrast = contrast;
    m_nSaturation = saturation;
    m_nHue = hue;
    m_bColorSet = !(brightness == 64 && contrast == 64 && saturation == 64 && hue == 64);
}

void CPlayWndInfo::requestReconnect()
{
    emit toReconnect();
}

void CPlayWndInfo::requestDisconnect(OfflineReconnectEntry *entry)
{
    // An earlier entry would stay in the registry's list for good.
    if (m_pOfflineEntry && m_pOfflineEntry != entry)
        releaseOfflineEntry();
    m_pOfflineEntry = entry;
    emit toDisconnect();
}

bool CPlayWndInfo::endOfflineWatch()
{
    if (m_nOfflineTimer == 0 && !m_pOfflineEntry)
        return false;
    stopOfflineTimer();
    releaseOfflineEntry();
    if (m_nState == 6)
        m_nState = 0;
    return true;
}

QString CPlayWndInfo::waitedChannel() const
{
    return m_pOfflineEntry ? m_pOfflineEntry->channelId : QString();
}

void CPlayWndInfo::setWaitingData()
{
    m_nState = 1;
    showText(QStringLiteral(LANGKEY("Waiting data")));
    emit offlineReconnection(m_strChannelId);
}

int CPlayWndInfo::pollInterval(int stepMs) const
{
    return m_pollIntervalMs > 0 ? m_pollIntervalMs : stepMs;
}

void CPlayWndInfo::onStartReconnect()
{
    // Every owner's window comes back: an alarm video, a tour's or a map's window left black by a
    // refused stream would otherwise stay so while its device is online.
    if (m_nReconnectTimer != 0 || m_strChannelId.isEmpty() || m_nOpenType == 0)
        return;
    m_nReconnectCount = 7;
    m_nState = 5;
    m_reconnectNextMs = platform::clock()->tickMs() + m_reconnectIntervalMs;
    m_nReconnectTimer = startTimer(pollInterval(m_reconnectIntervalMs), Qt::PreciseTimer);
}

void CPlayWndInfo::onDisconnect()
{
    if (m_nOfflineTimer != 0)
        return;
    m_nOfflineCount = 1;
    m_nState = 6;
    m_offlineNextMs = platform::clock()->tickMs() + m_offlineIntervalMs;
    m_nOfflineTimer = startTimer(pollInterval(m_offlineIntervalMs), Qt::PreciseTimer);
}

void CPlayWndInfo::timerEvent(QTimerEvent *event)
{
    // A reopen at the countdown's end may be refused with a box: it is told after this step, so
    // no other window's countdown runs inside it, nor a close that frees this record.
    const ModalSeam::Hold boxes;
    const int id = event->timerId();
    if (id == m_nReconnectTimer) {
        // One step per elapsed interval of the clock, however often the timer fires.
        while (m_nReconnectTimer != 0 && platform::clock()->tickMs() >= m_reconnectNextMs) {
            m_reconnectNextMs += m_reconnectIntervalMs;
            reconnectStep();
        }
    } else if (id == m_nOfflineTimer) {
        while (m_nOfflineTimer != 0 && platform::clock()->tickMs() >= m_offlineNextMs) {
            m_offlineNextMs += m_offlineIntervalMs;
            offlineStep();
        }
    }
}

void CPlayWndInfo::reconnectStep()
{
    const int n = --m_nReconnectCount;
    if (n > 1) {
        showText(QStringLiteral(LANGKEY("reconnect after %1 second")), QString::number(n - 1));
    } else if (n == 1) {
        showText(QStringLiteral(LANGKEY("reconnectting")));
    } else {
        stopReconnectTimer();
        registrylinks::reopen(m_hWnd, m_strChannelId, m_nStream, m_nOpenType,
                           QStringLiteral("ReConnect"));
    }
}

void CPlayWndInfo::offlineStep()
{
    if (m_nReconnectTimer != 0) {
        // The countdown reopens the window itself; the pending entry must not stay behind.
        stopOfflineTimer();
        releaseOfflineEntry();
        return;
    }
    if (m_nState == 1) {
        // The window plays again and shows its own state: no text is put over the picture.
        stopOfflineTimer();
        releaseOfflineEntry();
        return;
    }
    // Its device is there and the window still waits (an open refused at the device's return or
    // at a reopen): tried again at every step until it opens or its owner closes it. It does not
    // say its device is offline: the reason of the refusal stays on it.
    if (m_pOfflineEntry && registrylinks::channelOnline(m_pOfflineEntry->channelId)) {
        // A copy: the open lets go of the entry.
        const OfflineReconnectEntry entry = *m_pOfflineEntry;
        registrylinks::reopen(m_hWnd, entry.channelId, entry.stream, entry.subType, QStringLiteral("Offline"));
        return;
    }
    if (--m_nOfflineCount == 0) {
        m_nOfflineCount = 10000;
        showText(QStringLiteral(LANGKEY("Device offline, waiting start up")));
    }
}

void CPlayWndInfo::stopReconnectTimer()
{
    if (m_nReconnectTimer != 0) {
        killTimer(m_nReconnectTimer);
        m_nReconnectTimer = 0;
    }
}

void CPlayWndInfo::stopOfflineTimer()
{
    if (m_nOfflineTimer != 0) {
        killTimer(m_nOfflineTimer);
        m_nOfflineTimer = 0;
    }
}

void CPlayWndInfo::releaseOfflineEntry()
{
    OfflineReconnectEntry *entry = m_pOfflineEntry;
    m_pOfflineEntry = nullptr;
    if (entry)
        CGlobalRegistry::instance()->releaseWidget(entry);
}

void CPlayWndInfo::showText(const QString &key, const QString &arg)
{
    QString text = registrylinks::translate(key);
    if (!arg.isNull())
        text = text.arg(arg);
    emit wndMessage(m_hWnd, text);
}
