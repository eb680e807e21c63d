// Download queue of the facade: tasks queued by the playback screens, started one at a time by
// the 500 ms timer, followed through the SDK's progress callback, shown in the download table,
// and converted to MP4 when they finish if they were queued with MP4 as the storage format.
#include "cclient.h"
#include "sdktime.h"
#include "corelog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cstring>

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QRegularExpression>
#include <map>
#include <memory>

#include "cclientprivate.h"
#include "filelock.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cplaywndinfo.h"
#include "fancymessagebox.h"
#include "passwordcipher.h"
#include "playbacktask.h"
#include "savedfile.h"

namespace {

constexpr int kRoleId = Qt::UserRole;

// The picture file names the play windows hold (window-N.jpg), each with the lock that keeps
// another program running beside this one off it. The lock file ("window-N.lock") lies beside
// the pictures, so two programs that write one folder meet at one lock whatever their folder of
// lock files; it stays there (a lock file removed under a waiting program is two holders).
struct PictureName
{
    QString file;
    std::unique_ptr<platform::FileLock> lock;
};

QMutex &pictureMutex()
{
    static QMutex mutex;
    return mutex;
}

std::map<void *, PictureName> &pictureNames()
{
    static std::map<void *, PictureName> names;
    return names;
}

QString pictureFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base + QStringLiteral("/playback-pictures");
}

QString plainTime(const int32_t v[6])
{
    return QStringLiteral("%1%2%3%4%5%6").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]).arg(v[4]).arg(v[5]);
}

QString paddedTime(const int32_t v[6])
{
    return QStringLiteral("%1%2%3%4%5%6")
        .arg(v[0], 4, 10, QLatin1Char('0'))
        .arg(v[1], 2, 10, QLatin1Char('0'))
        .arg(v[2], 2, 10, QLatin1Char('0'))
        .arg(v[3], 2, 10, QLatin1Char('0'))
        .arg(v[4], 2, 10, QLatin1Char('0'))
        .arg(v[5], 2, 10, QLatin1Char('0'));
}

// Names safe for one file name: no separators, nothing that climbs out of the folder, and
// together no longer than the room the rest of the name leaves.
QStringList safeNames(const QStringList &texts, int room)
{
    QStringList names;
    for (const QByteArray &bytes : escapeFileNameParts(texts, room))
        names << QString::fromLocal8Bit(bytes);
    return names;
}

// The part of a result text that names a picture: after the first '@', before the first ']'.
QString pictureNamePart(const QString &extra)
{
    if (extra.isEmpty())
        return QString();
    QString part = extra;
    const int at = part.indexOf(QLatin1Char('@'));
    if (at >= 0)
        part = part.mid(at + 1);
    const int close = part.indexOf(QLatin1Char(']'));
    if (close >= 0)
        part = part.left(close);
    return part;
}

} // namespace

QString CClient::downloadDisplayName(const PlaybackTask &task) const
{
    QString extension;
    if (task.picture)
        extension = QStringLiteral("jpg");
    else if (task.mp4)
        extension = QStringLiteral("mp4");
    else
        extension = QStringLiteral("h264");
    return QStringLiteral("%1_%2_%3_%4.%5")
        .arg(getChannelDeviceName(task.channelId), getChannelName(task.channelId), plainTime(task.begin),
             plainTime(task.end), extension);
}

QString CClient::downloadFileName(const PlaybackTask &task, const QString &folder, const QString &extension) const
{
    // The names take what the file name leaves them: four separators, two times of 14 digits,
    // the extension and a number "_NNN" a name already taken gets.
    const int room = kFileNameBytes - 4 - 28 - 1 - extension.toLocal8Bit().size() - 4;
    QStringList texts{getChannelDeviceName(task.channelId), getChannelName(task.channelId)};
    if (task.picture)
        texts << pictureNamePart(task.extraText);
    const QStringList names = safeNames(texts, room);
    if (task.picture) {
        return QStringLiteral("%1/%2_%3_%4_%5_%6.%7")
            .arg(folder, names.at(0), names.at(1), paddedTime(task.begin), paddedTime(task.end), names.at(2), extension);
    }
    return QStringLiteral("%1/%2_%3_%4_%5.%6")
        .arg(folder, names.at(0), names.at(1), paddedTime(task.begin), paddedTime(task.end), extension);
}

QString CClient::pictureFile(void *hWnd)
{
    // A folder of the user's own (not the shared temporary folder), one file per window.
    const QString dir = pictureFolder();
    if (QDir().mkpath(dir))
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QMutexLocker lock(&pictureMutex());
    std::map<void *, PictureName> &names = pictureNames();
    auto it = names.find(hWnd);
    if (it != names.end())
        return dir + QLatin1Char('/') + it->second.file;
    QSet<QString> held;
    for (const auto &n : names)
        held.insert(n.second.file);
    PictureName &name = names[hWnd];
    for (int number = 0; number < 1000; ++number) {
        const QString file = QStringLiteral("window-%1.jpg").arg(number);
        if (held.contains(file))
            continue;
        std::unique_ptr<platform::FileLock> fileLock(
            new platform::FileLock(dir, QStringLiteral("window-%1.lock").arg(number)));
        if (fileLock->tryLock(platform::FileLock::Write)) {
            name.file = file;
            name.lock = std::move(fileLock);
            return dir + QLatin1Char('/') + file;
        }
        if (!fileLock->heldElsewhere())
            break;
    }
    // No lock can be had in the folder: a name with this program's id, which no other running
    // program writes.
    const QString prefix = QStringLiteral("window-%1-").arg(QCoreApplication::applicationPid());
    for (int number = 0;; ++number) {
        const QString file = prefix + QString::number(number) + QStringLiteral(".jpg");
        if (!held.contains(file)) {
            name.file = file;
            return dir + QLatin1Char('/') + file;
        }
    }
}

void CClient::releasePictureFile(void *hWnd)
{
    QMutexLocker lock(&pictureMutex());
    std::map<void *, PictureName> &names = pictureNames();
    auto it = names.find(hWnd);
    if (it == names.end())
        return;
    QFile::remove(pictureFolder() + QLatin1Char('/') + it->second.file);
    names.erase(it); // the lock goes with it
}

void CClient::releasePictureFiles()
{
    QMutexLocker lock(&pictureMutex());
    const QString dir = pictureFolder();
    std::map<void *, PictureName> &names = pictureNames();
    for (const auto &n : names)
        QFile::remove(dir + QLatin1Char('/') + n.second.file);
    names.clear();
    // Files named after a window's address, as earlier runs named them, are no window's now.
    static const QRegularExpression addressName(QStringLiteral("^window-[0-9a-f]{5,}\\.jpg$"));
    const QStringList left = QDir(dir).entryList({QStringLiteral("window-*.jpg")}, QDir::Files);
    for (const QString &file : left)
        if (addressName.match(file).hasMatch())
            QFile::remove(dir + QLatin1Char('/') + file);
}

void CClient::addDownloadTask(const QString &channelId, QPair<QDateTime, QDateTime> &range, int source,
                              int recordType, void *hWnd, const QString &extraText)
{
    // A range whose times cannot be read (a recording a device tells in fields no clock has).
    if (channelId.isEmpty() || !range.first.isValid() || !range.second.isValid())
        return;
    QMutexLocker lock(&m_downloadMutex);
    auto *task = new PlaybackTask;
    task->channelId = channelId;
    task->recordType = recordType;
    task->hasWindow = hWnd != nullptr;
    task->window = hWnd;
    task->extraText = extraText;
    if (isPictureType(recordType)) {
        task->picture = true;
        range.first = range.first.addSecs(-2);
        range.second = range.second.addSecs(2);
    }
    task->mp4 = !task->picture && m_localSettings.VideoStorageFormat == QLatin1String("mp4");
    task->source = source;
    splitTime(range.first, task->begin);
    splitTime(range.second, task->end);
    task->id = ++m_downloadCount;
    m_downloads.insert(task->id, task);
    if (task->hasWindow)
        return;
    auto *id = new QStandardItem(QString::number(task->id));
    id->setData(task->id, kRoleId);
    m_downloadModel.appendRow({id, new QStandardItem(downloadDisplayName(*task)), new QStandardItem(QStringLiteral("0"))});
}

int CClient::downloadByTime(const QString &channelId, const QString &fileName, int source, int recordType,
                            const int32_t begin[6], const int32_t end[6], const QString &extraText)
{
    auto *info = new P_Client_DownloadInfo;
    std::memset(info, 0, sizeof *info);
    const QByteArray id = channelId.toLocal8Bit();
    qstrncpy(info->szChannelId, id.constData(), sizeof info->szChannelId);
    info->nSource = source;
    std::memcpy(info->nBegin, begin, sizeof info->nBegin);
    std::memcpy(info->nEnd, end, sizeof info->nEnd);
    info->nRecordType = recordType;
    info->pProgress = &CClientPrivate::progressCallBack;
    info->pUser = m_private;
    const QByteArray file = fileName.toLocal8Bit();
    const QByteArray extra = extraText.toLocal8Bit();
    const int handle = P_Client_DownloadByTime(info, file.constData(), extraText.isEmpty() ? nullptr : extra.constData());
    delete info;
    return handle;
}

// The file a task downloads to: its own name, or with "_2", "_3", ... before the extension
// while another task holds that name or a file of it is on disk (the download would truncate
// it). A failed download holds its name for no one: the range asked for again gets that name,
// and a file of it on disk is the failed download's own part, which the new one replaces. The
// task's row shows the number too.
QString CClient::freeDownloadName(PlaybackTask *task, const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = name.left(dot), extension = name.mid(dot);
    auto taken = [&](const QString &candidate) {
        const QString mp4 = candidate.left(candidate.size() - extension.size()) + QStringLiteral(".mp4");
        bool failedPart = false;
        for (const PlaybackTask *other : qAsConst(m_downloads)) {
            if (other == task || (other->file != candidate && (task->picture || other->file != mp4)))
                continue;
            if (!other->failed)
                return true;
            failedPart = failedPart || other->file == candidate;
        }
        return (!failedPart && QFileInfo::exists(candidate)) || (!task->picture && QFileInfo::exists(mp4));
    };
    QString candidate = name;
    int number = 1;
    while (taken(candidate))
        candidate = QStringLiteral("%1_%2%3").arg(stem, QString::number(++number), extension);
    // The name is this task's now: a failed row that had it no longer makes its file free.
    for (PlaybackTask *other : qAsConst(m_downloads))
        if (other != task && other->failed && other->file == candidate)
            other->file.clear();
    if (number > 1) {
        QString shown = downloadDisplayName(*task);
        const int at = shown.lastIndexOf(QLatin1Char('.'));
        shown.insert(at, QStringLiteral("_%1").arg(number));
        for (int row = 0; row < m_downloadModel.rowCount(); ++row)
            if (m_downloadModel.index(row, 0).data(kRoleId).toInt() == task->id)
                m_downloadModel.setData(m_downloadModel.index(row, 1), shown, Qt::EditRole);
    }
    return candidate;
}

// Starts one waiting task (download mutex held).
void CClient::startDownload(PlaybackTask *task)
{
    int handle = 0;
    QString h264;
    if (task->hasWindow) {
        handle = downloadByTime(task->channelId, pictureFile(task->window), task->source, task->recordType,
                                task->begin, task->end, QString());
    } else {
        const QString folder = task->picture ? m_localSettings.PicPath : m_localSettings.RecordPath;
        QDir().mkpath(folder);
        const QString file = freeDownloadName(task, downloadFileName(*task, folder, task->picture ? QStringLiteral("jpg") : QStringLiteral("h264")));
        task->file = file;
        handle = downloadByTime(task->channelId, file, task->source, task->recordType, task->begin, task->end,
                                task->extraText);
        if (!task->picture)
            h264 = file;
    }
    if (handle < 1) {
        qCDebug(lcCore) << "download did not start" << task->id << handle;
        if (task->hasWindow) {
            void *window = task->window;
            removeDownloadTask(task);
            emit playBackFiled(window, -1000);
            return;
        }
        // Not now (no link to the server, its device away): the task keeps waiting, holding no
        // name, and starts when it can.
        if (handle == P_CLIENT_ERR_NO_CONNECT || handle == P_CLIENT_ERR_NOT_LOGGED_IN
            || handle == P_CLIENT_ERR_DEVICE_OFFLINE || handle == P_CLIENT_ERR_LOGIN_DEVICE) {
            task->file.clear();
            return;
        }
        // A file that cannot be written (or a refused request): the list shows the row failed,
        // and the queue does not try it again.
        task->state = PlaybackTask::Finished;
        task->failed = true;
        for (int row = 0; row < m_downloadModel.rowCount(); ++row) {
            if (m_downloadModel.index(row, 0).data(kRoleId).toInt() == task->id) {
                m_downloadModel.setData(m_downloadModel.index(row, 2), -1, Qt::EditRole);
                break;
            }
        }
        return;
    }
    if (!h264.isEmpty())
        m_conversionNames.insert(task->id, qMakePair(h264, h264.left(h264.size() - 4) + QStringLiteral("mp4")));
    m_downloading = true;
    task->handle = handle;
    task->state = PlaybackTask::Running;
    CGlobalRegistry::instance()->addDownloadMap(handle, task->channelId, task);
    m_currentDownloadKey = task->id;
    if (!task->hasWindow)
        onDownLoadChanged();
}

void CClient::processDownloadQueue()
{
    QMutexLocker lock(&m_downloadMutex);
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const QList<PlaybackTask *> tasks = m_downloads.values(); // ascending ids
    for (PlaybackTask *task : tasks) {
        if (m_downloading)
            break;
        if (task->channelId.isEmpty() || task->state != PlaybackTask::Waiting
            || !registry->handlesOfChannel(task->channelId).isEmpty())
            continue;
        const int id = task->id; // a picture that could not start is deleted by startDownload
        startDownload(task);
        if (!m_downloads.contains(id))
            continue;
    }
}

void CClient::onDownLoadChanged()
{
    QMutexLocker lock(&m_downloadMutex);
    m_curModelIndex = QModelIndex();
    if (m_currentDownloadKey < 0)
        return;
    for (int row = 0; row < m_downloadModel.rowCount(); ++row) {
        if (m_downloadModel.index(row, 0).data(kRoleId).toInt() != m_currentDownloadKey)
            continue;
        m_curModelIndex = m_downloadModel.index(row, 2);
        m_downloadModel.setData(m_curModelIndex, m_currentDownloadKey, kRoleId);
        return;
    }
}

void CClient::onSetProces(int taskId, int pos)
{
    const int id = m_curModelIndex.isValid() ? m_curModelIndex.data(kRoleId).toInt() : 0;
    // A report queued before its download was deleted or stopped is not the current one's.
    if (id < 1 || taskId != id) {
        qCDebug(lcCore, "onSetProces() --> report of %d, m_curModelIndex index = %d, current index = %d", taskId,
                id, m_currentDownloadKey);
        return;
    }
    if (pos < 0) {
        // A failed download, whatever the code (its device gone offline, say): the table shows
        // it failed, the queue moves on.
        m_downloading = false;
        m_downloadModel.setData(m_curModelIndex, -1, Qt::EditRole);
        return;
    }
    // A download kept as MP4 is not done at its last byte: its conversion follows.
    if (pos > 99) {
        QMutexLocker lock(&m_downloadMutex);
        const PlaybackTask *task = m_downloads.value(m_currentDownloadKey, nullptr);
        if (task && task->id == id && task->mp4)
            pos = PlaybackTask::ConvertingProgress;
    }
    m_downloadModel.setData(m_curModelIndex, pos == 0 ? -2 : pos, Qt::EditRole);
}

void CClient::setDownloadProgress(int taskId, int value)
{
    for (int row = 0; row < m_downloadModel.rowCount(); ++row) {
        if (m_downloadModel.index(row, 0).data(kRoleId).toInt() == taskId) {
            m_downloadModel.setData(m_downloadModel.index(row, 2), value, Qt::EditRole);
            return;
        }
    }
}

int CClient::startConversion(const QString &source, const QString &target, int taskId)
{
    // The SDK opens both files by name: the names as the file system takes them, as the file
    // was written with.
    const int job = P_Client_H264ToMp4(QFile::encodeName(source).constData(), QFile::encodeName(target).constData());
    if (job < 1)
        return job;
    m_runningConversions.insert(job, RunningConversion{target, taskId});
    if (!m_conversionTimer.isActive())
        m_conversionTimer.start();
    return job;
}

void CClient::followConversions()
{
    for (int job : m_runningConversions.keys()) {
        const int progress = P_Client_H264ToMp4Progress(job);
        if (progress < 0 || progress > 99)
            endConversion(job, progress > 99);
    }
    if (m_runningConversions.isEmpty())
        m_conversionTimer.stop();
}

void CClient::endConversion(int job, bool converted)
{
    const RunningConversion conversion = m_runningConversions.take(job);
    if (!converted) {
        // What the SDK wrote of it is no MP4 that plays: it goes, the .h264 stays, and the
        // operator is told (on the notice line: nobody waits for it now).
        QFile::remove(conversion.target);
        WriteFailures::report(conversion.target);
    }
    if (conversion.taskId > 0)
        setDownloadProgress(conversion.taskId, converted ? 100 : -1);
}

QStringList CClient::finishConversions()
{
    // The SDK's clean-up would cut them: they end first, for as many polls as the client asks.
    m_conversionTimer.stop();
    for (int i = 0; i < m_convertMaxPolls && !m_runningConversions.isEmpty(); ++i) {
        if (i > 0)
            QThread::msleep(ulong(qMax(0, m_convertPollMs)));
        followConversions();
    }
    m_conversionTimer.stop();
    QStringList cut;
    for (const RunningConversion &conversion : qAsConst(m_runningConversions))
        cut << conversion.target;
    m_runningConversions.clear();
    return cut;
}

// A download reported its end (status 0) or its failure (negative status).
void CClient::finishDownload(int handle, bool failed)
{
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const int kind = registry->taskModeOfHandle(handle);
    if (kind != 3 && kind != 4)
        return;
    QMutexLocker lock(&m_downloadMutex);
    PlaybackTask *task = registry->downloadTask(handle);
    registry->removePlaybackMap(handle);
    m_downloading = false;
    if (!task)
        return;
    task->state = PlaybackTask::Finished;
    task->failed = failed;
    // The names are used here once, whatever becomes of the conversion.
    const bool named = m_conversionNames.contains(task->id);
    const QPair<QString, QString> names = m_conversionNames.take(task->id);
    if (!failed && task->mp4 && named) {
        // The SDK converts only while its switch is on: on for this task, queued as MP4, then
        // as the settings say again. The row shows the conversion until it has ended.
        P_Client_IsConvertToMp4(1);
        const int job = startConversion(names.first, names.second, task->id);
        P_Client_IsConvertToMp4(m_localSettings.VideoStorageFormat == QLatin1String("mp4") ? 1 : 0);
        if (job < 1) { // the .h264 stays; the MP4 the list names is not there
            setDownloadProgress(task->id, -1);
            WriteFailures::report(names.second);
        } else {
            setDownloadProgress(task->id, PlaybackTask::ConvertingProgress);
        }
    }
    if (failed && !task->hasWindow && !task->file.isEmpty()) // the SDK leaves no part of it; say which
        WriteFailures::report(task->file);
    if (task->hasWindow) {
        void *window = task->window;
        removeDownloadTask(task);
        if (failed)
            emit playBackFiled(window, -1000);
        else
            emit playPicture(window);
    }
}

int CClient::dropWindowPictures(void *hWnd)
{
    if (!hWnd)
        return 0;
    QMutexLocker lock(&m_downloadMutex);
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    const QList<PlaybackTask *> tasks = m_downloads.values();
    // The running fetch first: one that will not stop keeps writing the window's picture file,
    // so the window keeps it and its queue, and a later stop reaches it.
    for (PlaybackTask *task : tasks) {
        if (!task->hasWindow || task->window != hWnd || task->state != PlaybackTask::Running)
            continue;
        task->stopped = true;
        const int result = P_Client_StopDownload(task->handle, task->source);
        if (result < 0 && result != P_CLIENT_ERR_UNKNOWN_STREAM) {
            task->stopped = false;
            return result;
        }
        m_downloading = false;
        if (registry->downloadTask(task->handle) == task)
            registry->removePlaybackMap(task->handle);
    }
    for (PlaybackTask *task : tasks)
        if (task->hasWindow && task->window == hWnd)
            removeDownloadTask(task);
    // Nothing writes the window's picture file any more; what it shows is in memory.
    releasePictureFile(hWnd);
    return 0;
}

void CClient::dropPartialDownload(const QString &file, bool tell)
{
    if (file.isEmpty() || !QFileInfo::exists(file) || QFile::remove(file))
        return;
    qCWarning(lcCore) << "part of a stopped download not removed:" << file;
    if (tell)
        FancyMessageBox::showMessage(
            CInitLanguage::text(LANGKEY("Tip.Part of a stopped download not removed: %1")).arg(QDir::toNativeSeparators(file)));
}

QStringList CClient::unfinishedDownloads()
{
    QMutexLocker lock(&m_downloadMutex);
    // The MP4s written for rows that say "Converting": the end cuts them, and the part goes.
    QHash<int, QString> converting;
    for (const RunningConversion &conversion : qAsConst(m_runningConversions))
        if (conversion.taskId > 0)
            converting.insert(conversion.taskId, conversion.target);
    QStringList names;
    for (const PlaybackTask *task : qAsConst(m_downloads)) {
        // A play window's picture has no row of its own: the operator did not queue it.
        if (task->hasWindow || task->stopped || task->failed)
            continue;
        if (task->state == PlaybackTask::Finished) {
            if (converting.contains(task->id))
                names << QFileInfo(converting.value(task->id)).fileName();
            continue;
        }
        names << (task->state == PlaybackTask::Running && !task->file.isEmpty() ? QFileInfo(task->file).fileName()
                                                                                : downloadDisplayName(*task));
    }
    return names;
}

QStringList CClient::stopRunningDownloads()
{
    QList<PlaybackTask *> running;
    {
        QMutexLocker lock(&m_downloadMutex);
        for (PlaybackTask *task : qAsConst(m_downloads)) {
            if (task->state == PlaybackTask::Running && task->handle > 0 && !task->file.isEmpty()) {
                task->stopped = true;
                running << task;
            }
        }
    }
    QStringList cut;
    for (PlaybackTask *task : qAsConst(running)) {
        // One the SDK no longer knows ended meanwhile, whole; one that will not stop is cut
        // all the same when the SDK is cleaned up.
        const int result = P_Client_StopDownload(task->handle, task->source);
        if (result != P_CLIENT_ERR_UNKNOWN_STREAM)
            cut << task->file;
    }
    m_downloading = false;
    return cut;
}

bool CClient::removeDownloadTask(PlaybackTask *task)
{
    if (!task)
        return false;
    QMutexLocker lock(&m_downloadMutex);
    if (m_downloads.value(task->id) != task)
        return false;
    CGlobalRegistry *registry = CGlobalRegistry::instance();
    if (task->handle > 0 && registry->downloadTask(task->handle) == task)
        registry->removePlaybackMap(task->handle);
    m_conversionNames.remove(task->id); // stopped before its end: nothing to convert
    if (task->id == m_currentDownloadKey)
        m_currentDownloadKey = -1;
    m_downloads.remove(task->id);
    // The row is found by the task's id: rows before it may have gone since its index was taken.
    if (!task->hasWindow) {
        for (int row = 0; row < m_downloadModel.rowCount(); ++row) {
            if (m_downloadModel.index(row, 0).data(kRoleId).toInt() == task->id) {
                m_downloadModel.removeRow(row);
                break;
            }
        }
    }
    delete task;
    return true;
}

bool CClient::deleteDownload(const QModelIndex &index, int removedBefore)
{
    if (!index.isValid())
        return false;
    const int row = index.row() - removedBefore;
    if (row < 0 || row >= m_downloadModel.rowCount())
        return false;
    const int id = m_downloadModel.index(row, 0).data(kRoleId).toInt();
    PlaybackTask *task = nullptr;
    {
        QMutexLocker lock(&m_downloadMutex);
        task = m_downloads.value(id, nullptr);
        if (!task)
            return false;
        task->modelIndex = m_downloadModel.index(row, 0);
    }
    if (task->state == PlaybackTask::Running) {
        // A download that will not stop keeps writing its file: it keeps its row, and the
        // queue starts nothing beside it.
        const int result = closeChannelPlayback(task->channelId, false, task->source);
        if (result < 0) {
            tellRefusal(LANGKEY("Tip.Download not stopped: %1"), result);
            return false;
        }
        m_downloading = false;
        QThread::msleep(1);
    }
    return removeDownloadTask(task);
}
