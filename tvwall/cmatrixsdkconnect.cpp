#include "cmatrixsdkconnect.h"
#include "cclient.h"
#include "xmlread.h"

#include "cinitlanguage.h"
#include "cnvddevice.h"
#include "cnvddevicehandle.h"
#include "qtvwallscene.h"
#include "decodercall.h"
#include "modalseam.h"
#include "passwordcipher.h"
#include "savedfile.h"
#include "threeway.h"
#include "tvwalllog.h"

#include <tinyxml.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

CMatrixSdkConnect *CMatrixSdkConnect::s_instance = nullptr;

namespace {

// The longest time the release waits for the decoders' calls to end, counted from the cut.
constexpr int kReleaseMs = 2000;
// How long the release lets the calls end before it cuts again the ones started since.
constexpr int kRecutMs = 100;
constexpr std::chrono::milliseconds kTick(2000);

int msUntil(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(qMax<qint64>(0, left.count()));
}

// Devices whose last reference went on another thread, waiting to be deleted on theirs. The
// lock also orders what that thread did with a device before its deletion.
std::mutex g_leftDevicesMutex;
std::vector<CMatrixDevice *> g_leftDevices;

void deleteLeftDevices()
{
    std::vector<CMatrixDevice *> left;
    {
        std::lock_guard<std::mutex> lock(g_leftDevicesMutex);
        left.swap(g_leftDevices);
    }
    for (CMatrixDevice *d : left)
        delete d;
}

// Devices live in the GUI thread: a last reference dropped elsewhere deletes it there.
void deleteDevice(CMatrixDevice *d)
{
    if (!d)
        return;
    if (QThread::currentThread() == d->thread()) {
        delete d;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_leftDevicesMutex);
        g_leftDevices.push_back(d);
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &deleteLeftDevices, Qt::QueuedConnection);
}

// The password as the list file keeps it: enciphered with the program's password cipher.
QString storedPassword(const QString &password)
{
    bool ok = false;
    const QString hex = encryptPasswordText(password, &ok);
    return ok ? hex : password; // longer than the cipher takes: kept as it is
}

// A password read from the list file: files of older versions hold it plain.
QString readPassword(const QString &text)
{
    QString plain;
    if (!text.isEmpty() && decryptPasswordText(text, &plain) && encryptPasswordText(plain) == text)
        return plain;
    return text;
}

// The list's texts are GB18030, the code page of the systems that write the list (its declaration
// names UTF-8 whatever its texts are): read and written so, never guessed per value.
QString listText(const char *bytes)
{
    return XmlRead::text(bytes, XmlRead::Encoding::Gb18030);
}

QByteArray listBytes(const QString &text)
{
    return XmlRead::bytes(text, XmlRead::Encoding::Gb18030);
}

QString attributeText(const TiXmlElement *e, const char *name)
{
    return listText(e->Attribute(name));
}

int attributeInt(const TiXmlElement *e, const char *name)
{
    int v = 0;
    e->QueryIntAttribute(name, &v);
    return v;
}

// The id of an element of the list, or empty.
QString elementId(const TiXmlElement *e)
{
    const char *id = e->Attribute("id");
    return id ? QString::fromUtf8(id) : QString();
}

using ListValues = CMatrixSdkConnect::ListValues;

// The former addresses an element holds: a list of addresses, the device's own address left out.
QStringList elementFormerIps(const TiXmlElement *e, const QString &ip)
{
    static const QRegularExpression between(QStringLiteral("[,;\\s]+"));
    const QStringList written = attributeText(e, "formerIp").split(between, Qt::SkipEmptyParts);
    return CMatrixDevice::FormerIpsAfter(written, QString(), ip);
}

int webPortReadBack(int stored)
{
    return stored >= 1 && stored <= 65535 ? stored : CQvMatrix::kDefaultWebPort;
}

// A device's values as the list file means them: texts decoded, numbers read, the password
// deciphered, a web matrix's port as the matrix reads it (a decoder keeps none). Two spellings of
// one value (a plain and an enciphered password, "02" and "2") are one value.
ListValues elementValues(const TiXmlElement *e)
{
    ListValues v;
    v.title = attributeText(e, "title");
    v.ip = attributeText(e, "ip");
    v.user = attributeText(e, "user");
    v.password = readPassword(attributeText(e, "password"));
    v.row = attributeInt(e, "row");
    v.column = attributeInt(e, "column");
    v.vender = attributeInt(e, "vender");
    v.port = CMatrixDevice::IsWebMatrixKind(v.vender) ? webPortReadBack(attributeInt(e, "port")) : 0;
    v.former = elementFormerIps(e, v.ip);
    return v;
}

ListValues deviceValues(const CMatrixDevice *d)
{
    ListValues v;
    v.title = d->GetTitle();
    v.ip = d->GetIp();
    v.user = d->GetUser();
    v.password = d->GetPassword();
    v.row = d->GetRow();
    v.column = d->GetColumn();
    v.vender = d->GetVender();
    v.port = d->IsWebMatrix() ? d->GetPort() : 0;
    v.former = CMatrixDevice::FormerIpsAfter(d->GetFormerIps(), QString(), v.ip);
    return v;
}

// The former addresses of a device both writers may have changed: an address a side added stays,
// one a side let go (given to the device again, or taken out of the file by hand) goes, and a new
// address a side gave the device that the merge did not take (both gave one) is a former one:
// boxes of the TV wall schemes placed with it on that side still find the device.
QStringList mergedFormerIps(const ListValues &was, const ListValues &there, const ListValues &mine, const QString &ip)
{
    const auto holds = [](const QStringList &list, const QString &ip) {
        return std::any_of(list.cbegin(), list.cend(), [&ip](const QString &held) { return CMatrixDevice::SameIp(held, ip); });
    };
    QStringList merged;
    for (const QString &had : mine.former + there.former) {
        const bool kept = holds(mine.former, had) && holds(there.former, had);
        if (kept || !holds(was.former, had))
            merged << had;
    }
    for (const QString &given : {there.ip, mine.ip})
        if (!CMatrixDevice::SameIp(given, was.ip))
            merged = CMatrixDevice::FormerIpsAfter(merged, given, ip);
    return CMatrixDevice::FormerIpsAfter(merged, QString(), ip);
}

// One field seen from three sides: a value only the other writer changed since the read comes
// into this program's record, and one only this program changed is its own to write. Where both
// changed it to other values, this program's stays only when the operator chose to keep it.
template <typename T>
bool takeTheirs(const T &base, const T &theirs, T &mine, bool keepMine)
{
    if (threeway::of(base, mine, theirs).mineGoes(keepMine) || theirs == mine)
        return false;
    mine = theirs;
    return true;
}

template <typename T>
bool changedBoth(const T &base, const T &theirs, const T &mine)
{
    return threeway::of(base, mine, theirs).both;
}

// The values both writers changed since the read, each to another value: the texts of their
// labels on the device's dialog (the port: a web matrix's of one kind on both sides).
QStringList fieldsChangedBoth(const ListValues &was, const ListValues &there, const ListValues &mine)
{
    QStringList names;
    const auto name = [&names](const char *key) {
        QString text = CInitLanguage::text(key).trimmed();
        while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
            text.chop(1);
        names << text;
    };
    if (changedBoth(was.title, there.title, mine.title))
        name(LANGKEY("Device Name:"));
    if (changedBoth(was.ip, there.ip, mine.ip))
        name(LANGKEY("IP/Domain:"));
    if (changedBoth(was.user, there.user, mine.user))
        name(LANGKEY("User name:"));
    if (changedBoth(was.password, there.password, mine.password))
        name(LANGKEY("password:"));
    if (changedBoth(was.row, there.row, mine.row))
        name(LANGKEY("row:"));
    if (changedBoth(was.column, there.column, mine.column))
        name(LANGKEY("column:"));
    if (changedBoth(was.vender, there.vender, mine.vender))
        name(LANGKEY("type:"));
    else if (there.vender == mine.vender && changedBoth(was.port, there.port, mine.port))
        name(LANGKEY("Decoder.Port"));
    return names;
}

// Values are written only where they do not read back as the device's own: an unchanged value
// keeps its bytes (its encoding, its form).
void putText(TiXmlElement *e, const char *name, const QString &value)
{
    if (attributeText(e, name) != value)
        e->SetAttribute(name, listBytes(value).constData());
}

void putInt(TiXmlElement *e, const char *name, int value)
{
    if (attributeInt(e, name) != value)
        e->SetAttribute(name, value);
}

// Writes the values onto the element where they do not read back as they are.
void putValues(TiXmlElement *e, const ListValues &v, bool encipher)
{
    putText(e, "ip", v.ip);
    putText(e, "title", v.title);
    putText(e, "user", v.user);
    // Enciphered where a write is made, also where an older file held it plain.
    const QString password = storedPassword(v.password);
    const QString stored = attributeText(e, "password");
    if (stored != password && (encipher || readPassword(stored) != v.password))
        e->SetAttribute("password", listBytes(password).constData());
    putInt(e, "row", v.row);
    putInt(e, "column", v.column);
    putInt(e, "vender", v.vender);
    if (!CMatrixDevice::SameIps(elementFormerIps(e, v.ip), v.former)) {
        if (v.former.isEmpty())
            e->RemoveAttribute("formerIp");
        else
            e->SetAttribute("formerIp", listBytes(v.former.join(QLatin1Char(','))).constData());
    }
    if (CMatrixDevice::IsWebMatrixKind(v.vender)) {
        // A stored port the matrix cannot use reads back as its default.
        if (webPortReadBack(attributeInt(e, "port")) != v.port)
            e->SetAttribute("port", v.port);
    }
    // A decoder keeps no port: the element's stays as it is.
}

TiXmlElement newDeviceElement(const CMatrixDevice *d)
{
    TiXmlElement e("Device");
    e.SetAttribute("id", d->GetId().toUtf8().constData());
    e.SetAttribute("ip", listBytes(d->GetIp()).constData());
    e.SetAttribute("manufacturer", 30);
    e.SetAttribute("title", listBytes(d->GetTitle()).constData());
    e.SetAttribute("user", listBytes(d->GetUser()).constData());
    e.SetAttribute("password", listBytes(storedPassword(d->GetPassword())).constData());
    e.SetAttribute("row", d->GetRow());
    e.SetAttribute("column", d->GetColumn());
    e.SetAttribute("vender", d->GetVender());
    e.SetAttribute("port", d->GetPort());
    const QStringList former = deviceValues(d).former;
    if (!former.isEmpty())
        e.SetAttribute("formerIp", listBytes(former.join(QLatin1Char(','))).constData());
    return e;
}

// A new device's element put among the elements taken (by id), in the order of ids: before the
// device of the next id, else after the last device taken; entered into taken.
TiXmlElement *placeInIdOrder(TiXmlElement *root, QMap<QString, TiXmlElement *> &taken, const CMatrixDevice *d)
{
    const QString id = d->GetId();
    TiXmlNode *placed = nullptr;
    const auto next = taken.upperBound(id);
    if (next != taken.end()) {
        placed = root->InsertBeforeChild(next.value(), newDeviceElement(d));
    } else {
        TiXmlElement *last = nullptr;
        for (TiXmlElement *e = root->FirstChildElement(); e; e = e->NextSiblingElement())
            if (std::find(taken.begin(), taken.end(), e) != taken.end())
                last = e;
        placed = last ? root->InsertAfterChild(last, newDeviceElement(d)) : root->InsertEndChild(newDeviceElement(d));
    }
    TiXmlElement *element = placed ? placed->ToElement() : nullptr;
    if (element)
        taken.insert(id, element);
    return element;
}

std::unique_ptr<TiXmlDocument> newListDocument()
{
    auto doc = std::make_unique<TiXmlDocument>();
    doc->LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    doc->LinkEndChild(new TiXmlElement("DeviceList"));
    return doc;
}

} // namespace

struct CMatrixSdkConnect::KeepAlives
{
    std::mutex mutex;
    std::condition_variable ended;
    QSet<CMatrixDevice *> running;
    bool closing = false;
};

CMatrixSdkConnect *CMatrixSdkConnect::instance()
{
    if (!s_instance)
        s_instance = new CMatrixSdkConnect;
    return s_instance;
}

void CMatrixSdkConnect::release()
{
    delete s_instance;
    s_instance = nullptr;
}

void CMatrixSdkConnect::shutdown()
{
    // The task worker's call in flight is cut first, so that its release does not wait for it.
    if (s_instance)
        s_instance->closeConnections();
    CNvdDeviceHandle::release();
    release();
}

CMatrixSdkConnect::CMatrixSdkConnect() : m_keepAlives(std::make_shared<KeepAlives>())
{
    // A decoder of this list that the organisation does not hold is named by its title here
    // (the merge questions of the TV wall schemes name it so), as its box on the page is.
    CClient::setDeviceTitleLookup([](const QString &id, bool *found) {
        const QSharedPointer<CMatrixDevice> d = s_instance ? s_instance->device(id) : QSharedPointer<CMatrixDevice>();
        *found = !d.isNull();
        return d ? d->GetTitle() : QString();
    });
    // A scheme's entry names its decoder by the placing workstation's id and the decoder's
    // address: the questions name the decoder the box finds here.
    CClient::setPlacedDecoderName(&CDecoderItem::nameFor);
}

CMatrixSdkConnect::~CMatrixSdkConnect()
{
    CClient::setDeviceTitleLookup(nullptr);
    CClient::setPlacedDecoderName(nullptr);
    closeConnections();
    const auto deadline = m_cutAt + std::chrono::milliseconds(kReleaseMs);
    wait(); // a pass started by hand ends at the closing
    QMap<QString, QSharedPointer<CMatrixDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        if (!saveIfChanged()) // at exit, asked by nobody: a notice
            WriteFailures::report(listPath());
        std::lock_guard<std::mutex> lookup(m_lookupMutex);
        devices.swap(m_devices);
    }
    // The cut calls end at once. A call that started just before the cut reached it (a login
    // past its device's check) is cut again, until none is left or the time is up.
    for (;;) {
        const bool ended = waitForDecoderCalls(qMin(kRecutMs, msUntil(deadline)))
                           && waitForKeepAliveCalls(qMin(kRecutMs, msUntil(deadline)));
        if (ended || msUntil(deadline) == 0)
            break;
        NetworkHdCancelAll();
    }
    devices.clear();
    // Devices whose calls ended meanwhile are deleted now, not by an event loop that may not
    // run again.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        deleteLeftDevices();
}

void CMatrixSdkConnect::closeConnections()
{
    {
        std::lock_guard<std::mutex> lock(m_keepAlives->mutex);
        if (m_keepAlives->closing)
            return;
        m_keepAlives->closing = true;
    }
    m_cutAt = std::chrono::steady_clock::now();
    m_keepAlives->ended.notify_all();
    if (m_ticker.joinable())
        m_ticker.join();
    QList<QSharedPointer<CMatrixDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(m_lookupMutex);
        devices = m_devices.values();
    }
    // No device starts a call from here on; the calls under way, a login waiting for its
    // decoder included, end now.
    for (const QSharedPointer<CMatrixDevice> &d : qAsConst(devices)) {
        if (d)
            d->SetRemoved();
    }
    NetworkHdCancelAll();
    // Side by side, so that the slowest decoder bounds the time, not their sum.
    for (const QSharedPointer<CMatrixDevice> &d : qAsConst(devices))
        letGo(d);
}

void CMatrixSdkConnect::letGo(const QSharedPointer<CMatrixDevice> &d)
{
    if (!d)
        return;
    d->SetRemoved();
    callDetached(d, [](CMatrixDevice *gone) { gone->Logout(); });
}

QString CMatrixSdkConnect::listPath()
{
    return CInitLanguage::instance()->appPath() + QStringLiteral("/MatrixDeviceList.xml");
}

QString CMatrixSdkConnect::unreadableListPath()
{
    return listPath() + QStringLiteral(".unread");
}

void CMatrixSdkConnect::start()
{
    LoadDeviceList();
    {
        std::lock_guard<std::mutex> lock(m_keepAlives->mutex);
        if (m_keepAlives->closing)
            return;
    }
    if (m_ticker.joinable())
        return;
    prepareDecoderCalls(); // the pools belong to the GUI thread: made there
    const std::shared_ptr<KeepAlives> state = m_keepAlives;
    m_ticker = std::thread([this, state] {
        auto next = std::chrono::steady_clock::now() + kTick;
        std::unique_lock<std::mutex> lock(state->mutex);
        while (!state->ended.wait_until(lock, next, [&] { return state->closing; })) {
            lock.unlock();
            startKeepAlives();
            lock.lock();
            // A tick that came late is not made up for: the next one follows it by a period.
            next += kTick;
            const auto now = std::chrono::steady_clock::now();
            if (next <= now)
                next = now + kTick;
        }
    });
}

void CMatrixSdkConnect::run()
{
    keepAlivePass();
}

void CMatrixSdkConnect::startKeepAlives()
{
    QList<QSharedPointer<CMatrixDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(m_lookupMutex);
        devices = m_devices.values();
    }
    const std::shared_ptr<KeepAlives> state = m_keepAlives;
    for (const QSharedPointer<CMatrixDevice> &d : qAsConst(devices)) {
        if (!d || d->IsRemoved())
            continue;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->closing)
                return;
            if (state->running.contains(d.data()))
                continue; // its last keep-alive still runs
            state->running.insert(d.data());
        }
        // The task holds the device: one removed meanwhile stays alive until its keep-alive has
        // returned, and is left alone by it.
        startKeepAliveCall([state, d] {
            d->KeepAlive();
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->running.remove(d.data());
            }
            state->ended.notify_all();
        });
    }
}

void CMatrixSdkConnect::keepAlivePass()
{
    startKeepAlives();
    std::unique_lock<std::mutex> lock(m_keepAlives->mutex);
    m_keepAlives->ended.wait(lock, [this] { return m_keepAlives->closing || m_keepAlives->running.isEmpty(); });
}

void CMatrixSdkConnect::callDetached(const QSharedPointer<CMatrixDevice> &d, std::function<void(CMatrixDevice *)> call)
{
    if (!d)
        return;
    // The task holds the device until the call has returned; a last reference dropped there
    // deletes the device later on the GUI thread, where it lives.
    startDecoderCall([d, call = std::move(call)] { call(d.data()); });
}

void CMatrixSdkConnect::loginDetached(const QSharedPointer<CMatrixDevice> &d, std::function<void(CMatrixDevice *)> call)
{
    if (d)
        startKeepAliveCall([d, call = std::move(call)] { call(d.data()); });
}

void CMatrixSdkConnect::StartReLogin(const QString &id)
{
    loginDetached(device(id), [](CMatrixDevice *d) { d->ReLogin(); });
}

QSharedPointer<CMatrixDevice> CMatrixSdkConnect::device(const QString &id) const
{
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    return m_devices.value(id);
}

bool CMatrixSdkConnect::AddDevice(const QString &id, const QString &title, const QString &ip, const QString &user,
                                  const QString &password, int row, int column, int vender, int port,
                                  const QStringList &formerIps)
{
    QSharedPointer<CMatrixDevice> replaced;
    QSharedPointer<CMatrixDevice> added;
    ListValues v;
    v.title = title;
    v.ip = ip;
    v.user = user;
    v.password = password;
    v.row = row;
    v.column = column;
    v.vender = vender;
    v.port = port;
    v.former = CMatrixDevice::FormerIpsAfter(formerIps, QString(), ip);
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        added = insertDevice(id, v, &replaced);
    }
    if (!added)
        return false;
    // Added by the operator: written whatever the file holds under the id now.
    const bool addedBefore = m_addedHere.contains(id);
    m_addedHere.insert(id);
    // Not under the map's lock: the save may ask the operator.
    m_listSaved = SaveDeviceList();
    if (!m_listSaved) {
        // A device the list file does not hold would be gone at the next start, and its id
        // given to another device: it is not added, and what the id named stays.
        if (!addedBefore)
            m_addedHere.remove(id);
        {
            std::lock_guard<std::mutex> lock(m_mapMutex);
            std::lock_guard<std::mutex> lookup(m_lookupMutex);
            if (m_devices.value(id) == added) {
                if (replaced)
                    m_devices.insert(id, replaced);
                else
                    m_devices.remove(id);
            }
        }
        letGo(added);
        return false;
    }
    letGo(replaced); // no longer reachable: logged out off the GUI thread
    emit deviceAdded(id);
    return true;
}

QSharedPointer<CMatrixDevice> CMatrixSdkConnect::insertDevice(const QString &id, const ListValues &v,
                                                              QSharedPointer<CMatrixDevice> *replaced)
{
    const int vender = v.vender, port = v.port;
    CMatrixDevice *d = nullptr;
    if (vender == 0) {
        auto *nvd = new CNvdDevice;
        connect(nvd, &CNvdDevice::Sig_MatrixDeviceConfigChanged, this, &CMatrixSdkConnect::Sig_MatrixDeviceConfigChanged);
        connect(nvd, &CNvdDevice::Sig_UpdateWindowState, this, &CMatrixSdkConnect::Sig_UpdateWindowState);
        d = nvd;
    } else if (CMatrixDevice::IsWebMatrixKind(vender)) {
        d = new CQvMatrix;
        // No port (a decoder made a web matrix, whose port is 0): the default web port.
        if (port >= 1 && port <= 65535)
            d->SetPort(port);
    } else {
        return {};
    }
    d->SetId(id);
    d->SetLoginInfo(v.ip, v.user, v.password);
    d->SetFormerIps(v.former);
    d->SetRow(v.row);
    d->SetColumn(v.column);
    d->SetTitle(v.title);
    d->SetVender(vender);
    QSharedPointer<CMatrixDevice> added(d, deleteDevice);
    std::lock_guard<std::mutex> lookup(m_lookupMutex);
    *replaced = m_devices.value(id);
    m_devices.insert(id, added);
    return added;
}

void CMatrixSdkConnect::RemoveDevice(const QString &id)
{
    QSharedPointer<CMatrixDevice> d;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        std::lock_guard<std::mutex> lookup(m_lookupMutex);
        const auto it = m_devices.find(id);
        if (it == m_devices.end())
            return;
        d = it.value();
        m_devices.erase(it);
        if (d)
            m_removedAddresses.insert(d->GetIp());
    }
    // A keep-alive that still holds the device leaves it alone from now on; the logout, off the
    // GUI thread, cuts a call in progress on its connection.
    letGo(d);
    emit deviceRemoved(id);
}

bool CMatrixSdkConnect::WasRemovedAt(const QString &ip) const
{
    std::lock_guard<std::mutex> lookup(m_lookupMutex);
    return m_removedAddresses.contains(ip);
}

CMatrixDevice *CMatrixSdkConnect::GetDevice(const QString &id) const
{
    return device(id).data();
}

QMap<QString, CMatrixDevice *> CMatrixSdkConnect::GetDeviceMap() const
{
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    QMap<QString, CMatrixDevice *> out;
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it)
        out.insert(it.key(), it.value().data());
    return out;
}

bool CMatrixSdkConnect::HasDevice(const QString &id) const
{
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    return m_devices.contains(id);
}

bool CMatrixSdkConnect::IsIpUsed(const QString &ip) const
{
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    for (const QSharedPointer<CMatrixDevice> &d : m_devices)
        if (d && d->GetIp() == ip)
            return true;
    return false;
}

void CMatrixSdkConnect::ParseStreamUrl(const QString &url, QString &deviceId, int &channel, int &streamType)
{
    static const QRegularExpression id(QStringLiteral("[0-9]{13}"));
    static const QRegularExpression channelPart(QStringLiteral("channel/[0-9]{1,2}/"));
    static const QRegularExpression streamPart(QStringLiteral("stream/[0-2]"));
    static const QRegularExpression number(QStringLiteral("[0-9]{1,2}"));
    static const QRegularExpression type(QStringLiteral("[0-2]"));
    const QRegularExpressionMatch m = id.match(url);
    if (m.hasMatch())
        deviceId = m.captured(0);
    const QRegularExpressionMatch c = channelPart.match(url);
    if (c.hasMatch())
        channel = number.match(c.captured(0)).captured(0).toInt();
    const QRegularExpressionMatch s = streamPart.match(url);
    if (s.hasMatch())
        streamType = type.match(s.captured(0)).captured(0).toInt();
}

void CMatrixSdkConnect::LoadDeviceList()
{
    auto doc = std::make_unique<TiXmlDocument>();
    const QString file = listPath();
    m_listUnreadable = false;
    m_listRead = true;
    m_listReadPath = file;
    TiXmlElement *root = nullptr;
    // Its character references are GB18030 bytes too, as its texts are read.
    if (XmlRead::load(*doc, file, XmlRead::Encoding::Gb18030) == XmlRead::State::Loaded)
        root = doc->FirstChildElement("DeviceList");
    if (!root) {
        noteUnreadableList();
        return;
    }
    // Nothing is written here: the file changes only when a device is added, edited or removed.
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        QMap<QString, const TiXmlElement *> elements;
        QMap<QString, ListValues> base;
        for (TiXmlElement *e = root->FirstChildElement("Device"); e; e = e->NextSiblingElement()) {
            // An element that names no device (no id or no kind) is not one: it stays as it is.
            const QString id = elementId(e);
            if (id.isEmpty() || !e->Attribute("vender"))
                continue;
            QSharedPointer<CMatrixDevice> replaced;
            if (!insertDevice(id, elementValues(e), &replaced))
                continue;
            // A later element of the same id replaces the device; the earlier one stays in the file.
            elements.insert(id, e);
            base.insert(id, elementValues(e));
            letGo(replaced);
        }
        m_listPrinted = printed(*doc);
        m_listDoc = std::move(doc);
        m_listElements = elements;
        m_listBase = base;
        noteListFileIds();
    }
    m_listSaved = true;
}

bool CMatrixSdkConnect::saveIfChanged()
{
    // A plain password of an older file is no change by itself.
    const QByteArray held = m_listDoc ? m_listPrinted : printed(*newListDocument());
    return printed(*listDocument(nullptr, false)) == held || saveList(false);
}

void CMatrixSdkConnect::noteUnreadableList()
{
    QFile file(listPath());
    if (!file.open(QIODevice::ReadOnly))
        return; // no file: an empty list
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return; // nothing in it to keep
    m_listUnreadable = true;
    qCWarning(lcTvWall) << "cannot read" << listPath();
    const uint key = qHash(bytes);
    if (m_unreadableTold.contains(key))
        return;
    m_unreadableTold.insert(key);
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                          CInitLanguage::text(LANGKEY("TvWall.Device list unreadable"))
                              .arg(QFileInfo(SavedFile::asidePath(listPath(), unreadableListPath())).fileName()),
                          QMessageBox::Ok);
}

bool CMatrixSdkConnect::keepUnreadableList()
{
    // An earlier copy that holds something else stays; this one goes beside it.
    return SavedFile::keepAside(listPath(), unreadableListPath(), true);
}

bool CMatrixSdkConnect::readListNow(std::unique_ptr<TiXmlDocument> *doc, QByteArray *unreadable) const
{
    auto read = std::make_unique<TiXmlDocument>();
    if (XmlRead::load(*read, listPath(), XmlRead::Encoding::Gb18030) == XmlRead::State::Loaded
        && read->FirstChildElement("DeviceList")) {
        *doc = std::move(read);
        return true;
    }
    doc->reset();
    QFile file(listPath());
    if (!file.open(QIODevice::ReadOnly))
        return true; // no file: nothing to keep
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    *unreadable = bytes;
    return false;
}

namespace {

// The element each device id of the list names, as the load takes them: a later element of an id
// is the one read.
QMap<QString, TiXmlElement *> deviceElements(TiXmlDocument *doc)
{
    QMap<QString, TiXmlElement *> out;
    TiXmlElement *root = doc ? doc->FirstChildElement("DeviceList") : nullptr;
    for (TiXmlElement *e = root ? root->FirstChildElement("Device") : nullptr; e; e = e->NextSiblingElement()) {
        const QString id = elementId(e);
        if (!id.isEmpty() && e->Attribute("vender"))
            out.insert(id, e);
    }
    return out;
}

} // namespace

bool CMatrixSdkConnect::SaveDeviceList()
{
    return saveList(true);
}

bool CMatrixSdkConnect::saveList(bool ask)
{
    if (m_listRead && m_listReadPath != listPath()) {
        // Another application folder: what was read belongs to the list of the folder before.
        m_listRead = false;
        m_listBase.clear();
        m_listElements.clear();
        m_listDoc.reset();
    }
    QMap<QString, QSharedPointer<CMatrixDevice>> devices;
    // A device another writer removed and this program changed: kept (true) or let go, as answered.
    QHash<QString, bool> keep;
    // A device both changed in the same values: this program's kept (true) or the other's taken,
    // as answered about the values the file held then.
    QHash<QString, bool> keepMine;
    QHash<QString, ListValues> answeredThere;
    std::unique_ptr<TiXmlDocument> now;
    for (;;) {
        QByteArray unreadable;
        if (!readListNow(&now, &unreadable)) {
            // Only a file told unreadable at the load goes aside, as told, before it is replaced;
            // one that became unreadable since (another writer's) is left as it is. A registry
            // that never read the list (not started) keeps it aside as a load would have told.
            if (m_listRead && !m_unreadableTold.contains(qHash(unreadable))) {
                qCWarning(lcTvWall) << "MatrixDeviceList.xml cannot be read now: it is not written over";
                return false;
            }
            if (!keepUnreadableList()) {
                qCWarning(lcTvWall) << "the unreadable MatrixDeviceList.xml could not be kept as" << unreadableListPath();
                return false;
            }
            now.reset();
        }
        {
            std::lock_guard<std::mutex> lock(m_lookupMutex);
            devices = m_devices;
        }
        const QMap<QString, TiXmlElement *> theirs = deviceElements(now.get());
        QStringList asked;
        for (const QSharedPointer<CMatrixDevice> &d : qAsConst(devices)) {
            const QString id = d ? d->GetId() : QString();
            if (!now || !d || !m_listBase.contains(id) || theirs.contains(id) || keep.contains(id) || m_asking.contains(id)
                || m_addedHere.contains(id))
                continue;
            if (deviceValues(d.data()) != m_listBase.value(id))
                asked << id;
        }
        // Values both changed: asked about, again where the file holds other values of them
        // since the answer.
        QList<QPair<QString, QStringList>> changedThere;
        for (const QSharedPointer<CMatrixDevice> &d : qAsConst(devices)) {
            const QString id = d ? d->GetId() : QString();
            const TiXmlElement *e = theirs.value(id);
            if (!e || !m_listBase.contains(id) || m_asking.contains(id) || m_addedHere.contains(id))
                continue;
            const ListValues was = m_listBase.value(id), there = elementValues(e), mine = deviceValues(d.data());
            const QStringList fields = fieldsChangedBoth(was, there, mine);
            if (fields.isEmpty())
                continue;
            if (answeredThere.contains(id) && answeredThere.value(id) == there)
                continue;
            changedThere.append({id, fields});
        }
        if ((asked.isEmpty() && changedThere.isEmpty()) || !ask)
            break;
        for (const QString &id : qAsConst(asked)) {
            const QSharedPointer<CMatrixDevice> d = devices.value(id);
            m_asking.insert(id);
            const int answer = ModalSeam::messageBox(
                QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")),
                CInitLanguage::text(LANGKEY("TvWall.Device removed by another program")).arg(d->GetTitle(), d->GetIp()),
                QMessageBox::Yes | QMessageBox::No, nullptr, QMessageBox::Yes);
            m_asking.remove(id);
            keep.insert(id, answer == QMessageBox::Yes);
        }
        for (const auto &changed : qAsConst(changedThere)) {
            const QSharedPointer<CMatrixDevice> d = devices.value(changed.first);
            const ListValues there = elementValues(theirs.value(changed.first));
            m_asking.insert(changed.first);
            const int answer = ModalSeam::messageBox(
                QMessageBox::Question, CInitLanguage::text(LANGKEY("System.Prompt")),
                CInitLanguage::text(LANGKEY("TvWall.Device changed by another program too"))
                    .arg(d->GetTitle(), d->GetIp(), changed.second.join(QStringLiteral(", "))),
                QMessageBox::Yes | QMessageBox::No, nullptr, QMessageBox::No);
            m_asking.remove(changed.first);
            keepMine.insert(changed.first, answer == QMessageBox::Yes);
            answeredThere.insert(changed.first, there);
        }
        // Read again: the other writer may have stored while the question stood.
    }

    // No list there (none, or nothing in it): nobody removed a device from it; the list is
    // written anew.
    const bool listThere = now != nullptr;
    if (!now)
        now = newListDocument();
    TiXmlElement *root = now->FirstChildElement("DeviceList");
    QMap<QString, TiXmlElement *> theirs = deviceElements(now.get());
    // Devices removed here: every element of their ids goes, none of them comes back.
    QSet<QString> removedHere;
    for (auto it = m_listBase.cbegin(); it != m_listBase.cend(); ++it)
        if (!devices.value(it.key()))
            removedHere.insert(it.key());
    for (TiXmlElement *e = root->FirstChildElement(); e;) {
        TiXmlElement *next = e->NextSiblingElement();
        if (removedHere.contains(elementId(e)))
            root->RemoveChild(e);
        e = next;
    }
    for (const QString &id : qAsConst(removedHere))
        theirs.remove(id);

    QMap<QString, TiXmlElement *> taken;
    QMap<QString, ListValues> base;
    QList<QSharedPointer<CMatrixDevice>> added;
    QList<QSharedPointer<CMatrixDevice>> goneThere;
    QList<QPair<QSharedPointer<CMatrixDevice>, ListValues>> followed;
    for (const QSharedPointer<CMatrixDevice> &d : qAsConst(devices)) {
        if (!d)
            continue;
        const QString id = d->GetId();
        const bool known = m_listBase.contains(id);
        TiXmlElement *e = theirs.value(id);
        if (m_asking.contains(id)) {
            // Asked about by a save that still waits for its answer: left as it is until then.
            if (known)
                base.insert(id, m_listBase.value(id));
            continue;
        }
        if (known && !e) {
            if (!listThere || m_addedHere.contains(id) || keep.value(id, false))
                added << d;
            else
                goneThere << d;
            continue;
        }
        if (!known && e) {
            if (m_listRead) {
                // Another writer gave the id of a device new here to one of its own since this
                // program read the list: not written over.
                qCWarning(lcTvWall) << "MatrixDeviceList.xml: another writer added a device of id" << id;
                return false;
            }
            // A registry that never read the list (not started) writes its devices over the
            // elements of their ids.
            putValues(e, deviceValues(d.data()), true);
            taken.insert(id, e);
            base.insert(id, deviceValues(d.data()));
            continue;
        }
        if (!known) {
            added << d;
            continue;
        }
        const ListValues was = m_listBase.value(id);
        const ListValues there = elementValues(e);
        const ListValues held = deviceValues(d.data());
        ListValues merged = held;
        // Values both changed, where nobody could be asked (at the exit): the file's stay.
        const bool mine = keepMine.value(id, false);
        if (!ask) {
            const QStringList fields = fieldsChangedBoth(was, there, merged);
            if (!fields.isEmpty())
                qCWarning(lcTvWall) << "MatrixDeviceList.xml: device" << id << "changed by another writer too, its values taken:"
                                    << fields;
        }
        bool took = false;
        took |= takeTheirs(was.title, there.title, merged.title, mine);
        took |= takeTheirs(was.ip, there.ip, merged.ip, mine);
        took |= takeTheirs(was.user, there.user, merged.user, mine);
        took |= takeTheirs(was.password, there.password, merged.password, mine);
        took |= takeTheirs(was.row, there.row, merged.row, mine);
        took |= takeTheirs(was.column, there.column, merged.column, mine);
        took |= takeTheirs(was.vender, there.vender, merged.vender, mine);
        if (merged.vender != d->GetVender())
            merged.port = there.port; // another kind there: its port with it
        else
            took |= takeTheirs(was.port, there.port, merged.port, mine);
        merged.former = mergedFormerIps(was, there, held, merged.ip);
        took |= !CMatrixDevice::SameIps(merged.former, held.former);
        putValues(e, merged, true);
        taken.insert(id, e);
        base.insert(id, merged);
        if (took)
            followed.append({d, merged});
    }
    for (const QSharedPointer<CMatrixDevice> &d : qAsConst(added)) {
        if (placeInIdOrder(root, taken, d.data()))
            base.insert(d->GetId(), deviceValues(d.data()));
    }
    // Devices another writer added since this program read the list: taken in once the file
    // holds them as written here.
    const QMap<QString, TiXmlElement *> addedThere = addedByAnother(theirs, devices, m_listBase);

    // This program's devices follow the file as the other writer left it, written or not.
    followFile(goneThere, followed);
    if (!goneThere.isEmpty() || !followed.isEmpty())
        emit deviceListFollowed();

    const QByteArray text = printed(*now);
    // The list holds the devices' passwords: for its owner only.
    if (!SavedFile::write(listPath(), text, true)) {
        qCWarning(lcTvWall) << "MatrixDeviceList.xml not saved";
        return false;
    }
    m_listUnreadable = false;
    m_listDoc = std::move(now);
    m_listElements.clear();
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        m_listElements.insert(it.key(), it.value());
    m_listBase = base;
    m_addedHere.clear();
    m_listPrinted = text;
    m_listRead = true;
    m_listReadPath = listPath();
    // Not at the exit (asked by nobody, the map's lock held): the devices go with the registry.
    if (ask && takeIn(addedThere))
        emit deviceListFollowed();
    noteListFileIds();
    return true;
}

bool CMatrixSdkConnect::takeIn(const QMap<QString, TiXmlElement *> &elements)
{
    bool any = false;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        const ListValues v = elementValues(it.value());
        QSharedPointer<CMatrixDevice> replaced;
        {
            std::lock_guard<std::mutex> lock(m_mapMutex);
            if (HasDevice(it.key()))
                continue;
            if (!insertDevice(it.key(), v, &replaced))
                continue; // a kind this program does not know: kept in the file as it is
        }
        letGo(replaced);
        m_listElements.insert(it.key(), it.value());
        m_listBase.insert(it.key(), v);
        any = true;
    }
    return any;
}

bool CMatrixSdkConnect::FollowDeviceList()
{
    if (!m_listRead || m_listReadPath != listPath())
        return false; // the next save reads the list of this folder
    std::unique_ptr<TiXmlDocument> now;
    QByteArray unreadable;
    if (!readListNow(&now, &unreadable) || !now)
        return false; // nothing to follow: the next save tells or keeps it
    const QByteArray text = printed(*now);
    if (text == m_listPrinted)
        return false;
    QMap<QString, QSharedPointer<CMatrixDevice>> devices;
    {
        std::lock_guard<std::mutex> lookup(m_lookupMutex);
        devices = m_devices;
    }
    const QMap<QString, TiXmlElement *> theirs = deviceElements(now.get());
    QMap<QString, ListValues> base = m_listBase;
    QList<QSharedPointer<CMatrixDevice>> goneThere;
    QList<QPair<QSharedPointer<CMatrixDevice>, ListValues>> followed;
    for (const QSharedPointer<CMatrixDevice> &d : qAsConst(devices)) {
        const QString id = d ? d->GetId() : QString();
        // Changed here (or asked about, or added) since the last write: the next save merges it.
        if (!d || !base.contains(id) || m_asking.contains(id) || m_addedHere.contains(id)
            || deviceValues(d.data()) != base.value(id))
            continue;
        const TiXmlElement *e = theirs.value(id);
        if (!e) {
            goneThere << d;
            base.remove(id);
            continue;
        }
        const ListValues there = elementValues(e);
        if (there != base.value(id)) {
            followed.append({d, there});
            base.insert(id, there);
        }
    }
    const QMap<QString, TiXmlElement *> addedThere = addedByAnother(theirs, devices, base);

    // What this program changed and has not written yet stays measured from what it read.
    m_listDoc = std::move(now);
    m_listPrinted = text;
    m_listBase = base;
    m_listElements.clear();
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        if (const TiXmlElement *e = theirs.value(it.key()))
            m_listElements.insert(it.key(), e);
    followFile(goneThere, followed);
    const bool took = takeIn(addedThere);
    noteListFileIds();
    if (!goneThere.isEmpty() || !followed.isEmpty() || took)
        emit deviceListFollowed();
    return !goneThere.isEmpty() || !followed.isEmpty() || took;
}

void CMatrixSdkConnect::followFile(const QList<QSharedPointer<CMatrixDevice>> &goneThere,
                                   const QList<QPair<QSharedPointer<CMatrixDevice>, ListValues>> &followed)
{
    for (const QSharedPointer<CMatrixDevice> &d : goneThere) {
        {
            std::lock_guard<std::mutex> lookup(m_lookupMutex);
            if (m_devices.value(d->GetId()) == d)
                m_devices.remove(d->GetId());
            m_removedAddresses.insert(d->GetIp());
        }
        letGo(d);
    }
    for (const auto &f : followed)
        followValues(f.first, f.second);
}

QMap<QString, TiXmlElement *> CMatrixSdkConnect::addedByAnother(const QMap<QString, TiXmlElement *> &theirs,
                                                                const QMap<QString, QSharedPointer<CMatrixDevice>> &devices,
                                                                const QMap<QString, ListValues> &base)
{
    QMap<QString, TiXmlElement *> added;
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it)
        if (!devices.contains(it.key()) && !base.contains(it.key()))
            added.insert(it.key(), it.value());
    return added;
}

void CMatrixSdkConnect::followValues(const QSharedPointer<CMatrixDevice> &d, const ListValues &v)
{
    const QString id = d->GetId();
    if (v.vender != d->GetVender()) {
        // Another kind there is another device: made anew under the id, as a load would make it.
        QSharedPointer<CMatrixDevice> replaced;
        if (insertDevice(id, v, &replaced))
            letGo(replaced);
        return;
    }
    d->SetFormerIps(v.former);
    d->SetRow(v.row);
    d->SetColumn(v.column);
    if (d->IsWebMatrix())
        d->SetPort(v.port);
    if (d->GetTitle() != v.title)
        d->SetTitle(v.title);
    if (d->GetIp() != v.ip || d->GetUser() != v.user || d->GetPassword() != v.password) {
        d->SetLoginInfo(v.ip, v.user, v.password);
        bool closing = false;
        {
            std::lock_guard<std::mutex> lock(m_keepAlives->mutex);
            closing = m_keepAlives->closing;
        }
        if (!closing)
            StartReLogin(id); // the new login data take effect at once
    }
}

void CMatrixSdkConnect::noteListFileIds()
{
    QSet<QString> ids;
    const TiXmlElement *root = m_listDoc ? m_listDoc->FirstChildElement("DeviceList") : nullptr;
    for (const TiXmlElement *e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
        if (e->Attribute("id"))
            ids.insert(elementId(e));
    // Kept for the run: an id the file held once (a device removed since, here or there) is not
    // given to another device, which a program that still holds the old one would take for it.
    std::lock_guard<std::mutex> lock(m_lookupMutex);
    m_listFileIds += ids;
}

QSet<QString> CMatrixSdkConnect::listFileIds() const
{
    QSet<QString> ids;
    {
        std::lock_guard<std::mutex> lock(m_lookupMutex);
        ids = m_listFileIds;
    }
    // Another program on the folder may have given ids since: a new device takes none of them.
    std::unique_ptr<TiXmlDocument> now;
    QByteArray unreadable;
    if (readListNow(&now, &unreadable) && now)
        for (const TiXmlElement *e = now->FirstChildElement("DeviceList")->FirstChildElement(); e; e = e->NextSiblingElement())
            if (e->Attribute("id"))
                ids.insert(elementId(e));
    return ids;
}

QByteArray CMatrixSdkConnect::printed(const TiXmlDocument &doc)
{
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return QByteArray(printer.CStr(), int(printer.Size()));
}

QByteArray CMatrixSdkConnect::deviceListText() const
{
    return printed(*listDocument(nullptr, true));
}

std::unique_ptr<TiXmlDocument> CMatrixSdkConnect::listDocument(QMap<QString, const TiXmlElement *> *elements,
                                                                bool encipher) const
{
    QMap<QString, QSharedPointer<CMatrixDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(m_lookupMutex);
        devices = m_devices;
    }
    std::unique_ptr<TiXmlDocument> doc;
    TiXmlElement *root = nullptr;
    // The registered devices' elements in the copy, which stand where the read ones stand.
    QMap<QString, TiXmlElement *> taken;
    QSet<QString> removed;
    if (m_listDoc) {
        doc = std::make_unique<TiXmlDocument>(*m_listDoc);
        root = doc->FirstChildElement("DeviceList");
        QHash<const TiXmlElement *, QString> idOf;
        for (auto it = m_listElements.begin(); it != m_listElements.end(); ++it) {
            idOf.insert(it.value(), it.key());
            if (!devices.value(it.key()))
                removed.insert(it.key());
        }
        const TiXmlElement *read = m_listDoc->FirstChildElement("DeviceList")->FirstChildElement();
        for (TiXmlElement *copy = root->FirstChildElement(); read && copy;
             read = read->NextSiblingElement(), copy = copy->NextSiblingElement())
            if (idOf.contains(read))
                taken.insert(idOf.value(read), copy);
        // A removed device goes with every element of its id: none of them comes back.
        for (TiXmlElement *e = root->FirstChildElement(); e;) {
            TiXmlElement *next = e->NextSiblingElement();
            if (removed.contains(elementId(e)))
                root->RemoveChild(e);
            e = next;
        }
        for (const QString &id : qAsConst(removed))
            taken.remove(id);
    } else {
        doc = newListDocument();
        root = doc->FirstChildElement("DeviceList");
    }
    for (const QSharedPointer<CMatrixDevice> &d : qAsConst(devices)) {
        if (!d)
            continue;
        const QString id = d->GetId();
        if (TiXmlElement *e = taken.value(id)) {
            putValues(e, deviceValues(d.data()), encipher);
            continue;
        }
        placeInIdOrder(root, taken, d.data());
    }
    if (elements)
        for (auto it = taken.begin(); it != taken.end(); ++it)
            elements->insert(it.key(), it.value());
    return doc;
}

void CMatrixSdkConnect::getInputList()
{
    QList<QSharedPointer<CMatrixDevice>> devices;
    {
        std::lock_guard<std::mutex> lock(m_lookupMutex);
        devices = m_devices.values();
    }
    for (const QSharedPointer<CMatrixDevice> &d : qAsConst(devices))
        callDetached(d, [](CMatrixDevice *device) { device->GetInputList(); });
}

// ---- Forwarders ----

#define FORWARD(fallback, call)                                                                                        \
    const QSharedPointer<CMatrixDevice> d = device(id);                                                                \
    if (!d)                                                                                                            \
        return fallback;                                                                                               \
    return d->call;

#define FORWARD_VOID(call)                                                                                             \
    const QSharedPointer<CMatrixDevice> d = device(id);                                                                \
    if (d)                                                                                                             \
        d->call;

void CMatrixSdkConnect::SetTitle(const QString &id, const QString &title) { FORWARD_VOID(SetTitle(title)) }
QString CMatrixSdkConnect::GetTitle(const QString &id) { FORWARD(QString(), GetTitle()) }
void CMatrixSdkConnect::SetRow(const QString &id, int row) { FORWARD_VOID(SetRow(row)) }
void CMatrixSdkConnect::SetColumn(const QString &id, int column) { FORWARD_VOID(SetColumn(column)) }
int CMatrixSdkConnect::GetRow(const QString &id) { FORWARD(0, GetRow()) }
int CMatrixSdkConnect::GetColumn(const QString &id) { FORWARD(0, GetColumn()) }
QString CMatrixSdkConnect::GetIp(const QString &id) { FORWARD(QString(), GetIp()) }
QString CMatrixSdkConnect::GetUser(const QString &id) { FORWARD(QString(), GetUser()) }
QString CMatrixSdkConnect::GetPassword(const QString &id) { FORWARD(QString(), GetPassword()) }

int CMatrixSdkConnect::GetRowColumn(const QString &id, int &rows, int &columns)
{
    if (const QSharedPointer<CMatrixDevice> d = device(id)) {
        rows = d->GetRow();
        columns = d->GetColumn();
    }
    return 0;
}

bool CMatrixSdkConnect::IsSingleScreen(const QString &id) { FORWARD(false, IsSingleScreen()) }

HdCanvas *CMatrixSdkConnect::GetWindowConfig(const QString &id)
{
    qCDebug(lcTvWall) << "GetWindowConfig" << id;
    FORWARD(nullptr, GetWindowConfig())
}

HdCanvasCopy CMatrixSdkConnect::GetWindowConfigCopy(const QString &id) { FORWARD(HdCanvasCopy(), GetWindowConfigCopy()) }

int CMatrixSdkConnect::WindowSplit(const QString &id, int window, int rows, int cols) { FORWARD(-1, WindowSplit(window, rows, cols)) }
int CMatrixSdkConnect::WindowJoint(const QString &id, int first, int second) { FORWARD(-1, WindowJoint(first, second)) }
int CMatrixSdkConnect::DoubleClickWall(const QString &id, int screen, int window, bool zoom) { FORWARD(-1, DoubleClickWall(screen, window, zoom)) }
int CMatrixSdkConnect::GetWindowInput(const QString &id, int window) { FORWARD(-1, GetWindowInput(window)) }
HdInputListNode *CMatrixSdkConnect::FindInput(const QString &id, int input) { FORWARD(nullptr, FindInput(input)) }
bool CMatrixSdkConnect::FindInputKey(const QString &id, int input, QByteArray &key) { FORWARD(false, FindInputKey(input, key)) }
bool CMatrixSdkConnect::VideoChange(const QString &id, int input, int channel, int window) { FORWARD(false, VideoChange(input, channel, window)) }
int CMatrixSdkConnect::AddInputByUrl(const QString &id, const char *url) { FORWARD(-1, AddInputByUrl(url)) }
int CMatrixSdkConnect::GetInputIdByUrl(const QString &id, const QString &sourceKey) { FORWARD(-1, GetInputIdByUrl(sourceKey)) }
HdScreen *CMatrixSdkConnect::FindScreen(const QString &id, int screen) { FORWARD(nullptr, FindScreen(screen)) }
int CMatrixSdkConnect::EditScreen(const QString &id, int screen, const std::function<void(HdScreen *)> &edit) { FORWARD(-1, EditScreen(screen, edit)) }
void CMatrixSdkConnect::FreeCanvas(const QString &id, HdCanvas *canvas) { FORWARD_VOID(FreeCanvas(canvas)) }
void CMatrixSdkConnect::FreeScreenList(const QString &id, HdScreen *screen) { FORWARD_VOID(FreeScreenList(screen)) }
void CMatrixSdkConnect::FreeWindowList(const QString &id, HdWindow *window) { FORWARD_VOID(FreeWindowList(window)) }
int CMatrixSdkConnect::DoubleClickScreen(const QString &id, int screen, int window, bool zoom) { FORWARD(-1, DoubleClickScreen(screen, window, zoom)) }
HdWinListNode *CMatrixSdkConnect::CreateTourConfig(const QString &id) { FORWARD(nullptr, CreateTourConfig()) }
HdTourListCopy CMatrixSdkConnect::CreateTourConfigCopy(const QString &id, bool *read)
{
    if (read)
        *read = false;
    FORWARD(HdTourListCopy(), CreateTourConfigCopy(read))
}
HdInputTurningNode *CMatrixSdkConnect::GetTourNodes(const QString &id, int window) { FORWARD(nullptr, GetTourNodes(window)) }
HdTourStepsCopy CMatrixSdkConnect::GetTourNodesCopy(const QString &id, int window) { FORWARD(HdTourStepsCopy(), GetTourNodesCopy(window)) }
void CMatrixSdkConnect::RemoveTourNode(const QString &id, int window, int input, int channel) { FORWARD_VOID(RemoveTourNode(window, input, channel)) }
void CMatrixSdkConnect::AddTourNode(const QString &id, int window, int input, int channel, int stay) { FORWARD_VOID(AddTourNode(window, input, channel, stay)) }
void CMatrixSdkConnect::RemoveTour(const QString &id, int window) { FORWARD_VOID(RemoveTour(window)) }
void CMatrixSdkConnect::SetTourNodes(const QString &id, int window, const HdInputTurningNode *steps) { FORWARD_VOID(SetTourNodes(window, steps)) }
void CMatrixSdkConnect::FreeTourList(const QString &id, HdWinListNode *list) { FORWARD_VOID(FreeTourList(list)) }
void CMatrixSdkConnect::FreeTourNodes(const QString &id, HdInputTurningNode *step) { FORWARD_VOID(FreeTourNodes(step)) }
bool CMatrixSdkConnect::FindTourOfInput(const QString &id, int input, int channel, int &window) { FORWARD(false, FindTourOfInput(input, channel, window)) }
int CMatrixSdkConnect::GetWindowTourState(const QString &id, int window) { FORWARD(-1, GetWindowTourState(window)) }
int CMatrixSdkConnect::GetInputIdByName(const QString &id, const char *name) { FORWARD(-1, GetInputIdByName(name)) }
int CMatrixSdkConnect::SaveTourConfig(const QString &id) { FORWARD(-1, SaveTourConfig()) }
bool CMatrixSdkConnect::InitScreen(const QString &id) { FORWARD(false, InitScreen()) }
int CMatrixSdkConnect::GetWindowStreamType(const QString &id, int window) { FORWARD(1, GetWindowStreamType(window)) }
int CMatrixSdkConnect::CloseVideo(const QString &id, int window) { FORWARD(0, CloseVideo(window)) }
int CMatrixSdkConnect::OpenVideo(const QString &id, int window) { FORWARD(0, OpenVideo(window)) }
int CMatrixSdkConnect::SendStreamRequest(const QString &id, int window) { FORWARD(-1, SendStreamRequest(window)) }
int CMatrixSdkConnect::StopStream(const QString &id, int window)
{
    // A device let go took the streams pushed to it with its connection: none is left to stop.
    FORWARD(0, StopStream(window))
}

int CMatrixSdkConnect::SendStream(const QString &id, int window, const char *data, int length)
{
    qCDebug(lcTvWall) << "CMatrixSdkConnect::SendStream strDeviceID" << id << " nWndID" << window << "nBufferLen" << length;
    FORWARD(-1, SendStream(window, data, length))
}

bool CMatrixSdkConnect::GetWindowVideo(const QString &id, QString &source, int &channel, QString &resolution, int window)
{
    FORWARD(false, GetWindowVideo(source, channel, resolution, window))
}

HdWindowStateNode *CMatrixSdkConnect::GetWindowsStateList(const QString &id) { FORWARD(nullptr, GetWindowsStateList()) }
HdWindowStateCopy CMatrixSdkConnect::GetWindowsStateCopy(const QString &id) { FORWARD(HdWindowStateCopy(), GetWindowsStateCopy()) }
int CMatrixSdkConnect::UpdateWindowsState(const QString &id) { FORWARD(-1, UpdateWindowsState()) }
int CMatrixSdkConnect::FindWindowOfInput(const QString &id, int input, int channel, int &window) { FORWARD(-1, FindWindowOfInput(input, channel, window)) }
int CMatrixSdkConnect::DeleteTourConfig(const QString &id) { FORWARD(-1, DeleteTourConfig()) }
int CMatrixSdkConnect::SetWindowConfigByXml(const QString &id, TiXmlElement *canvas) { FORWARD(-1, SetWindowConfigByXml(canvas)) }
int CMatrixSdkConnect::SetTourConfigByXml(const QString &id, TiXmlElement *tour) { FORWARD(-1, SetTourConfigByXml(tour)) }
int CMatrixSdkConnect::SetWindowVideoByXml(const QString &id, TiXmlElement *states) { FORWARD(-1, SetWindowVideoByXml(states)) }
int CMatrixSdkConnect::GetDeviceInfo(const QString &id) { FORWARD(0, GetDeviceInfo()) }
int CMatrixSdkConnect::SaveWindowConfig(const QString &id) { FORWARD(-1, SaveWindowConfig()) }

#undef FORWARD
#undef FORWARD_VOID
