#include "cclient.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QSignalMapper>
#include <QTextCodec>
#include <QTimerEvent>

#include "cdevicemanager.h"
#include "cerrormessager.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cclientprivate.h"
#include "cinisettings.h"
#include "cplaywndinfo.h"
#include "savedfile.h"
#include "textbytes.h"
#include "playbacktask.h"
#include "recordsearchresult.h"
#include "corelog.h"

Q_LOGGING_CATEGORY(lcCore, "client.core")

namespace {
CClient *s_client = nullptr;
bool bRuning = false;

} // namespace

CClient *CClient::instance()
{
    if (!s_client)
        s_client = new CClient();
    return s_client;
}

void CClient::release()
{
    if (!s_client)
        return;
    delete s_client;
    s_client = nullptr;
}

bool CClient::isRunning()
{
    return bRuning;
}

CClient::CClient()
    : QObject(nullptr)
{
    m_private = new CClientPrivate(this);
    // The play records' texts reach every screen's windows: the live boxes, the alarm window,
    // the map pop-ups and the decoder previews.
    connect(CPlayWndReports::instance(), &CPlayWndReports::windowText, this, &CClient::videoException);

    m_downloadCount = 0;
    m_downloadDone = 0;
    m_downloadFailed = 0;
    m_currentDownloadKey = -1;
    m_gpsBusy = false;
    m_downloading = false;
    m_timeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");

    // The device manager, the four tree models and their signals.
    initOrganisation();

    m_recordModel.setHorizontalHeaderLabels(
        {CInitLanguage::text(LANGKEY("Playback.NO.")), CInitLanguage::text(LANGKEY("time")), CInitLanguage::text(LANGKEY("length(MB)"))});
    if (QStandardItem *first = m_recordModel.horizontalHeaderItem(0)) {
        first->setCheckable(true);
        first->setCheckState(Qt::Unchecked);
    }
    m_downloadModel.setHorizontalHeaderLabels(
        {CInitLanguage::text(LANGKEY("Playback.NO.")), CInitLanguage::text(LANGKEY("Playback.FileName")), CInitLanguage::text(LANGKEY("Playback.Progress"))});

    connect(m_private, SIGNAL(videoFailed(int)), this, SLOT(onVideoFailed(int)));
    connect(m_private, SIGNAL(playBackFiled(int,int)), this, SLOT(onPlayBackFiled(int,int)));
    connect(m_private, SIGNAL(process(int,int)), this, SLOT(onSetProces(int,int)));
    connect(this, SIGNAL(parseGPS(QString,QByteArray,long,int)), this,
            SLOT(onParseGPS(QString,QByteArray,long,int)));
    connect(m_private, SIGNAL(updatePrePoint(QString)), this, SLOT(onPresetListChanged(QString)));
    connect(m_private, SIGNAL(captureFinished(QString)), this, SLOT(onOpenPicture(QString)));
    connect(&m_downloadModel, SIGNAL(rowsInserted(QModelIndex,int,int)), this,
            SLOT(onDownLoadChanged()));
    connect(&m_downloadModel, SIGNAL(rowsRemoved(QModelIndex,int,int)), this,
            SLOT(onDownLoadChanged()));

    loadLocalSettings();

    m_tourPlanMapper = new QSignalMapper(this);
    m_tourPlanActions = new QActionGroup(this);
    // The scheduled tour and the task it runs (or one started before it) are ticked side by side.
    m_tourPlanActions->setExclusive(false);
    connect(m_tourPlanMapper, SIGNAL(mapped(int)), this, SLOT(onManagerTourPlan(int)));

    m_recordCheckTimer.setInterval(15000);
    m_playbackRecordCheckTimer.setInterval(15000);
    connect(&m_recordCheckTimer, SIGNAL(timeout()), this, SLOT(onCheckRecode()));
    connect(&m_playbackRecordCheckTimer, SIGNAL(timeout()), this, SLOT(onCheckPlaybackRecord()));
    m_conversionTimer.setInterval(qMax(1, m_convertPollMs));
    connect(&m_conversionTimer, &QTimer::timeout, this, [this] { followConversions(); });
}

CClient::~CClient()
{
    shutdown();
}

void CClient::init()
{
    P_Client_SetMessageCallBack(&CClientPrivate::messageCallBack, m_private);
    P_Client_SetGpsCallBack(&CClientPrivate::gpsCallBack, m_private);
    P_Client_SetAlarmCallBack(&CClientPrivate::alarmCallBack, m_private);
    P_Client_SetLogCallBack(&CClientPrivate::logCallBack, m_private);
    P_Client_SetOption(1);
    m_timerId = startTimer(500, Qt::CoarseTimer);
    bRuning = true;

    // The default sound of each type without one is used and written back; nobody asked for
    // this write, so a failure is a notice.
    m_alarmSounds = LocalSettings::initAlarmSounds(appPath());
    m_appliedAlarmSounds = m_alarmSounds;
    P_Client_SetOption(1);
}

int CClient::login(const QString &address, const QString &port, const QString &user,
                   const QString &password)
{
    bool ok = false;
    uint nPort = port.toUInt(&ok, 10);
    if (!ok)
        nPort = 0;
    // The user name and password are texts for the server, which reads GB18030.
    return P_Client_Login(address.toUtf8().constData(), nPort, TextBytes::gb18030()->fromUnicode(user).constData(),
                          TextBytes::gb18030()->fromUnicode(password).constData(), 5000);
}

bool CClient::checkChannelRight(const QString &channelId, int rightType)
{
    return channelRight(channelId, rightType) == ChannelRight::Held;
}

ChannelRight CClient::channelRight(const QString &channelId, int rightType, int *code)
{
    if (code)
        *code = 0;
    CChannel *channel = CDeviceManager::getChannel(channelId);
    if (!channel)
        return ChannelRight::UnknownChannel;
    const int result = P_Client_CheckDeviceRight(channel->deviceId().toUtf8().constData(), channel->number(),
                                                 rightType);
    if (code)
        *code = result;
    if (result > 0)
        return ChannelRight::Held;
    return result == 0 ? ChannelRight::NotHeld : ChannelRight::NoAnswer;
}

bool CClient::requireChannelRight(const QString &channelId, int rightType)
{
    int code = 0;
    const ChannelRight answer = channelRight(channelId, rightType, &code);
    CErrorMessager *messager = CErrorMessager::instance();
    switch (answer) {
    case ChannelRight::Held:
        return true;
    case ChannelRight::NotHeld: {
        const char *key = rightType == P_CLIENT_RIGHT_LIVE       ? LANGKEY("Tip.No realplay right")
                          : rightType == P_CLIENT_RIGHT_PLAYBACK ? LANGKEY("Tip.No playback right")
                                                                 : LANGKEY("Tip.No PtzControl right");
        messager->showMessageBox(QStringLiteral("System.Prompt"), QString::fromLatin1(key), 0);
        break;
    }
    case ChannelRight::UnknownChannel:
        messager->showMessageBox(QStringLiteral("System.Prompt"),
                                 QStringLiteral("%1: %2").arg(CInitLanguage::text(LANGKEY("Tip.Channel not in the organisation")),
                                                             channelId),
                                 1);
        break;
    case ChannelRight::NoAnswer:
        // No link to the server, say: the right is not known to be missing, and nothing was done.
        messager->showMessageBox(QStringLiteral("System.Prompt"),
                                 QStringLiteral("%1\n%2 (%3)")
                                     .arg(CInitLanguage::text(LANGKEY("Tip.Right not checked")),
                                          CDeviceManager::getChannelFullName(channelId), QString::number(code)),
                                 1);
        break;
    }
    return false;
}

void CClient::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timerId || !bRuning)
        return;
    PlayMapLock lock(&m_playMutex);
    processDownloadQueue();
    updatePlaybackTime();
}

void CClient::shutdown()
{
    bRuning = false;
    qCDebug(lcCore) << "-----------bRuning = false------------";
    if (m_timerId != 0) {
        killTimer(m_timerId);
        m_timerId = 0;
    }
    if (m_recordCheckTimer.isActive())
        m_recordCheckTimer.stop();
    if (m_playbackRecordCheckTimer.isActive())
        m_playbackRecordCheckTimer.stop();
    // A recording still running would be left as the raw stream, never converted nor logged.
    endRunningRecordings();
    // Downloads the end cuts hold only part of the ranges their names give.
    const QStringList cut = stopRunningDownloads();
    const QStringList cutConversions = finishConversions();
    P_Client_Cleanup();
    for (const QString &file : cut)
        dropPartialDownload(file, false);
    // A conversion the clean-up cut leaves part of an MP4: it goes, the .h264 stays, and the
    // file is named.
    for (const QString &file : cutConversions) {
        QFile::remove(file);
        WriteFailures::report(file);
    }
    releasePictureFiles();
    clearRecordList();
    {
        QMutexLocker lock(&m_downloadMutex);
        qDeleteAll(m_downloads);
        m_downloads.clear();
    }
    delete m_private;
    m_private = nullptr;
    CErrorMessager::release();
    CGlobalRegistry::release();
    // The registry is gone: the deleted channels must not ask for it again (that would make a
    // new one that nobody releases).
    CDeviceManager::setHost(nullptr);
    releaseOrganisation();
}

QString CClient::appPath()
{
    const QString dir = CInitLanguage::instance()->appPath();
    if (!dir.isEmpty())
        return dir;
    return QCoreApplication::applicationDirPath();
}
