#include "engine.h"
#include "mappictures.h"

#include "decoderstandin.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPainter>
#include <QRegularExpression>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#ifndef _WIN32
#include <dlfcn.h>
#endif
#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

#include "fisheye.h"
#include "h264writer.h"
#include "windowpainter.h"

Q_LOGGING_CATEGORY(lcCorsett, "corsett.demo")

namespace corsett {

namespace {

const int kStateGapMs = 120;
const int kFrameIntervalMs = 100;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QList<Span> readSpans(const QJsonArray &array)
{
    QList<Span> spans;
    for (const QJsonValue &v : array) {
        const QJsonArray pair = v.toArray();
        if (pair.size() != 2)
            continue;
        Span s;
        s.begin = QTime::fromString(pair.at(0).toString(), QStringLiteral("hh:mm:ss"));
        s.end = QTime::fromString(pair.at(1).toString(), QStringLiteral("hh:mm:ss"));
        if (s.begin.isValid() && s.end.isValid() && s.begin < s.end)
            spans.append(s);
    }
    return spans;
}

// The rights text of a device: pieces "code[:n,n,...]" joined by "$".
void parseRights(const QString &text, DemoDevice &device)
{
    const QStringList pieces = text.split(QLatin1Char('$'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const int colon = piece.indexOf(QLatin1Char(':'));
        const int code = (colon < 0 ? piece : piece.left(colon)).trimmed().toInt();
        if (code < 9001 || code > 9010)
            continue;
        device.rights.insert(code);
        if (colon < 0)
            continue;
        for (const QString &n : piece.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int number = n.trimmed().toInt();
            if (number >= 1 && number <= 64)
                device.rightChannels[code].insert(number - 1);
        }
    }
}

} // namespace

QByteArray boundedBytes(const char *text, int max)
{
    if (!text)
        return QByteArray();
    return QByteArray(text, int(qstrnlen(text, uint(max))));
}

QString argText(const char *text)
{
    if (!text)
        return QStringLiteral("(null)");
    return QString::fromLocal8Bit(boundedBytes(text));
}

QString argPtr(const void *p)
{
    return QStringLiteral("0x") + QString::number(quintptr(p), 16);
}

QString argNumber(qint64 v)
{
    return QString::number(v);
}

namespace {

// The moments at which the local clock reads a date and time, earliest first: none in a gap,
// two where the clock goes back. Each comes from an offset the zone has a day before or after,
// not from what the C library converted last.
QVector<QDateTime> clockMoments(const QDate &date, const QTime &time)
{
    QVector<QDateTime> found;
    const qint64 reading = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    for (const qint64 probe : {reading - 86400000LL, reading + 86400000LL}) {
        const int offset = QDateTime::fromMSecsSinceEpoch(probe, Qt::LocalTime).offsetFromUtc();
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(reading - qint64(offset) * 1000, Qt::LocalTime);
        if (t.date() == date && t.time() == time && !found.contains(t))
            found.append(t);
    }
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

QDateTime dateTimeOf(const int32_t v[6], const QDateTime &notBefore)
{
    const QDate date(v[0], v[1], v[2]);
    const QTime time(v[3], v[4], v[5]);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const QVector<QDateTime> at = clockMoments(date, time);
    if (!at.isEmpty()) {
        for (const QDateTime &t : at)
            if (!notBefore.isValid() || t >= notBefore)
                return t;
        return at.last();
    }
    // In a gap: clocks change on whole minutes, so the first minute after it that exists.
    const QDateTime reading(date, QTime(time.hour(), time.minute()), Qt::UTC); // clock arithmetic only
    for (int m = 1; m <= 24 * 60; ++m) {
        const QDateTime next = reading.addSecs(60 * m);
        const QVector<QDateTime> after = clockMoments(next.date(), next.time());
        if (!after.isEmpty())
            return after.first();
    }
    return QDateTime();
}

QPair<QDateTime, QDateTime> rangeOf(const int32_t begin[6], const int32_t end[6])
{
    const QDateTime b = dateTimeOf(begin);
    return qMakePair(b, dateTimeOf(end, b));
}

Engine &Engine::instance()
{
    static Engine engine;
    return engine;
}

Engine::Engine()
{
    if (resetAtStart())
        forgetStoredDocuments();
    loadDemo();
}

Engine::~Engine()
{
    {
        QMutexLocker lock(&mutex);
        m_cleanedUp = true;
        m_msgCb = nullptr;
        m_alarmCb = nullptr;
        m_gpsCb = nullptr;
        m_logCb = nullptr;
    }
    stopEncoders();
    stopThread();
    m_streams.clear();
}

void Engine::stopEncoders()
{
    QThreadPool *pool;
    {
        QMutexLocker lock(&mutex);
        pool = m_encoders;
        m_encoders = nullptr;
    }
    if (!pool)
        return;
    pool->clear();
    pool->waitForDone();
    delete pool;
}

QThreadPool *Engine::encoders()
{
    QMutexLocker lock(&mutex);
    if (!m_encoders) {
        m_encoders = new QThreadPool;
        m_encoders->setMaxThreadCount(1);
        // An idle encoder thread ends soon; all end with the application object, whose
        // thread-local data (the font caches of their painters) goes before the stand-in.
        m_encoders->setExpiryTimeout(300);
        if (QCoreApplication::instance())
            qAddPostRoutine([] { Engine::instance().stopEncoders(); });
    }
    return m_encoders;
}

namespace {
// The pool hands a job to its thread under Qt's own lock, which the thread checker does not see
// (Qt is not built with it): one more lock pair it sees orders the job's making before its run.
std::mutex s_encodeHandOver;
} // namespace

void Engine::encode(std::function<void()> job)
{
    std::function<void()> run = [job = std::move(job)] {
        { std::lock_guard<std::mutex> handOver(s_encodeHandOver); }
        job();
    };
    { std::lock_guard<std::mutex> handOver(s_encodeHandOver); }
    encoders()->start(std::move(run));
}

// ---- call log ------------------------------------------------------------------------

bool Engine::takeScripted(const char *function, int *result)
{
    QMutexLocker lock(&mutex);
    auto it = m_scripts.find(QString::fromLatin1(function));
    if (it == m_scripts.end() || it->isEmpty())
        return false;
    *result = it->takeFirst();
    if (it->isEmpty())
        m_scripts.erase(it);
    return true;
}

int Engine::record(const char *function, const QStringList &args, int result)
{
    QMutexLocker lock(&mutex);
    CorsettControl::Call call;
    call.function = QString::fromLatin1(function);
    call.args = args;
    call.result = result;
    m_calls.append(call);
    if (m_calls.size() > 20000)
        m_calls.erase(m_calls.begin(), m_calls.begin() + 10000);
    return result;
}

void Engine::scriptResult(const QString &function, int result)
{
    QMutexLocker lock(&mutex);
    m_scripts[function].append(result);
}

QList<CorsettControl::Call> Engine::calls() const
{
    QMutexLocker lock(const_cast<QMutex *>(&mutex));
    return m_calls;
}

void Engine::clearCalls()
{
    QMutexLocker lock(&mutex);
    m_calls.clear();
}

// ---- demo data -----------------------------------------------------------------------

QString Engine::demoDir() const
{
    if (!m_demoDir.isEmpty())
        return m_demoDir;
    const QString env = qEnvironmentVariable("CORSETT_DEMO_DIR");
    if (!env.isEmpty())
        return env;
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/demo-server");
        if (QFileInfo(beside).isDir())
            return beside;
    }
#ifndef _WIN32
    Dl_info info;
    if (dladdr(reinterpret_cast<const void *>(&P_Client_Login), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath()
               + QStringLiteral("/demo-server");
#endif
    return QStringLiteral("demo-server");
}

void Engine::setDemoDir(const QString &dir)
{
    QMutexLocker lock(&mutex);
    m_demoDir = dir;
    m_decodersWanted = true;
    loadDemo();
}

// Stops every stream, has the painter forget its windows and hands the streams to the caller
// to delete. Called with the mutex held.
QList<Stream *> Engine::takeStreamsLocked()
{
    QList<Stream *> gone;
    for (Stream *s : qAsConst(m_streams)) {
        s->active = false;
        if (m_painter) {
            QPointer<WindowPainter> p = m_painter;
            const quintptr w = s->window;
            const int h = s->handle;
            QMetaObject::invokeMethod(p, [p, w, h] { if (p) p->forget(w, h); }, Qt::QueuedConnection);
        }
        gone.append(s);
    }
    m_streams.clear();
    return gone;
}

void Engine::reset(bool restart)
{
    QList<Stream *> gone;
    {
        QMutexLocker lock(&mutex);
        // A test's reset leaves the user's folder alone and only stops reading it.
        m_readStore = restart;
        if (restart && resetAtStart())
            forgetStoredDocuments();
        gone = takeStreamsLocked();
        m_calls.clear();
        m_scripts.clear();
        configReadAnswers.clear();
        documentCopyAnswers.clear();
        m_loggedIn = false;
        m_user.clear();
        m_linkUp = true;
        m_delivered = 0;
        m_suppressed = 0;
        m_scheduleEnabled = true;
        ++m_scheduleGeneration;
        talks.clear();
        gpsSubscribed.clear();
        conversions.clear();
        conversionsHeld = false;
        heldConversions.clear();
        runningConversions.clear();
        failedConversions.clear();
        resetRecordings();
        m_decodersWanted = true;
        loadDemo();
    }
    // Streams' timers belong to the stand-in thread: delete them there.
    for (Stream *s : gone)
        post([s] { delete s->timer; delete s; });
}

// Starts the demo decoders that are not running yet: each listens on its loopback address with
// its windows and configuration files ({"ip", "windows", "files": {type: file}}).
void Engine::loadDecoders(const QString &dir, const QJsonArray &list)
{
    // Test programs run side by side; only those that ask for the demo decoders start them.
    if (qEnvironmentVariable("CORSETT_DEMO_DECODERS") == QLatin1String("0"))
        return;
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        const QString ip = o.value(QStringLiteral("ip")).toString();
        if (ip.isEmpty() || m_decoders.count(ip))
            continue;
        auto decoder = std::make_unique<DecoderStandin>(ip.toStdString(), 9881, false);
        if (!decoder->listening())
            continue; // the address is taken: another program runs the demo decoder
        decoder->setWindows(o.value(QStringLiteral("windows")).toInt());
        decoder->setKeepLayoutOnZoom(true);
        // It runs as long as the program: it keeps only the newest of what it is sent.
        decoder->setKeepLimits(256, 1 << 20);
        decoder->startStreamCapture();
        // It answers the program's LAN search (tests name a port of their own, or 0 for none).
        const int discovery = qEnvironmentVariableIsSet("CORSETT_DEMO_DISCOVERY_PORT")
                                  ? qEnvironmentVariableIntValue("CORSETT_DEMO_DISCOVERY_PORT")
                                  : 9999;
        if (discovery > 0 && discovery < 65536)
            decoder->startDiscovery(uint16_t(discovery), 80);
        const QJsonObject files = o.value(QStringLiteral("files")).toObject();
        for (auto it = files.begin(); it != files.end(); ++it) {
            const QByteArray text = readFile(dir + QLatin1Char('/') + it.value().toString());
            if (!text.isEmpty())
                decoder->setFile(uint8_t(it.key().toInt()), std::string(text.constData(), size_t(text.size())));
        }
        m_decoders[ip] = std::move(decoder);
    }
}

void Engine::loadDemo()
{
    QMutexLocker lock(&mutex);
    const QString dir = demoDir();
    m_addresses.clear();
    m_port = 0;
    m_users.clear();
    m_version.clear();
    m_orgSource.clear();
    m_offlineDevices.clear();
    m_offlineChannels.clear();
    documents.clear();
    m_shippedDocuments.clear();
    m_shippedPasswords.clear();
    configBlocks.clear();
    m_shippedRecordBlocks.clear();
    presets.clear();
    cruises.clear();
    gpsTracks.clear();
    fences.clear();
    deviceFences.clear();
    dailyRecordings.clear();
    channelRecordings.clear();
    mtsAddress.clear();
    mtsPort = 0;

    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(readFile(dir + QStringLiteral("/server.json")), &error);
    if (!json.isObject()) {
        qCWarning(lcCorsett) << "Corsett: no demo server data in" << dir << error.errorString();
        buildSession(DemoUser());
        return;
    }
    const QJsonObject root = json.object();
    for (const QJsonValue &a : root.value(QStringLiteral("addresses")).toArray())
        m_addresses.append(a.toString());
    m_port = uint32_t(root.value(QStringLiteral("port")).toInt());
    m_version = root.value(QStringLiteral("version")).toString();
    for (const QJsonValue &u : root.value(QStringLiteral("users")).toArray()) {
        const QJsonObject o = u.toObject();
        DemoUser user;
        user.name = o.value(QStringLiteral("name")).toString();
        user.password = o.value(QStringLiteral("password")).toString();
        user.result = o.value(QStringLiteral("result")).toInt();
        user.rights = o.value(QStringLiteral("rights")).toString();
        if (!user.name.isEmpty())
            m_users.append(user);
    }
    m_shippedPasswords.clear();
    for (const DemoUser &u : qAsConst(m_users))
        m_shippedPasswords.insert(u.name, u.password);
    m_orgSource = readFile(dir + QLatin1Char('/') + root.value(QStringLiteral("organization")).toString());
    for (const QJsonValue &v : root.value(QStringLiteral("offlineDevices")).toArray())
        m_offlineDevices.insert(v.toString());
    for (const QJsonValue &v : root.value(QStringLiteral("offlineChannels")).toArray())
        m_offlineChannels.insert(v.toString());
    m_decoderDir = dir;
    m_decoderList = root.value(QStringLiteral("decoders")).toArray();
    // Not before the program logs in or a test names its data: the data folder found first
    // may be another than the one a test then chooses, and its decoders' addresses the program's.
    if (m_decodersWanted)
        loadDecoders(m_decoderDir, m_decoderList);
    const QJsonObject docs = root.value(QStringLiteral("documents")).toObject();
    for (auto it = docs.begin(); it != docs.end(); ++it) {
        const QByteArray text = readFile(dir + QLatin1Char('/') + it.value().toString());
        if (!text.isEmpty())
            documents.insert(it.key().toInt(), text);
    }
    m_shippedDocuments = documents;
    loadConfigBlocks(dir + QStringLiteral("/device-config.json"));
    for (auto it = configBlocks.constBegin(); it != configBlocks.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        if (parts.size() == 3 && recordSizeOf(parts.first().toInt()) && parts.last() == QLatin1String("-1"))
            m_shippedRecordBlocks.insert(it.key(), it.value());
    }
    // Kept documents, passwords and records in place of the shipped ones.
    if (m_readStore) {
        m_storeSeen.clear();
        m_storeSkipped.clear();
        readStoreChanges();
    } else {
        skipStoreAsItStands();
    }
    const QJsonObject pre = root.value(QStringLiteral("presets")).toObject();
    for (auto it = pre.begin(); it != pre.end(); ++it) {
        QList<int> list;
        for (const QJsonValue &v : it.value().toArray())
            if (v.toInt() >= 1 && v.toInt() <= 254)
                list.append(v.toInt());
        std::sort(list.begin(), list.end());
        presets.insert(it.key(), list);
    }
    const QJsonObject cr = root.value(QStringLiteral("cruises")).toObject();
    for (auto it = cr.begin(); it != cr.end(); ++it)
        cruises.insert(it.key(), readFile(dir + QLatin1Char('/') + it.value().toString()));
    const QJsonObject mts = root.value(QStringLiteral("mts")).toObject();
    mtsAddress = mts.value(QStringLiteral("address")).toString();
    mtsPort = mts.value(QStringLiteral("port")).toInt();
    const QJsonObject rec = root.value(QStringLiteral("recordings")).toObject();
    dailyRecordings = readSpans(rec.value(QStringLiteral("daily")).toArray());
    const QJsonObject recCh = rec.value(QStringLiteral("channels")).toObject();
    for (auto it = recCh.begin(); it != recCh.end(); ++it)
        channelRecordings.insert(it.key(), readSpans(it.value().toArray()));
    const QJsonObject catalogue = rec.value(QStringLiteral("catalogue")).toObject();
    catalogueMinutes[0] = qBound(1, catalogue.value(QStringLiteral("platformMinutes")).toInt(2), 1440);
    catalogueMinutes[1] = qBound(1, catalogue.value(QStringLiteral("deviceMinutes")).toInt(10), 1440);
    const QJsonObject tracks = root.value(QStringLiteral("gpsTracks")).toObject();
    for (auto it = tracks.begin(); it != tracks.end(); ++it) {
        QList<QPair<double, double>> points;
        for (const QJsonValue &v : it.value().toArray()) {
            const QJsonArray p = v.toArray();
            if (p.size() == 2)
                points.append(qMakePair(p.at(0).toDouble(), p.at(1).toDouble()));
        }
        gpsTracks.insert(it.key(), points);
    }
    loadFences(root.value(QStringLiteral("fences")).toArray());
    m_schedule = readFile(dir + QStringLiteral("/schedule.json"));
    startMapPictureServer(dir, documents.value(2));
    buildSession(DemoUser());
}

// Fences of the data folder: id, type, name (UTF-8 here, GB18030 in the record) and points.
void Engine::loadFences(const QJsonArray &list)
{
    QTextCodec *gb = QTextCodec::codecForName("GB18030");
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        P_Client_FenceInfo info;
        std::memset(&info, 0, sizeof info);
        info.nFenceId = o.value(QStringLiteral("id")).toInt(-1);
        info.nType = o.value(QStringLiteral("type")).toInt();
        if (info.nFenceId < 0)
            continue;
        const QByteArray name = gb->fromUnicode(o.value(QStringLiteral("name")).toString());
        qstrncpy(info.szName, name.constData(), sizeof info.szName);
        const QJsonArray points = o.value(QStringLiteral("points")).toArray();
        for (const QJsonValue &p : points) {
            if (info.nPointCount >= 200)
                break;
            const QByteArray text = p.toString().toLatin1();
            qstrncpy(info.szPoints[info.nPointCount++], text.constData(), sizeof info.szPoints[0]);
        }
        fences.insert(info.nFenceId, info);
    }
}

void Engine::buildSession(const DemoUser &user)
{
    QString text = QString::fromUtf8(m_orgSource);
    if (!user.rights.isEmpty()) {
        static const QRegularExpression rights(QStringLiteral("(<Device\\b[^>]*?\\brights=\")([^\"]*)(\")"));
        QString replaced;
        int last = 0;
        auto it = rights.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            replaced += text.mid(last, m.capturedStart(2) - last) + user.rights;
            last = m.capturedEnd(2);
        }
        text = replaced + text.mid(last);
    }
    m_devices.clear();
    m_channels.clear();
    m_decoderAddresses.clear();
    QXmlStreamReader xml(text);
    QString currentDevice;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("Device")) {
                DemoDevice d;
                d.id = a.value(QLatin1String("id")).toString();
                d.title = a.value(QLatin1String("title")).toString();
                parseRights(a.value(QLatin1String("rights")).toString(), d);
                currentDevice = d.id;
                m_devices.insert(d.id, d);
            } else if (xml.name() == QLatin1String("Channel") && !currentDevice.isEmpty()) {
                DemoChannel c;
                c.id = a.value(QLatin1String("id")).toString();
                c.deviceId = currentDevice;
                c.title = a.value(QLatin1String("title")).toString();
                c.number = a.value(QLatin1String("num")).toInt() - 1;
                if (!c.id.isEmpty()) {
                    m_channels.insert(c.id, c);
                    m_devices[currentDevice].channels.append(c.id);
                }
            } else if (xml.name() == QLatin1String("Decoder")) {
                currentDevice.clear();
                m_decoderAddresses.insert(a.value(QLatin1String("id")).toString(),
                                          a.value(QLatin1String("ip")).toString());
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("Device")) {
            currentDevice.clear();
        }
    }
    if (xml.hasError() && !m_orgSource.isEmpty())
        qCWarning(lcCorsett) << "Corsett: organisation file:" << xml.errorString();
    text.replace(QStringLiteral("encoding=\"UTF-8\""), QStringLiteral("encoding=\"GB18030\""));
    QTextCodec *codec = QTextCodec::codecForName("GB18030");
    m_orgDocument = codec ? codec->fromUnicode(text) : text.toLocal8Bit();
}

QString Engine::configKey(int command, const QString &deviceId, int channel)
{
    return QStringLiteral("%1/%2/%3").arg(QString::number(command), deviceId, QString::number(channel));
}

bool Engine::hasRecording(const QString &channelId, const QDateTime &begin, const QDateTime &end) const
{
    if (!begin.isValid() || !end.isValid() || begin >= end)
        return false;
    const QList<Span> spans = channelRecordings.value(channelId, dailyRecordings);
    for (QDate day = begin.date(); day <= end.date(); day = day.addDays(1)) {
        for (const Span &s : spans) {
            const QDateTime b(day, s.begin), e(day, s.end);
            if (b < end && e > begin)
                return true;
        }
    }
    return false;
}

// ---- callbacks -----------------------------------------------------------------------

template <typename Cb>
void Engine::setCallBack(Cb &slot, void *&userSlot, Cb cb, void *user)
{
    QMutexLocker lock(&mutex);
    slot = cb;
    userSlot = user;
    m_cleanedUp = false;
}

void Engine::setMessageCallBack(P_Client_MessageCallBack cb, void *user)
{
    setCallBack(m_msgCb, m_msgUser, cb, user);
}

void Engine::setAlarmCallBack(P_Client_AlarmCallBack cb, void *user)
{
    setCallBack(m_alarmCb, m_alarmUser, cb, user);
}

void Engine::setGpsCallBack(P_Client_GpsCallBack cb, void *user)
{
    setCallBack(m_gpsCb, m_gpsUser, cb, user);
}

void Engine::setLogCallBack(P_Client_LogCallBack cb, void *user)
{
    setCallBack(m_logCb, m_logUser, cb, user);
}

void Engine::cleanup()
{
    QList<Stream *> gone;
    {
        QMutexLocker lock(&mutex);
        m_cleanedUp = true;
        m_msgCb = nullptr;
        m_msgUser = nullptr;
        m_alarmCb = nullptr;
        m_alarmUser = nullptr;
        m_gpsCb = nullptr;
        m_gpsUser = nullptr;
        m_logCb = nullptr;
        m_logUser = nullptr;
        m_loggedIn = false;
        m_user.clear();
        ++m_scheduleGeneration;
        gone = takeStreamsLocked();
        // Conversions still under way are cut where they are: their MP4 stays part written.
        heldConversions.clear();
        runningConversions.clear();
    }
    stopThread();
    qDeleteAll(gone);
}

bool Engine::beginDelivery()
{
    QMutexLocker lock(&mutex);
    if (m_cleanedUp) {
        ++m_suppressed;
        return false;
    }
    ++m_delivered;
    return true;
}

void Engine::deliverMessage(int type, int param, const QByteArray &text, int value,
                            const QByteArray &data, quintptr dataPointer)
{
    P_Client_MessageCallBack cb;
    void *user;
    {
        QMutexLocker lock(&mutex);
        cb = m_msgCb;
        user = m_msgUser;
        if (!cb && !m_cleanedUp)
            return;
        if (!beginDelivery())
            return;
    }
    const char *d = dataPointer ? reinterpret_cast<const char *>(dataPointer) : data.constData();
    cb(type, param, text.constData(), 0, value, d, user);
}

void Engine::deliverAlarm(int type, const QByteArray &deviceId, int channel, int state, int param)
{
    P_Client_AlarmCallBack cb;
    void *user;
    {
        QMutexLocker lock(&mutex);
        cb = m_alarmCb;
        user = m_alarmUser;
        if (!cb && !m_cleanedUp)
            return;
        if (!beginDelivery())
            return;
    }
    cb(type, deviceId.constData(), channel, state, param, user);
}

void Engine::deliverGps(const QByteArray &deviceId, int type, const QByteArray &data)
{
    P_Client_GpsCallBack cb;
    void *user;
    {
        QMutexLocker lock(&mutex);
        cb = m_gpsCb;
        user = m_gpsUser;
        if (!cb && !m_cleanedUp)
            return;
        if (!beginDelivery())
            return;
    }
    cb(deviceId.constData(), type, data.constData(), data.size(), user);
}

void Engine::deliverLog(const QByteArray &text)
{
    P_Client_LogCallBack cb;
    void *user;
    {
        QMutexLocker lock(&mutex);
        cb = m_logCb;
        user = m_logUser;
        if (!cb && !m_cleanedUp)
            return;
        if (!beginDelivery())
            return;
    }
    cb(nullptr, text.constData(), text.size(), user);
}

// ---- thread --------------------------------------------------------------------------

// Qt's event queue is invisible to the thread checker: a closure is handed to the stand-in's
// thread through this list and its lock, and the queued call that takes it holds nothing of it,
// so a call the ending thread drops leaves the closure to the stop, not to that thread. Never
// destroyed: at process exit the thread may outlive the library's statics (its end is waited
// for two seconds only).
namespace {
struct Posted
{
    QObject *worker = nullptr;
    std::function<void()> fn;
    int delayMs = 0;
};
std::mutex &g_handOff = *new std::mutex;
std::atomic<int> g_threadEndHoldMs{0};

// Made on the stand-in's thread: the last of its own objects to go when the thread ends, after
// its loop and worker, before the system's clean-up of the thread (where Qt lets go of its data
// of the thread).
struct ThreadEndHold
{
    ~ThreadEndHold()
    {
        if (const int ms = g_threadEndHoldMs.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

void holdThreadEndHere()
{
    static thread_local ThreadEndHold hold;
    (void)hold;
}
std::deque<Posted> &g_posted = *new std::deque<Posted>;

// The closures still waiting for the worker that stops; destroyed by the caller, off the lock.
std::deque<Posted> takePosted(QObject *worker)
{
    std::deque<Posted> taken;
    std::lock_guard<std::mutex> lock(g_handOff);
    for (auto it = g_posted.begin(); it != g_posted.end();) {
        if (it->worker == worker) {
            taken.push_back(std::move(*it));
            it = g_posted.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}
} // namespace

// The stand-in's thread: a thread of the system's that the stand-in joins, running Qt's event
// loop. A QThread's own thread cannot be joined: its wait ends before the system's clean-up of
// the thread, where Qt lets go of its data of the thread; at process exit that clean-up could
// then come after Qt's own exit clean-up (which drops the means to it), and Qt's data of the
// thread was left over.
struct ThreadRun
{
    std::thread thread;
    std::mutex mutex;
    std::condition_variable loopEnded;
    bool ended = false; // the loop ended and the worker is gone

    bool endedLoop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ended;
    }
    // Waits for the thread's end, the system's clean-up included; with a limit (ms), a thread
    // whose loop has not ended by then is left to end with the process (false).
    bool finish(int limitMs = -1)
    {
        if (limitMs >= 0) {
            std::unique_lock<std::mutex> lock(mutex);
            if (!loopEnded.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return ended; })) {
                lock.unlock();
                thread.detach();
                return false;
            }
        }
        thread.join();
        return true;
    }
};

void Engine::ensureThread()
{
    QMutexLocker lock(&mutex);
    if (m_thread)
        return;
    // Threads stopped from inside themselves that have ended since.
    for (auto it = m_endedRuns.begin(); it != m_endedRuns.end();) {
        if ((*it)->endedLoop()) {
            (*it)->finish();
            it = m_endedRuns.erase(it);
        } else {
            ++it;
        }
    }
    auto run = std::make_shared<ThreadRun>();
    std::promise<std::pair<QThread *, QObject *>> ready;
    std::future<std::pair<QThread *, QObject *>> made = ready.get_future();
    run->thread = std::thread([run, ready = std::move(ready)]() mutable {
        holdThreadEndHere();
#ifdef Q_OS_LINUX
        pthread_setname_np(pthread_self(), "Corsett");
#endif
        QThread::currentThread()->setObjectName(QStringLiteral("Corsett"));
        QObject *const ownWorker = new QObject;
        // Made while the caller waits, so with the application object (Qt gives the loop its
        // event dispatcher then); a stop asked before the loop runs ends it at once.
        QEventLoop loop;
        ready.set_value({QThread::currentThread(), ownWorker});
        loop.exec();
        // The stream timers go with it, on their own thread.
        delete ownWorker;
        {
            std::lock_guard<std::mutex> ended(run->mutex);
            run->ended = true;
        }
        run->loopEnded.notify_all();
    });
    std::tie(m_thread, m_worker) = made.get();
    m_run = std::move(run);
    // It ends with the application object, while that is whole: a delivery on the thread while
    // the object goes could meet it half gone.
    static QPointer<QCoreApplication> endsWith;
    if (endsWith != QCoreApplication::instance()) {
        endsWith = QCoreApplication::instance();
        qAddPostRoutine([] { Engine::instance().stopThread(2000); });
    }
}

void Engine::stopThread(int limitMs)
{
    QThread *thread;
    QObject *worker;
    std::shared_ptr<ThreadRun> run;
    std::vector<std::shared_ptr<ThreadRun>> endedRuns;
    {
        QMutexLocker lock(&mutex);
        thread = m_thread;
        worker = m_worker;
        run = std::move(m_run);
        m_thread = nullptr;
        m_worker = nullptr;
        endedRuns.swap(m_endedRuns);
    }
    const bool atExit = !QCoreApplication::instance();
    if (atExit)
        limitMs = 2000;
    // Threads stopped from inside themselves: at the end of the application or process they end
    // now; otherwise those ended since are joined, and the others are kept for a later stop.
    for (auto it = endedRuns.begin(); it != endedRuns.end();) {
        if ((*it)->thread.get_id() != std::this_thread::get_id() && (limitMs >= 0 || (*it)->endedLoop())) {
            (*it)->finish(limitMs);
            it = endedRuns.erase(it);
        } else {
            ++it;
        }
    }
    if (!endedRuns.empty()) {
        QMutexLocker lock(&mutex);
        m_endedRuns.insert(m_endedRuns.end(), endedRuns.begin(), endedRuns.end());
    }
    if (!run)
        return;
    if (QThread::currentThread() == thread) {
        qDeleteAll(worker->children());
        thread->quit();
        takePosted(worker);
        // Clean-up from inside a callback: the thread ends once the callback returns; a later
        // start or stop joins it.
        QMutexLocker lock(&mutex);
        m_endedRuns.push_back(std::move(run));
        return;
    }
    if (atExit) {
        // At process exit (no event is delivered any more): end the thread; its objects go with
        // it.
        thread->quit();
    } else {
        // Stop the stream timers on their own thread, after everything already queued there.
        QMetaObject::invokeMethod(worker, [worker] {
            qDeleteAll(worker->children());
            QThread::currentThread()->quit();
        }, Qt::QueuedConnection);
    }
    // With a limit, a thread a callback still holds then is left to end with the process.
    run->finish(limitMs);
    takePosted(worker);
}

void Engine::holdThreadEnd(int ms)
{
    g_threadEndHoldMs.store(qMax(0, ms));
}

void Engine::post(std::function<void()> fn, int delayMs)
{
    // Without the application object Qt delivers nothing on the thread (nor would its loop wait
    // for anything): the call is dropped.
    if (!QCoreApplication::instance())
        return;
    ensureThread();
    QObject *worker;
    {
        QMutexLocker lock(&mutex);
        worker = m_worker;
    }
    {
        std::lock_guard<std::mutex> handOff(g_handOff);
        g_posted.push_back({worker, std::move(fn), delayMs});
    }
    QMetaObject::invokeMethod(worker, [worker] {
        Posted next;
        {
            std::lock_guard<std::mutex> received(g_handOff);
            const auto it = std::find_if(g_posted.begin(), g_posted.end(),
                                         [worker](const Posted &p) { return p.worker == worker; });
            if (it == g_posted.end())
                return;
            next = std::move(*it);
            g_posted.erase(it);
        }
        if (next.delayMs > 0)
            QTimer::singleShot(next.delayMs, worker, next.fn);
        else
            next.fn();
    }, Qt::QueuedConnection);
}

// ---- session -------------------------------------------------------------------------

int Engine::login(const QString &address, uint32_t port, const QString &userName, const QString &password)
{
    QMutexLocker lock(&mutex);
    if (!m_decodersWanted) {
        m_decodersWanted = true;
        loadDecoders(m_decoderDir, m_decoderList);
    }
    if (!m_linkUp || !m_addresses.contains(address, Qt::CaseInsensitive) || port != m_port)
        return P_CLIENT_LOGIN_NO_CONNECT;
    readStoreChanges(); // a password another program changed
    const DemoUser *user = nullptr;
    for (const DemoUser &u : qAsConst(m_users))
        if (u.name == userName)
            user = &u;
    if (!user)
        return P_CLIENT_LOGIN_NO_USER;
    if (user->password != password)
        return P_CLIENT_LOGIN_BAD_PASSWORD;
    if (user->result < 0)
        return user->result;
    m_loggedIn = true;
    m_user = userName;
    buildSession(*user);
    const QByteArray version = m_version.toUtf8();
    post([this, version] { deliverMessage(P_CLIENT_MSG_SERVER_VERSION, 0, QByteArray(), 0, version); });
    startSchedule();
    return 0;
}

int Engine::changePassword(const QString &userName, const QString &oldPassword, const QString &newPassword)
{
    QMutexLocker lock(&mutex);
    readStoreChanges();
    for (DemoUser &u : m_users) {
        if (u.name != userName)
            continue;
        if (u.password != oldPassword)
            return -21;
        if (newPassword.isEmpty())
            return -22;
        // Kept for the next start, as the server's database would; not kept, not changed.
        if (!storePassword(userName, newPassword))
            return -22;
        return 0;
    }
    return P_CLIENT_ERR_NOT_LOGGED_IN;
}

int Engine::sessionCheck() const
{
    if (!m_linkUp)
        return P_CLIENT_ERR_NO_CONNECT;
    if (!m_loggedIn)
        return P_CLIENT_ERR_NOT_LOGGED_IN;
    return 0;
}

void Engine::setServerLink(bool up)
{
    {
        QMutexLocker lock(&mutex);
        if (m_linkUp == up)
            return;
        m_linkUp = up;
    }
    post([this, up] { deliverMessage(P_CLIENT_MSG_SERVER_LINK, up ? 1 : 0, QByteArray(), 0, QByteArray()); });
}

void Engine::setDeviceOnline(const QString &deviceId, bool online)
{
    // A stream cut by the device: live and window playbacks hear of it by their state message,
    // a playback into a stream data callback by its end callback.
    struct Broken
    {
        int handle;
        quintptr window;
        bool playback;
        P_Client_ProgressCallBack endCb;
        void *endUser;
    };
    QList<Broken> broken;
    QStringList channels;
    QList<int> endedTalks;
    {
        QMutexLocker lock(&mutex);
        if (online)
            m_offlineDevices.remove(deviceId);
        else
            m_offlineDevices.insert(deviceId);
        channels = m_devices.value(deviceId).channels;
        if (!online) {
            for (Stream *s : qAsConst(m_streams)) {
                if (s->deviceId == deviceId && s->active) {
                    s->active = false;
                    s->state = P_CLIENT_ERR_DEVICE_OFFLINE;
                    broken.append({s->handle, s->window, s->playback, s->dataCb ? s->progressCb : nullptr,
                                   s->progressUser});
                }
            }
            // So do the downloads from its own store, at their next step.
            breakDeviceDownloads(deviceId, P_CLIENT_ERR_DEVICE_OFFLINE);
            // The device's talk ends with it.
            for (auto it = talks.begin(); it != talks.end();) {
                if (it.value() == deviceId) {
                    endedTalks << it.key();
                    it = talks.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    const QByteArray id = deviceId.toLocal8Bit();
    post([this, id, online, channels, broken, endedTalks] {
        deliverMessage(P_CLIENT_MSG_DEVICE_STATE, online ? 1 : 0, id, 0, QByteArray());
        for (int talk : endedTalks)
            deliverMessage(P_CLIENT_MSG_TALK, P_CLIENT_ERR_DEVICE_OFFLINE, id, talk, QByteArray());
        for (const QString &c : channels)
            deliverMessage(P_CLIENT_MSG_CHANNEL_STATE, channelOnline(c) ? 1 : 0, c.toLocal8Bit(), 0, QByteArray());
        for (const Broken &b : broken) {
            if (b.endCb) {
                if (beginDelivery())
                    b.endCb(b.handle, P_CLIENT_ERR_DEVICE_OFFLINE, b.endUser);
                continue;
            }
            deliverMessage(b.playback ? P_CLIENT_MSG_PLAYBACK_STATE : P_CLIENT_MSG_LIVE_STATE,
                           P_CLIENT_ERR_DEVICE_OFFLINE, QByteArray(), b.handle, QByteArray(), b.window);
        }
    });
}

void Engine::breakLiveStreams(const QString &deviceId, int channel)
{
    // The media server loses the device's live streams while the device stays online: each
    // window hears of it by its state message and gets no picture until it is opened again.
    QList<QPair<int, quintptr>> broken;
    {
        QMutexLocker lock(&mutex);
        for (Stream *s : qAsConst(m_streams)) {
            const DemoChannel *c = this->channel(s->channelId);
            if (s->playback || !s->active || s->deviceId != deviceId || (channel >= 0 && (!c || c->number != channel)))
                continue;
            s->active = false;
            s->state = P_CLIENT_ERR_MTS_DISCONNECT;
            broken.append(qMakePair(s->handle, s->window));
        }
    }
    post([this, broken] {
        for (const auto &b : broken)
            deliverMessage(P_CLIENT_MSG_LIVE_STATE, P_CLIENT_ERR_MTS_DISCONNECT, QByteArray(), b.first, QByteArray(),
                           b.second);
    });
}

const DemoDevice *Engine::device(const QString &id) const
{
    auto it = m_devices.find(id);
    return it == m_devices.end() ? nullptr : &it.value();
}

const DemoChannel *Engine::channel(const QString &id) const
{
    auto it = m_channels.find(id);
    return it == m_channels.end() ? nullptr : &it.value();
}

bool Engine::deviceOnline(const QString &id) const
{
    QMutexLocker lock(const_cast<QMutex *>(&mutex));
    return m_devices.contains(id) && !m_offlineDevices.contains(id);
}

bool Engine::channelOnline(const QString &id) const
{
    QMutexLocker lock(const_cast<QMutex *>(&mutex));
    const DemoChannel *c = channel(id);
    return c && deviceOnline(c->deviceId) && !m_offlineChannels.contains(id);
}

bool Engine::hasRight(const QString &deviceId, int code, int channelNumber) const
{
    const DemoDevice *d = device(deviceId);
    if (!d || !d->rights.contains(code))
        return false;
    return d->rightChannels.value(code).contains(channelNumber);
}

// ---- schedule ------------------------------------------------------------------------

void Engine::setScheduleEnabled(bool enabled)
{
    QMutexLocker lock(&mutex);
    m_scheduleEnabled = enabled;
}

void Engine::startSchedule()
{
    const QJsonArray events = QJsonDocument::fromJson(m_schedule).object().value(QStringLiteral("events")).toArray();
    const int generation = ++m_scheduleGeneration;
    for (const QJsonValue &v : events) {
        const QJsonObject e = v.toObject();
        const int at = qMax(0, e.value(QStringLiteral("at")).toInt());
        const int every = qMax(0, e.value(QStringLiteral("every")).toInt());
        // The closure reaches itself through a weak pointer; each posted call holds the strong
        // one, so it is freed once no call of it is pending.
        auto run = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> self = run;
        auto again = [this, self](int delayMs) {
            if (auto strong = self.lock())
                post([strong] { (*strong)(); }, delayMs);
        };
        *run = [this, e, every, generation, again] {
            {
                QMutexLocker lock(&mutex);
                if (generation != m_scheduleGeneration || !m_loggedIn)
                    return;
                if (!m_scheduleEnabled) {
                    if (every > 0)
                        again(every * 1000);
                    return;
                }
            }
            const QString kind = e.value(QStringLiteral("event")).toString();
            const QByteArray dev = e.value(QStringLiteral("device")).toString().toLocal8Bit();
            if (kind == QLatin1String("alarm"))
                deliverAlarm(e.value(QStringLiteral("type")).toInt(), dev, e.value(QStringLiteral("channel")).toInt(),
                             e.value(QStringLiteral("state")).toInt(), 0);
            else if (kind == QLatin1String("offline") || kind == QLatin1String("online"))
                setDeviceOnline(QString::fromLocal8Bit(dev), kind == QLatin1String("online"));
            else if (kind == QLatin1String("streambreak"))
                breakLiveStreams(QString::fromLocal8Bit(dev), e.value(QStringLiteral("channel")).toInt(-1));
            else if (kind == QLatin1String("gps"))
                deliverGps(dev, 0, e.value(QStringLiteral("data")).toString().toLatin1());
            else if (kind == QLatin1String("log"))
                deliverLog(e.value(QStringLiteral("text")).toString().toUtf8());
            if (every > 0)
                again(every * 1000);
        };
        post([run] { (*run)(); }, at * 1000);
    }
}

// ---- streams -------------------------------------------------------------------------

WindowPainter *Engine::painter()
{
    QMutexLocker lock(&mutex);
    if (!m_painter && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        WindowPainter *p = new WindowPainter;
        p->moveToThread(QCoreApplication::instance()->thread());
        m_painter = p;
    }
    return m_painter;
}

int Engine::picturesWaiting()
{
    WindowPainter *p = painter();
    return p ? p->waiting() : 0;
}

int Engine::openStream(Stream *s)
{
    int handle;
    {
        QMutexLocker lock(&mutex);
        handle = m_nextHandle++;
        if (m_nextHandle <= 0)
            m_nextHandle = 1;
        s->handle = handle;
        s->opened = ++m_streamsOpened;
        m_streams.insert(handle, s);
    }
    painter();
    post([this, handle] { streamStep(handle, 0); }, kStateGapMs);
    return handle;
}

Stream *Engine::streamByHandle(int handle) const
{
    return m_streams.value(handle, nullptr);
}

// A window whose ended stream has not gone yet may hold the next one too: the one opened last is
// the one drawing into it.
Stream *Engine::streamByWindow(quintptr window) const
{
    Stream *newest = nullptr;
    for (Stream *s : m_streams)
        if (s->window == window && (!newest || s->opened > newest->opened))
            newest = s;
    return newest;
}

bool Engine::stopStream(int handle)
{
    Stream *s;
    {
        QMutexLocker lock(&mutex);
        s = m_streams.take(handle);
        if (!s)
            return false;
        s->active = false;
        if (m_painter) {
            QPointer<WindowPainter> p = m_painter;
            const quintptr w = s->window;
            QMetaObject::invokeMethod(p, [p, w, handle] { if (p) p->forget(w, handle); }, Qt::QueuedConnection);
        }
    }
    post([s] { delete s->timer; delete s; });
    return true;
}

void Engine::noteDrawn(int handle)
{
    QMutexLocker lock(&mutex);
    if (Stream *s = m_streams.value(handle, nullptr))
        ++s->framesDrawn;
}

QList<CorsettControl::StreamInfo> Engine::streamInfos() const
{
    QMutexLocker lock(const_cast<QMutex *>(&mutex));
    QList<CorsettControl::StreamInfo> list;
    for (const Stream *s : m_streams) {
        CorsettControl::StreamInfo i;
        i.handle = s->handle;
        i.channelId = s->channelId;
        i.window = s->window;
        i.playback = s->playback;
        i.state = s->state;
        i.framesDelivered = s->framesDelivered;
        i.blocksDelivered = s->blocksDelivered;
        i.framesDrawn = s->framesDrawn;
        list.append(i);
    }
    return list;
}

// Live: "Request channel", "Request Rtsp", "Waiting data", opened; playback: started.
void Engine::streamStep(int handle, int step)
{
    static const int liveStates[] = {P_CLIENT_STREAM_REQUEST_CHANNEL, P_CLIENT_STREAM_REQUEST_RTSP,
                                     P_CLIENT_STREAM_WAITING_DATA, P_CLIENT_STREAM_OPENED};
    quintptr window;
    bool playback;
    int state;
    QByteArray channelId;
    {
        QMutexLocker lock(&mutex);
        Stream *s = streamByHandle(handle);
        if (!s || !s->active)
            return;
        playback = s->playback;
        state = playback ? P_CLIENT_STREAM_OPENED : liveStates[step];
        window = s->window;
        channelId = s->channelId.toLocal8Bit();
    }
    deliverMessage(playback ? P_CLIENT_MSG_PLAYBACK_STATE : P_CLIENT_MSG_LIVE_STATE, state, channelId,
                   handle, QByteArray(), window);
    {
        // A state read through CorsettControl has been delivered: whatever the caller sends after
        // seeing it reaches the client after the state's message.
        QMutexLocker lock(&mutex);
        Stream *s = streamByHandle(handle);
        if (!s || !s->active)
            return;
        s->state = state;
    }
    if (state != P_CLIENT_STREAM_OPENED) {
        post([this, handle, step] { streamStep(handle, step + 1); }, kStateGapMs);
        return;
    }
    QMutexLocker lock(&mutex);
    Stream *s = streamByHandle(handle);
    if (!s || !s->active || s->timer || QThread::currentThread() != m_thread)
        return;
    // A child of the worker: it lives and dies on the stand-in thread.
    s->timer = new QTimer(m_worker);
    s->timer->setInterval(kFrameIntervalMs);
    QObject::connect(s->timer, &QTimer::timeout, [this, handle] { streamTick(handle); });
    s->timer->start();
}

void Engine::streamTick(int handle)
{
    QString title, channelId;
    QDateTime time;
    quintptr window;
    int tick;
    bool playback;
    P_Client_FrameCallBack frameCb;
    P_Client_InfoFrameCallBack infoCb = nullptr;
    P_Client_ProgressCallBack progressCb = nullptr;
    void *progressUser = nullptr;
    P_Client_PlaybackDataCallBack dataCb = nullptr;
    void *dataUser = nullptr;
    bool paused = false;
    int percent = -1;
    bool finished = false;
    {
        QMutexLocker lock(&mutex);
        Stream *s = streamByHandle(handle);
        if (!s || !s->active || m_cleanedUp)
            return;
        tick = ++s->tick;
        title = s->title;
        channelId = s->channelId;
        window = s->window;
        playback = s->playback;
        frameCb = s->frameCb;
        infoCb = s->infoCb;
        dataCb = s->dataCb;
        dataUser = s->dataUser;
        paused = s->paused;
        if (playback) {
            // Each faster step doubles the pace, each slower step halves it.
            if (!s->paused) {
                const qint64 step = s->speed >= 0 ? (qint64(kFrameIntervalMs) << qMin(s->speed, 6))
                                                  : (kFrameIntervalMs >> qMin(-s->speed, 6));
                s->position = qMin(s->position.addMSecs(step), s->end);
            }
            time = s->position;
            finished = s->position >= s->end;
            // The progress callback reports the end of the range.
            if (finished && s->progressCb) {
                percent = 100;
                progressCb = s->progressCb;
                progressUser = s->progressUser;
            }
        } else {
            time = QDateTime::currentDateTime();
        }
    }
    if (dataCb) {
        deliverPlaybackData(handle, dataCb, dataUser, channelId, time, paused);
        if (progressCb && beginDelivery())
            progressCb(handle, percent, progressUser);
        if (finished) {
            stopStream(handle);
            deliverMessage(P_CLIENT_MSG_PLAYBACK_CLOSED, 0, channelId.toLocal8Bit(), handle, QByteArray(), 0);
        }
        return;
    }
    // A fisheye channel's live picture is drawn by the client's fisheye renderer, not here.
    const FisheyeLens lens = playback ? FisheyeLens() : fisheyeLens(demoDir(), channelId);
    const QImage image = lens.valid ? fisheyePicture(title, time, tick, lens)
                                    : testPicture(title, channelId, time, tick, playback);
    const QByteArray yuv = toI420(image);
    std::shared_ptr<H264Writer> recorder;
    {
        QMutexLocker lock(&mutex);
        Stream *s = streamByHandle(handle);
        if (!s || !s->active)
            return;
        s->lastImage = image;
        ++s->framesDelivered;
        recorder = s->recording ? s->recorder : nullptr;
    }
    // Encoded outside the lock; a recording stopped meanwhile takes no more pictures. One that
    // runs out of room ends at once, keeping the pictures that fitted, and the client is told.
    if (recorder && !recorder->write(image))
        endRecording(handle, recorder);
    if (frameCb && beginDelivery())
        frameCb(0, yuv.constData(), image.width(), image.height(), intptr_t(window));
    if (lens.valid && infoCb) {
        if (tick % 10 == 1 && beginDelivery()) {
            const QByteArray record = fisheyeLensRecord(lens);
            infoCb(0, 0, 4, record.constData(), record.size(), intptr_t(window));
        }
        if (tick % 2 == 0 && beginDelivery()) {
            const QByteArray record = fisheyeRectRecord(tick, lens);
            infoCb(0, 0, 8, record.constData(), record.size(), intptr_t(window));
        }
    }
    WindowPainter *p = lens.valid ? nullptr : painter();
    if (p)
        p->post(window, handle, image);
    if (progressCb && beginDelivery())
        progressCb(handle, percent, progressUser);
    if (finished) {
        stopStream(handle);
        deliverMessage(P_CLIENT_MSG_PLAYBACK_CLOSED, 0, channelId.toLocal8Bit(), handle, QByteArray(), window);
    }
}

void Engine::endRecording(int handle, const std::shared_ptr<H264Writer> &recorder)
{
    QByteArray path;
    {
        QMutexLocker lock(&mutex);
        Stream *s = streamByHandle(handle);
        if (!s || !s->recording || s->recorder != recorder)
            return; // stopped or restarted meanwhile
        path = s->recordPath.toLocal8Bit();
        s->recording = false;
        s->recordEnded = true;
        s->recordPath.clear();
        s->recorder.reset();
    }
    recorder->finish();
    deliverMessage(P_CLIENT_MSG_RECORD_ENDED, P_CLIENT_ERR_FAILED, QByteArray(), 0, path);
}

// One block of stream data per tick: an H.264 start code and slice header, the time and the
// channel, in a buffer that lives only for the call.
void Engine::deliverPlaybackData(int handle, P_Client_PlaybackDataCallBack cb, void *user, const QString &channelId,
                                 const QDateTime &time, bool paused)
{
    if (paused)
        return;
    const qint64 seconds = time.toSecsSinceEpoch();
    QByteArray block = QByteArray::fromHex("0000000141");
    block += "CORSETT " + channelId.toLatin1() + ' ' + QByteArray::number(seconds);
    {
        QMutexLocker lock(&mutex);
        if (Stream *s = streamByHandle(handle))
            ++s->blocksDelivered;
    }
    if (beginDelivery())
        cb(handle, 1, 0, block.constData(), 0, 0, int32_t(block.size()), seconds, user);
}

// ---- pictures ------------------------------------------------------------------------

QColor testPictureColor(const QString &channelId)
{
    uint hash = 0;
    for (QChar c : channelId)
        hash = hash * 31 + c.unicode();
    return QColor::fromHsv(int(hash % 360), 160, 140);
}

QImage testPicture(const QString &title, const QString &channelId, const QDateTime &time, int tick,
                   bool playback)
{
    const int w = kTestPictureWidth, h = kTestPictureHeight;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(testPictureColor(channelId));
    QPainter p(&image);
    // Colour bars, then a bar that moves with every frame.
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
    for (int i = 0; i < 7; ++i)
        p.fillRect(i * w / 7, h - 40, w / 7 + 1, 40, bars[i]);
    p.fillRect((tick * 8) % w, 0, 12, h - 40, Qt::black);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(20);
    p.setFont(font);
    p.drawText(QRect(10, 20, w - 20, 30), Qt::AlignLeft, title.isEmpty() ? channelId : title);
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRect(10, 55, w - 20, 24), Qt::AlignLeft, channelId);
    p.drawText(QRect(10, 85, w - 20, 24), Qt::AlignLeft,
               (playback ? QStringLiteral("Playback ") : QStringLiteral("Live "))
                   + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    return image;
}

QByteArray toI420(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width() & ~1, h = image.height() & ~1;
    QByteArray out(w * h * 3 / 2, '\0');
    uchar *y = reinterpret_cast<uchar *>(out.data());
    uchar *u = y + w * h;
    uchar *v = u + (w / 2) * (h / 2);
    for (int row = 0; row < h; ++row) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
        for (int col = 0; col < w; ++col) {
            const int r = qRed(line[col]), g = qGreen(line[col]), b = qBlue(line[col]);
            y[row * w + col] = uchar(qBound(0, ((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, 255));
            if ((row & 1) == 0 && (col & 1) == 0) {
                const int i = (row / 2) * (w / 2) + col / 2;
                u[i] = uchar(qBound(0, ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128, 255));
                v[i] = uchar(qBound(0, ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128, 255));
            }
        }
    }
    return out;
}

} // namespace corsett
