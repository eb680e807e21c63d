#include "livelayoutfile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <cstdlib>
#include <tinyxml.h>

#include "cclient.h"
#include "cglobalregistry.h"
#include "cinitlanguage.h"
#include "cplaywndinfo.h"
#include "invokebyname.h"
#include "savedfile.h"
#include "serverport.h"
#include "textbytes.h"
#include "xmlread.h"

namespace {

// Grid operations of the video windows, asked by name so the shell does not depend on them.
int pageCount(QObject *grid)
{
    int n = 0;
    invokeByName(grid, "GetPageCount", Qt::DirectConnection, Q_RETURN_ARG(int, n));
    return n;
}

int pageWndCount(QObject *grid, int page)
{
    int n = 0;
    invokeByName(grid, "GetPageWndCount", Qt::DirectConnection, Q_RETURN_ARG(int, n), Q_ARG(int, page));
    return n;
}

int wndIndex(QObject *grid, void *hWnd)
{
    int n = -1;
    if (!invokeByName(grid, "GetWndIndex", Qt::DirectConnection, Q_RETURN_ARG(int, n),
                                   Q_ARG(void *, hWnd)))
        return -1;
    return n;
}

void *wndHandle(QObject *grid, int index)
{
    void *h = nullptr;
    invokeByName(grid, "GetWndHandle", Qt::DirectConnection, Q_RETURN_ARG(void *, h), Q_ARG(int, index));
    return h;
}

void setShowWndNum(QObject *grid, int count, int page)
{
    invokeByName(grid, "SetShowWndNum", Qt::DirectConnection, Q_ARG(int, count), Q_ARG(int, page),
                 Q_ARG(bool, true));
}

// Whole decimal number, 0 when the text is not one.
int wholeNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QByteArray local8(const QString &s) { return s.toLocal8Bit(); }

// Colour ("b:c:s:h") and fluency of a saved window, applied to its record.
void applyLook(CPlayWndInfo *info, const char *color, const char *fluency)
{
    if (!info)
        return;
    if (color) {
        const QStringList parts = QString::fromLocal8Bit(color).split(QLatin1Char(':'));
        auto part = [&parts](int i) { return i < parts.size() ? wholeNumber(parts.at(i)) : 0; };
        info->setColor(part(0), part(1), part(2), part(3));
    }
    if (fluency)
        info->m_nFluency = LiveLayoutFile::leadingInt(fluency);
}

// Map windows read while no map-mode grid existed (at start-up the map is not built yet): they
// wait for that grid, and are written back as they were while it never comes.
struct PendingMapWnd
{
    int number = -1;
    bool hasColor = false;
    bool hasFluency = false;
    QByteArray color;
    QByteArray fluency;
};
QList<PendingMapWnd> &pendingMapWnds()
{
    static QList<PendingMapWnd> list;
    return list;
}

void applyPendingMapWnds(QObject *mapGrid)
{
    CGlobalRegistry *reg = CGlobalRegistry::instance();
    const QList<PendingMapWnd> pending = pendingMapWnds();
    pendingMapWnds().clear();
    for (const PendingMapWnd &p : pending) {
        if (void *hWnd = wndHandle(mapGrid, p.number))
            applyLook(reg->getPlayWndInfo(hWnd), p.hasColor ? p.color.constData() : nullptr,
                      p.hasFluency ? p.fluency.constData() : nullptr);
    }
}

// Hands the waiting map windows to the map-mode grid once a window is shown while it exists.
class MapGridWatcher : public QObject
{
public:
    static void watch()
    {
        static QPointer<MapGridWatcher> watcher;
        if (!watcher && QCoreApplication::instance()) {
            watcher = new MapGridWatcher(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watcher);
        }
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (pendingMapWnds().isEmpty()) {
                deleteLater();
            } else if (QObject *mapGrid = CGlobalRegistry::findObject(QStringLiteral("MapDisplayBox"))) {
                applyPendingMapWnds(mapGrid);
                deleteLater();
            }
        }
        return false;
    }

private:
    using QObject::QObject;
};

// The login a layout belongs to: user name and server address as the login dialog set them, and
// the port in one spelling (a layout written under "09000" is that of 9000). A layout written
// without them (older files) belongs to none of the program's logins.
struct LoginKey
{
    QByteArray user, serverIp, serverPort;
};

LoginKey currentLogin()
{
    const LocalSettings &s = CClient::instance()->localSettings();
    return {local8(s.UserName), local8(s.ServerIP), local8(ServerPort::canonical(s.ServerPort))};
}

const char *const kOwnerAttributes[3] = {"User", "ServerIP", "ServerPort"};

// gb18030: the names as an older version wrote them under a Chinese code page (GB18030), not in
// the program's own bytes.
bool ownedBy(const TiXmlElement *monitor, const LoginKey &login, bool gb18030)
{
    const QByteArray *parts[3] = {&login.user, &login.serverIp, &login.serverPort};
    for (int i = 0; i < 3; ++i) {
        QByteArray value(monitor->Attribute(kOwnerAttributes[i]));
        if (i == 2)
            value = local8(ServerPort::canonical(QString::fromLocal8Bit(value)));
        const QByteArray wanted = gb18030 ? XmlRead::bytes(QString::fromLocal8Bit(*parts[i]), XmlRead::Encoding::Gb18030)
                                          : *parts[i];
        if (value != wanted)
            return false;
    }
    return true;
}

void setOwner(TiXmlElement *monitor, const LoginKey &login)
{
    const QByteArray *parts[3] = {&login.user, &login.serverIp, &login.serverPort};
    for (int i = 0; i < 3; ++i)
        if (!parts[i]->isEmpty())
            monitor->SetAttribute(kOwnerAttributes[i], parts[i]->constData());
}

// The file's "preview" element, when the file loads whole; null otherwise. unreadable, when
// given, tells whether a file is there that cannot be read.
TiXmlElement *loadedRoot(TiXmlDocument *doc, const QString &path, bool *unreadable = nullptr)
{
    const XmlRead::State state = XmlRead::load(*doc, path);
    if (unreadable)
        *unreadable = state == XmlRead::State::Unreadable;
    return state == XmlRead::State::Loaded ? doc->FirstChildElement("preview") : nullptr;
}

// What the login's layout held that the program does not write (attributes of other names,
// elements other than windows) goes back into its new layout as it was.
void keepUnknownParts(const TiXmlElement *before, TiXmlElement *monitor)
{
    if (!before)
        return;
    static const char *const written[] = {"Page", "WndCount", "bProj", "ProjName", "ProjId", "User", "ServerIP", "ServerPort"};
    for (const TiXmlAttribute *a = before->FirstAttribute(); a; a = a->Next())
        if (std::none_of(std::begin(written), std::end(written), [a](const char *n) { return std::strcmp(a->Name(), n) == 0; }))
            monitor->SetAttribute(a->Name(), a->Value());
    for (const TiXmlElement *e = before->FirstChildElement(); e; e = e->NextSiblingElement())
        if (std::strcmp(e->Value(), "Wnd") != 0)
            monitor->LinkEndChild(e->Clone());
}

// What a window of the login's layout held that the program does not write (attributes of other
// names, elements in it) goes back into the window of its number (and grid) as it was.
void keepUnknownWndParts(const TiXmlElement *before, TiXmlElement *monitor)
{
    if (!before)
        return;
    static const char *const written[] = {"WndNo", "isMap", "RealPlayType", "ChannelID", "PlayStatus", "DefaultColor", "Fluency"};
    const auto place = [](const TiXmlElement *wnd) {
        const char *isMap = wnd->Attribute("isMap");
        return qMakePair(LiveLayoutFile::leadingInt(wnd->Attribute("WndNo")), isMap && LiveLayoutFile::leadingInt(isMap) != 0);
    };
    QList<const TiXmlElement *> old;
    for (const TiXmlElement *e = before->FirstChildElement("Wnd"); e; e = e->NextSiblingElement("Wnd"))
        if (e->Attribute("WndNo"))
            old << e;
    for (TiXmlElement *wnd = monitor->FirstChildElement("Wnd"); wnd; wnd = wnd->NextSiblingElement("Wnd")) {
        const auto at = std::find_if(old.begin(), old.end(), [&](const TiXmlElement *e) { return place(e) == place(wnd); });
        if (at == old.end())
            continue;
        for (const TiXmlAttribute *a = (*at)->FirstAttribute(); a; a = a->Next())
            if (std::none_of(std::begin(written), std::end(written), [a](const char *n) { return std::strcmp(a->Name(), n) == 0; }))
                wnd->SetAttribute(a->Name(), a->Value());
        for (const TiXmlNode *n = (*at)->FirstChild(); n; n = n->NextSibling())
            wnd->LinkEndChild(n->Clone());
        old.erase(at);
    }
}

// The layout of the login in effect, or null: the one written with its names' bytes, else one
// written with them in GB18030. encoding, when given, is that of the layout's texts: each layout
// is written whole by one writer, so it is decided for the layout (one found by its names in
// GB18030 is GB18030 throughout).
TiXmlElement *ownMonitor(TiXmlElement *root, const LoginKey &login, XmlRead::Encoding *encoding = nullptr)
{
    for (const bool gb18030 : {false, true})
        for (TiXmlElement *m = root ? root->FirstChildElement("monitor") : nullptr; m; m = m->NextSiblingElement("monitor"))
            if (ownedBy(m, login, gb18030)) {
                if (encoding)
                    *encoding = gb18030 ? XmlRead::Encoding::Gb18030 : XmlRead::encodingOf(*m);
                return m;
            }
    return nullptr;
}

} // namespace

namespace LiveLayoutFile {

QString defaultPath()
{
    return CClient::appPath() + QStringLiteral("/preview.xml");
}

int leadingInt(const char *text)
{
    if (!text)
        return 0;
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    const char *p = text;
    if (*p == '+' || *p == '-')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 0;
    return int(std::strtol(text, nullptr, 10));
}

bool save(const QString &path)
{
    QObject *grid = CGlobalRegistry::findObject(QStringLiteral("DisplayBox"));
    if (!grid)
        return true;
    QObject *mapGrid = CGlobalRegistry::findObject(QStringLiteral("MapDisplayBox"));
    CGlobalRegistry *reg = CGlobalRegistry::instance();

    if (QWidget *group = reg->m_tourPlanGroup) {
        int state = 0;
        invokeByName(group, "runState", Qt::DirectConnection, Q_RETURN_ARG(int, state));
        invokeByName(group, "changeTourPlanState", Qt::DirectConnection, Q_ARG(int, 0));
        invokeByName(group, "saveState", Qt::DirectConnection, Q_ARG(int, state));
    }

    // One layout per login: the layouts of other logins, and whatever else the file holds, are
    // written back as they were read; this login's takes the place of the one it had.
    const LoginKey login = currentLogin();
    TiXmlDocument before;
    bool unreadable = false;
    TiXmlElement *oldRoot = loadedRoot(&before, path, &unreadable);
    // A file that cannot be read (another root, or bytes the reader refuses) is kept beside the
    // new one, never replaced unseen (not kept, the file is not written and the caller tells).
    if ((unreadable || (before.RootElement() && !oldRoot)) && !SavedFile::keepAside(path, path + QStringLiteral(".unread")))
        return false;
    TiXmlElement *replaced = ownMonitor(oldRoot, login);
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto *root = new TiXmlElement("preview");
    doc.LinkEndChild(root);
    auto *monitor = new TiXmlElement("monitor");
    bool placed = false;
    for (const TiXmlNode *n = oldRoot ? oldRoot->FirstChild() : nullptr; n; n = n->NextSibling()) {
        if (n == replaced) {
            root->LinkEndChild(monitor);
            placed = true;
        } else {
            root->LinkEndChild(n->Clone());
        }
    }
    if (!placed)
        root->LinkEndChild(monitor);

    const int pages = pageCount(grid);
    monitor->SetAttribute("Page", pages);
    QStringList counts;
    for (int i = 0; i < pages; ++i)
        counts << QString::number(pageWndCount(grid, i));
    monitor->SetAttribute("WndCount", pages > 0 ? local8(counts.join(QLatin1Char(','))).constData() : "0");
    const bool proj = reg->m_planState == 1;
    monitor->SetAttribute("bProj", proj ? 1 : 0);
    monitor->SetAttribute("ProjName", proj ? local8(reg->m_planTaskName).constData() : "");
    // The task itself, which a rename does not change and a later task of its name is not.
    if (proj && reg->m_planTaskId >= 0)
        monitor->SetAttribute("ProjId", reg->m_planTaskId);
    setOwner(monitor, login);

    if (mapGrid && !pendingMapWnds().isEmpty())
        applyPendingMapWnds(mapGrid);
    const int defaultFluency = CClient::instance()->localSettings().DefaultFluency;
    for (auto it = reg->m_liveWnds.constBegin(); it != reg->m_liveWnds.constEnd(); ++it) {
        CPlayWndInfo *info = it.value();
        if (!info)
            continue;
        int number = wndIndex(grid, it.key());
        // A window in its reconnect countdown, waiting for its device, or closed by a server
        // loss until the restore still plays its channel.
        const WndPurpose shown = info->purpose();
        const bool operatorWnd = shown.valid && shown.openType == 1;
        if (!operatorWnd && !info->m_bColorSet)
            continue;
        auto *wnd = new TiXmlElement("Wnd");
        if (number == -1 && mapGrid) {
            wnd->SetAttribute("isMap", 1);
            number = wndIndex(mapGrid, info->m_hWnd);
        }
        wnd->SetAttribute("WndNo", number);
        monitor->LinkEndChild(wnd);
        if (operatorWnd) {
            wnd->SetAttribute("RealPlayType", shown.stream);
            wnd->SetAttribute("ChannelID", local8(shown.channelId).constData());
            wnd->SetAttribute("PlayStatus", 1);
        }
        if (info->m_bColorSet) {
            const QString color = QStringLiteral("%1:%2:%3:%4")
                                      .arg(info->m_nBrightness)
                                      .arg(info->m_nContrast)
                                      .arg(info->m_nSaturation)
                                      .arg(info->m_nHue);
            wnd->SetAttribute("DefaultColor", local8(color).constData());
        }
        const int fluency = info->m_nPlayKind == 0 && shown.valid ? shown.fluency : info->m_nFluency;
        // -1: no level was ever set, which a start reads as the default.
        if (fluency != defaultFluency && fluency != -1)
            wnd->SetAttribute("Fluency", fluency);
    }
    for (const PendingMapWnd &p : qAsConst(pendingMapWnds())) {
        auto *wnd = new TiXmlElement("Wnd");
        wnd->SetAttribute("isMap", 1);
        wnd->SetAttribute("WndNo", p.number);
        if (p.hasColor)
            wnd->SetAttribute("DefaultColor", p.color.constData());
        if (p.hasFluency)
            wnd->SetAttribute("Fluency", p.fluency.constData());
        monitor->LinkEndChild(wnd);
    }
    keepUnknownWndParts(replaced, monitor);
    keepUnknownParts(replaced, monitor);
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return SavedFile::write(path, QByteArray(printer.CStr(), int(printer.Size())));
}

bool anyChannelOpen()
{
    // A window closed by the server's loss is still the operator's, but shows nothing.
    for (const CPlayWndInfo *info : qAsConst(CGlobalRegistry::instance()->m_liveWnds))
        if (info && info->m_nOpenType == 1 && (info->m_nPlayHandle != 0 || info->isWaiting()))
            return true;
    return false;
}

void restore(const QString &path, bool reopen, bool afterLoss)
{
    QObject *grid = CGlobalRegistry::findObject(QStringLiteral("DisplayBox"));
    if (!grid)
        return;
    QObject *mapGrid = CGlobalRegistry::findObject(QStringLiteral("MapDisplayBox"));
    CGlobalRegistry *reg = CGlobalRegistry::instance();

    // Only the layout this login saved: another user's windows and running plan are not its own,
    // nor the map windows of an earlier login's layout still waiting for the map.
    pendingMapWnds().clear();
    TiXmlDocument doc;
    XmlRead::Encoding encoding = XmlRead::Encoding::Utf8;
    TiXmlElement *monitor = ownMonitor(loadedRoot(&doc, path), currentLogin(), &encoding);
    if (!monitor)
        return;

    bool restartPlan = false;
    QString planName;
    int planId = -1;
    if (const char *proj = monitor->Attribute("bProj")) {
        if (leadingInt(proj) != 0) {
            const char *id = monitor->Attribute("ProjId");
            if (id && std::isdigit(static_cast<unsigned char>(*id)))
                planId = leadingInt(id);
            const char *name = monitor->Attribute("ProjName");
            const QByteArray raw(name);
            // Held like a 256-byte field: at most 255 bytes, cut between characters of the
            // layout's encoding.
            const QByteArray bytes = TextBytes::cut(raw, 255, XmlRead::codec(encoding));
            restartPlan = planId >= 0 || !(name && bytes.isEmpty());
            planName = XmlRead::text(bytes.constData(), encoding);
        }
    }

    const char *pageText = monitor->Attribute("Page");
    if (!pageText)
        return;
    const char *countText = monitor->Attribute("WndCount");
    const QStringList counts = QString::fromLocal8Bit(countText ? countText : "").split(QLatin1Char(','));
    const int pages = qMin(leadingInt(pageText), int(counts.size()));
    if (pages <= 0)
        return;
    for (int i = 0; i < pages; ++i) {
        const int count = wholeNumber(counts.at(i));
        if (count != 0)
            setShowWndNum(grid, count, i);
    }
    reg->m_liveSplitCount = pageWndCount(grid, 0);

    // Elements other than windows are not the program's: they are kept, not read.
    for (TiXmlElement *e = monitor->FirstChildElement("Wnd"); e; e = e->NextSiblingElement("Wnd")) {
        const char *no = e->Attribute("WndNo");
        if (!no)
            return;
        const char *isMap = e->Attribute("isMap");
        const bool mapWnd = isMap && leadingInt(isMap) != 0;
        const char *color = e->Attribute("DefaultColor");
        const char *fluency = e->Attribute("Fluency");
        if (mapWnd && !mapGrid) {
            // Not a live window's look: kept for the map-mode grid.
            PendingMapWnd p;
            p.number = leadingInt(no);
            p.hasColor = color != nullptr;
            p.color = color;
            p.hasFluency = fluency != nullptr;
            p.fluency = fluency;
            pendingMapWnds().append(p);
            MapGridWatcher::watch();
            continue;
        }
        QObject *owner = mapWnd ? mapGrid : grid;
        void *hWnd = wndHandle(owner, leadingInt(no));
        if (!hWnd)
            continue;
        CPlayWndInfo *record = reg->getPlayWndInfo(hWnd);
        applyLook(record, color, fluency);
        const char *status = e->Attribute("PlayStatus");
        const char *channel = e->Attribute("ChannelID");
        const char *stream = e->Attribute("RealPlayType");
        const auto stillOwned = [record, channel] {
            const WndPurpose &kept = record->m_kept;
            return kept.valid && kept.openType == 1 && kept.channelId == QString::fromLocal8Bit(channel);
        };
        if (reopen && status && channel && stream && !mapWnd && leadingInt(status) == 1
            && (!afterLoss || stillOwned()))
            invokeByName(CClient::instance(), "onRestoreVideo", Qt::DirectConnection, Q_ARG(void *, hWnd),
                                      Q_ARG(QString, QString::fromLocal8Bit(channel)),
                                      Q_ARG(int, leadingInt(stream)));
    }

    // A plan that runs by now was started since (the operator while the link was down): the
    // restore neither stops it (a start by name of the running plan is its stop) nor replaces it.
    if (restartPlan && reg->m_planState != 1) {
        if (planId >= 0) {
            // By the task's id: the task may have been renamed since, and another task given its
            // old name; a task that is gone starts nothing.
            CClient *client = CClient::instance();
            const XMLMonitorScheme *scheme = client->monitorScheme();
            for (int i = 0; i < scheme->TaskCount(); ++i)
                if (scheme->TaskAt(i)->Id() == planId) {
                    client->onMonitorPlan(i);
                    break;
                }
        } else {
            // A file written before the id was kept.
            CClient::instance()->onMonitorPlan(planName);
        }
    }
    QObject *box = CGlobalRegistry::findObject(QStringLiteral("Display"));
    if (box && afterLoss)
        invokeByName(box, "onActiveWndBack", Qt::DirectConnection, Q_ARG(void *, reg->m_activeLiveWnd));
    else if (box)
        invokeByName(box, "onActiveWnd", Qt::DirectConnection, Q_ARG(void *, reg->m_activeLiveWnd), Q_ARG(bool, false));
}

} // namespace LiveLayoutFile
