#include "cnvddevice.h"

#include "cclient.h"
#include "cinitlanguage.h"
#include "fancymessagebox.h"
#include "tvwalllog.h"

#include <tinyxml.h>

#include <QCoreApplication>
#include <QTextCodec>
#include <QThread>

#include <cstdlib>
#include <cstring>

namespace {

char *copyText(const char *s)
{
    if (!s)
        return nullptr;
    const size_t n = std::strlen(s) + 1;
    char *out = static_cast<char *>(std::malloc(n));
    if (out)
        std::memcpy(out, s, n);
    return out;
}

void freeSteps(HdInputTurningNode *s)
{
    while (s) {
        HdInputTurningNode *next = s->next;
        std::free(s->beginTime);
        std::free(s->endTime);
        std::free(s);
        s = next;
    }
}

void freeWindows(HdWindow *w)
{
    while (w) {
        HdWindow *next = w->next;
        std::free(w);
        w = next;
    }
}

void freePips(HdPipWindow *p)
{
    while (p) {
        HdPipWindow *next = p->next;
        std::free(p);
        p = next;
    }
}

void freeScreens(HdScreen *s)
{
    while (s) {
        HdScreen *next = s->next;
        freeWindows(s->windows);
        freePips(s->pips);
        std::free(s);
        s = next;
    }
}

// Copies the records of from into the empty canvas to (a copy cut short when memory runs out).
void copyCanvasInto(HdCanvas *to, const HdCanvas *from)
{
    if (!from)
        return;
    to->width = from->width;
    to->height = from->height;
    to->rows = from->rows;
    to->cols = from->cols;
    to->mode = from->mode;
    to->flag = from->flag;
    HdScreen **screenLink = &to->screens;
    for (const HdScreen *s = from->screens; s; s = s->next) {
        auto *c = static_cast<HdScreen *>(std::calloc(1, sizeof(HdScreen)));
        if (!c)
            return;
        c->id = s->id;
        c->st = s->st;
        c->cl = s->cl;
        c->x1 = s->x1;
        c->y1 = s->y1;
        c->x2 = s->x2;
        c->y2 = s->y2;
        *screenLink = c;
        screenLink = &c->next;
        HdWindow **windowLink = &c->windows;
        for (const HdWindow *w = s->windows; w; w = w->next) {
            auto *n = static_cast<HdWindow *>(std::calloc(1, sizeof(HdWindow)));
            if (!n)
                return;
            *n = *w;
            n->next = nullptr;
            *windowLink = n;
            windowLink = &n->next;
        }
        HdPipWindow **pipLink = &c->pips;
        for (const HdPipWindow *p = s->pips; p; p = p->next) {
            auto *n = static_cast<HdPipWindow *>(std::calloc(1, sizeof(HdPipWindow)));
            if (!n)
                return;
            *n = *p;
            n->next = nullptr;
            *pipLink = n;
            pipLink = &n->next;
        }
    }
}

// A copy of the steps from first on (a copy cut short when memory runs out).
HdInputTurningNode *copySteps(const HdInputTurningNode *first)
{
    HdInputTurningNode *out = nullptr;
    HdInputTurningNode **link = &out;
    for (const HdInputTurningNode *s = first; s; s = s->next) {
        auto *n = static_cast<HdInputTurningNode *>(std::calloc(1, sizeof(HdInputTurningNode)));
        if (!n)
            break;
        n->inputId = s->inputId;
        n->longTime = s->longTime;
        n->beginTime = copyText(s->beginTime);
        n->endTime = copyText(s->endTime);
        n->gn = s->gn;
        *link = n;
        link = &n->next;
    }
    return out;
}

int intAttribute(const TiXmlElement *e, const char *name)
{
    int v = 0;
    e->QueryIntAttribute(name, &v);
    return v;
}

double doubleAttribute(const TiXmlElement *e, const char *name)
{
    double v = 0;
    e->QueryDoubleAttribute(name, &v);
    return v;
}

HdWinListNode *newTourHead()
{
    return static_cast<HdWinListNode *>(std::calloc(1, sizeof(HdWinListNode)));
}

} // namespace

void HdCanvasCopyFree::operator()(HdCanvas *canvas) const
{
    if (!canvas)
        return;
    freeScreens(canvas->screens);
    std::free(canvas);
}

void HdTourStepsCopyFree::operator()(HdInputTurningNode *first) const
{
    freeSteps(first);
}

void HdTourListCopyFree::operator()(HdWinListNode *first) const
{
    while (first) {
        HdWinListNode *next = first->next;
        freeSteps(first->turningList);
        std::free(first);
        first = next;
    }
}

void HdWindowStateCopyFree::operator()(HdWindowStateNode *first) const
{
    while (first) {
        HdWindowStateNode *next = first->next;
        std::free(first);
        first = next;
    }
}

CNvdDevice::CNvdDevice(QObject *parent) : CMatrixDevice(parent)
{
    m_row = 0;
    m_column = 0;
    m_canvas = static_cast<HdCanvas *>(std::calloc(1, sizeof(HdCanvas)));
    m_tours = newTourHead();
    connect(this, &CMatrixDevice::Sig_LoginState, this, &CNvdDevice::Slot_LoginState);
}

CNvdDevice::~CNvdDevice()
{
    closeConnection();
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    FreeCanvas(m_canvas);
    FreeTourList(m_tours);
    NetworkHdFreeInputList(m_inputs);
    NetworkHdFreeWindowsStateList(m_states);
    std::free(m_canvas);
    std::free(m_tours);
}

// ---- Login ----

bool CNvdDevice::closeConnection(HdSocket only)
{
    // Taken from the field first: whoever takes a handle logs it out, once.
    HdSocket handle = only;
    if (only ? !m_handle.compare_exchange_strong(handle, 0) : (handle = m_handle.exchange(0)) == 0)
        return false;
    NetworkHdLogout(handle); // closes the socket whatever the decoder answers
    {
        // The pushed streams ended with the connection. A window that pushes on (a wall playback)
        // learns it at its next block, also when a keep-alive logs in again at once: its stream is
        // asked for again on the new connection, never taken for one the decoder still plays.
        std::lock_guard<std::mutex> lock(m_streamMutex);
        for (auto it = m_streams.begin(); it != m_streams.end();) {
            if (it.value() == StreamRequested) {
                it.value() = StreamLost;
                ++it;
            } else {
                it = m_streams.erase(it);
            }
        }
    }
    return true;
}

int CNvdDevice::Login()
{
    // The operator's server login is taken before the decoder is asked: a login that returns
    // after the device was let go (at program end, say) touches nothing beyond the device. The
    // settings record is the GUI thread's: a keep-alive thread takes what that thread shared.
    CClient *client = CClient::instance();
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        client->shareServerLogin();
    const CClient::ServerLogin login = client->sharedServerLogin();
    uint32_t info[6] = {};
    HdSocket handle = 0;
    // In the decoder's encoding, as a list file written on a Chinese system holds them.
    static QTextCodec *const gb18030 = QTextCodec::codecForName("GB18030");
    const QByteArray user = gb18030->fromUnicode(GetUser());
    const QByteArray password = gb18030->fromUnicode(GetPassword());
    const QByteArray ip = GetIp().toLocal8Bit();
    const int r = NetworkHdLogin(user.constData(), password.constData(), info, ip.constData(), &handle);
    m_handle = handle;
    if (r != 0)
        return r;
    // Let go while the login ran: the new connection goes at once (a logout that ran meanwhile
    // found no handle yet, or took this one).
    if (IsRemoved()) {
        closeConnection(handle);
        return -1;
    }

    char ipBuffer[HD_SERVER_TEXT_SIZE] = {}, userBuffer[HD_SERVER_TEXT_SIZE] = {}, passwordBuffer[HD_SERVER_TEXT_SIZE] = {};
    char *serverIpOut = ipBuffer, *serverUserOut = userBuffer, *serverPasswordOut = passwordBuffer;
    int32_t port = 0;
    uint8_t status = 0;
    const int got = NetworkHdGetServerConnectStatus(&serverIpOut, &port, &serverUserOut, &serverPasswordOut, &status,
                                                    m_handle);
    const QByteArray serverIp = login.ip.toLocal8Bit();
    // The operator's login as the server reads it, GB18030 as at the server login itself.
    const QByteArray operatorUser = gb18030->fromUnicode(login.user);
    const QByteArray operatorPassword = gb18030->fromUnicode(login.password);
    // The password too: after the operator changed it, the decoder must log in with the new one.
    const bool same = got == 0 && status == 0 && serverIp == QByteArray(ipBuffer)
                      && port == login.port.toInt() && operatorUser == QByteArray(userBuffer)
                      && operatorPassword == QByteArray(passwordBuffer);
    if (!same && !IsRemoved()) {
        const int set = NetworkHdSetServerInterface(serverIp.constData(), login.port.toInt(),
                                                    operatorUser.constData(), operatorPassword.constData(),
                                                    m_handle);
        qCDebug(lcTvWall) << "NetworkHdSetServerInterface" << m_id << set;
        // The decoder stays in use, but it may not reach the cameras it is given: told, once
        // while it keeps refusing.
        if (set != 0 && !IsRemoved() && !m_serverRefusalTold.exchange(true))
            FancyMessageBox::showMessage(CInitLanguage::instance()
                                             ->translate(QStringLiteral("TvWall.Decoder server not set"))
                                             .arg(GetTitle(), QString::number(set)));
        else if (set == 0)
            m_serverRefusalTold = false;
    } else if (same) {
        m_serverRefusalTold = false;
    }
    if (!IsRemoved())
        GetWindowConfig();
    if (!IsRemoved())
        CreateTourConfig();
    if (!IsRemoved())
        GetInputList();
    return 0;
}

void CNvdDevice::releaseCaches()
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    FreeCanvas(m_canvas);
    FreeTourList(m_tours);
    NetworkHdFreeInputList(m_inputs);
    m_inputs = nullptr;
}

void CNvdDevice::KeepAlive()
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (IsRemoved())
        return;
    if (HdSocket handle = m_handle) {
        const int r = NetworkHdKeepAlive(handle);
        if (IsRemoved())
            return;
        if (r >= 0) {
            emit Sig_LoginState(m_id, true);
            emit Sig_UpdateWindowState(m_id);
            return;
        }
        closeConnection(handle);
        // The login's reads replace the lists: until then others keep using (and saving) the
        // previous ones rather than empty ones.
        const int login = Login();
        if (IsRemoved())
            return;
        if (login != 0)
            releaseCaches();
        emit Sig_LoginState(m_id, login == 0);
        return;
    }
    if (Login() == 0) {
        if (!IsRemoved())
            emit Sig_LoginState(m_id, true);
        return;
    }
    if (IsRemoved())
        return;
    // A second attempt. The decoder refusing it (-6) is a failure too: it is reported offline.
    const int second = Login();
    if (!IsRemoved())
        emit Sig_LoginState(m_id, second == 0);
}

int CNvdDevice::ReLogin()
{
    std::lock_guard<std::mutex> lock(m_deviceMutex);
    if (IsRemoved())
        return -1;
    closeConnection();
    emit Sig_LoginState(m_id, false);
    if (Login() != 0 && !IsRemoved())
        releaseCaches();
    return 0;
}

int CNvdDevice::Logout()
{
    // Not under the device mutex: a keep-alive or re-login in progress may wait for a decoder
    // that does not answer; its call is cut short by the logout, and a login that returns later
    // finds the device let go (a removed device) or logs in afresh (a re-login).
    if (!closeConnection())
        return 0;
    releaseCaches();
    return 0;
}

void CNvdDevice::Slot_LoginState(QString id, bool online)
{
    emit MatrixDeviceStateChanged(id, online ? 1 : 0);
}

// ---- Window file ----

HdCanvas *CNvdDevice::GetWindowConfig()
{
    int32_t err = 0;
    HdCanvas *read = NetworkHdGetWindowConfigFile(&err, m_handle);
    if (err != 0 || !read) {
        NetworkHdFreeCanvas(read);
        // The decoder holds no window file: neither does the copy. A failed read keeps it.
        if (err == 0)
            CopyCanvas(nullptr);
        return nullptr;
    }
    CopyCanvas(read);
    NetworkHdFreeCanvas(read);
    return m_canvas;
}

void CNvdDevice::CopyCanvas(const HdCanvas *from)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    FreeCanvas(m_canvas);
    std::memset(m_canvas, 0, sizeof *m_canvas);
    copyCanvasInto(m_canvas, from);
}

HdCanvasCopy CNvdDevice::GetWindowConfigCopy()
{
    if (!GetWindowConfig())
        return {};
    HdCanvasCopy copy(static_cast<HdCanvas *>(std::calloc(1, sizeof(HdCanvas))));
    if (!copy)
        return {};
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    copyCanvasInto(copy.get(), m_canvas);
    return copy;
}

bool CNvdDevice::IsSingleScreen()
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    int count = 0;
    for (const HdScreen *s = m_canvas->screens; s; s = s->next) {
        if (s->st == 1)
            return true;
        ++count;
    }
    return count <= 1;
}

HdScreen *CNvdDevice::FindScreen(int id)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    for (HdScreen *s = m_canvas->screens; s; s = s->next)
        if (s->id == static_cast<uint32_t>(id))
            return s;
    return nullptr;
}

int CNvdDevice::EditScreen(int id, const std::function<void(HdScreen *)> &edit)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    HdScreen *screen = FindScreen(id);
    if (!screen)
        return -1;
    edit(screen);
    return 0;
}

int CNvdDevice::GetWindowStreamType(int windowId)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    for (const HdScreen *s = m_canvas->screens; s; s = s->next) {
        for (const HdWindow *w = s->windows; w; w = w->next) {
            if (w->id != static_cast<uint32_t>(windowId))
                continue;
            const long ww = static_cast<long>(w->x2 - w->x1);
            const long wh = static_cast<long>(w->y2 - w->y1);
            const long sw = static_cast<long>(s->x2 - s->x1);
            const long sh = static_cast<long>(s->y2 - s->y1);
            return ww >= sw / 2 && wh >= sh / 2 ? 1 : 2;
        }
    }
    return 1;
}

int CNvdDevice::SaveWindowConfig()
{
    // Sent from a copy: the lists' lock is never held while a decoder answers, since the wall
    // screens read them on the GUI thread.
    HdCanvasCopy copy(static_cast<HdCanvas *>(std::calloc(1, sizeof(HdCanvas))));
    if (!copy)
        return -1;
    {
        std::lock_guard<std::recursive_mutex> lock(m_cache);
        copyCanvasInto(copy.get(), m_canvas);
    }
    const int r = NetworkHdWindowConfigFile(copy.get(), m_handle);
    emit Sig_MatrixDeviceConfigChanged(m_id, 0, 0, r);
    return r;
}

int CNvdDevice::SetWindowConfigByXml(TiXmlElement *canvas)
{
    if (!canvas)
        return -1;
    // Read aside first: a scheme that yields no screen leaves the layout as it is.
    HdCanvasCopy read(static_cast<HdCanvas *>(std::calloc(1, sizeof(HdCanvas))));
    if (!read)
        return -1;
    read->width = static_cast<uint32_t>(intAttribute(canvas, "Height"));
    read->height = static_cast<uint32_t>(intAttribute(canvas, "Width"));
    read->rows = static_cast<uint8_t>(intAttribute(canvas, "Row"));
    read->cols = static_cast<uint8_t>(intAttribute(canvas, "Col"));
    read->mode = static_cast<uint8_t>(intAttribute(canvas, "Mode"));
    read->flag = static_cast<uint8_t>(intAttribute(canvas, "Resolution"));
    HdScreen **link = &read->screens;
    for (TiXmlElement *e = canvas->FirstChildElement(); e; e = e->NextSiblingElement()) {
        TiXmlElement *firstWindow = e->FirstChildElement("Window");
        if (!firstWindow)
            continue; // a screen without a window is dropped; the others are read
        auto *s = static_cast<HdScreen *>(std::calloc(1, sizeof(HdScreen)));
        if (!s)
            break;
        s->id = static_cast<uint32_t>(intAttribute(e, "ID"));
        s->st = static_cast<uint32_t>(intAttribute(e, "State"));
        s->cl = static_cast<uint32_t>(intAttribute(e, "Click"));
        s->x1 = doubleAttribute(e, "X1");
        s->y1 = doubleAttribute(e, "Y1");
        s->x2 = doubleAttribute(e, "X2");
        s->y2 = doubleAttribute(e, "Y2");
        *link = s;
        link = &s->next;
        // Windows: the "Window" elements only (the PIP elements that follow them are PIPs).
        HdWindow **windowLink = &s->windows;
        for (TiXmlElement *w = firstWindow; w; w = w->NextSiblingElement("Window")) {
            auto *n = static_cast<HdWindow *>(std::calloc(1, sizeof(HdWindow)));
            if (!n)
                break;
            *n = HdWindow{static_cast<uint32_t>(intAttribute(w, "ID")), static_cast<uint32_t>(intAttribute(w, "Number")),
                          doubleAttribute(w, "X1"), doubleAttribute(w, "Y1"), doubleAttribute(w, "X2"),
                          doubleAttribute(w, "Y2"), nullptr};
            *windowLink = n;
            windowLink = &n->next;
        }
        HdPipWindow **pipLink = &s->pips;
        for (TiXmlElement *p = e->FirstChildElement("PipWindow"); p; p = p->NextSiblingElement("PipWindow")) {
            auto *n = static_cast<HdPipWindow *>(std::calloc(1, sizeof(HdPipWindow)));
            if (!n)
                break;
            n->id = static_cast<uint32_t>(intAttribute(p, "ID"));
            n->num = static_cast<uint32_t>(intAttribute(p, "Number"));
            n->x1 = doubleAttribute(p, "X1");
            n->y1 = doubleAttribute(p, "Y1");
            n->x2 = doubleAttribute(p, "X2");
            n->y2 = doubleAttribute(p, "Y2");
            const int layer = intAttribute(p, "Layer");
            static_assert(sizeof n->reserved >= sizeof layer, "layer fits the reserved field");
            std::memcpy(n->reserved, &layer, sizeof layer);
            *pipLink = n;
            pipLink = &n->next;
        }
    }
    // An empty canvas would wipe the decoder's wall layout: refused.
    if (!read->screens) {
        emit Sig_MatrixDeviceConfigChanged(m_id, 0, 0, -2);
        return -2;
    }
    // The new layout becomes the copy that is sent; the one before comes back when the decoder
    // does not store it, so the copy stays what the decoder holds.
    HdCanvas before{};
    {
        std::lock_guard<std::recursive_mutex> lock(m_cache);
        before = *m_canvas;
        *m_canvas = *read;
        read->screens = nullptr;
    }
    const int r = SaveWindowConfig();
    {
        std::lock_guard<std::recursive_mutex> lock(m_cache);
        if (r != 0) {
            FreeCanvas(m_canvas);
            *m_canvas = before;
        } else {
            freeScreens(before.screens);
        }
    }
    return r;
}

bool CNvdDevice::InitScreen()
{
    int32_t err = 0;
    uint8_t mode;
    {
        std::lock_guard<std::recursive_mutex> lock(m_cache);
        mode = m_canvas->mode;
    }
    HdCanvas *c = NetworkHdScreenInit(static_cast<uint32_t>(m_row), static_cast<uint32_t>(m_column), 1, mode, &err,
                                      m_handle);
    NetworkHdFreeCanvas(c);
    emit Sig_MatrixDeviceConfigChanged(m_id, 2, 0, err);
    return err == 0;
}

int CNvdDevice::WindowSplit(int window, int rows, int cols)
{
    if (!m_handle)
        return -1;
    int32_t err = 0;
    HdCanvas *c = NetworkHdGetWindowConfigFile(&err, m_handle);
    if (err != 0 || !c) {
        NetworkHdFreeCanvas(c);
        return -1;
    }
    const int r = NetworkHdWindowSplit(static_cast<uint8_t>(rows), static_cast<uint8_t>(cols),
                                       static_cast<uint32_t>(window), &c, m_handle);
    NetworkHdFreeCanvas(c);
    return r;
}

int CNvdDevice::WindowJoint(int first, int second)
{
    if (!m_handle)
        return -1;
    int32_t err = 0;
    HdCanvas *c = NetworkHdGetWindowConfigFile(&err, m_handle);
    if (err != 0 || !c) {
        NetworkHdFreeCanvas(c);
        return -1;
    }
    const int r = NetworkHdWindowJoint(first, second, &c, m_handle);
    NetworkHdFreeCanvas(c);
    return r;
}

int CNvdDevice::DoubleClickScreen(int screenId, int windowId, bool zoom)
{
    if (!m_handle)
        return -1;
    int32_t err = 0;
    HdCanvas *c = NetworkHdGetWindowConfigFile(&err, m_handle);
    if (err != 0) {
        NetworkHdFreeCanvas(c);
        return -1;
    }
    CopyCanvas(c);
    int r;
    if (zoom)
        r = NetworkHdDoubleClick(c, static_cast<uint32_t>(screenId), static_cast<uint32_t>(screenId),
                                 static_cast<uint32_t>(windowId), 1, m_handle);
    else
        r = NetworkHdDoubleClickRestore(&c, m_handle);
    NetworkHdFreeCanvas(c);
    return r;
}

int CNvdDevice::DoubleClickWall(int, int windowId, bool zoom)
{
    if (!m_handle)
        return -1;
    int32_t err = 0;
    HdCanvas *c = NetworkHdGetWindowConfigFile(&err, m_handle);
    if (err != 0) {
        NetworkHdFreeCanvas(c);
        return -1;
    }
    CopyCanvas(c);
    int r;
    if (zoom) {
        if (!c || !c->screens) {
            NetworkHdFreeCanvas(c);
            return -1;
        }
        const HdScreen *last = c->screens;
        while (last->next)
            last = last->next;
        r = NetworkHdDoubleClick(c, c->screens->id, last->id, static_cast<uint32_t>(windowId), 0, m_handle);
    } else {
        r = NetworkHdDoubleClickRestore(&c, m_handle);
    }
    NetworkHdFreeCanvas(c);
    return r;
}

void CNvdDevice::FreeCanvas(HdCanvas *canvas)
{
    if (!canvas)
        return;
    freeScreens(canvas->screens);
    canvas->screens = nullptr;
}

void CNvdDevice::FreeScreenList(HdScreen *screen)
{
    if (!screen)
        return;
    freeScreens(screen->next);
    screen->next = nullptr;
    freeWindows(screen->windows);
    freePips(screen->pips);
    screen->windows = nullptr;
    screen->pips = nullptr;
}

void CNvdDevice::FreeWindowList(HdWindow *window)
{
    if (!window)
        return;
    freeWindows(window->next);
    window->next = nullptr;
}

// ---- Video on windows ----

bool CNvdDevice::VideoChange(int input, int channel, int window)
{
    return changeVideo(input, channel, window) == 0;
}

int CNvdDevice::changeVideo(int input, int channel, int window)
{
    const int r = NetworkHdVideoChange(static_cast<uint16_t>(window), static_cast<uint16_t>(input),
                                       static_cast<uint8_t>(channel), m_handle);
    emit Sig_MatrixDeviceConfigChanged(m_id, 1, window, r);
    return r;
}

int CNvdDevice::OpenVideo(int window)
{
    return NetworkHdOpenVideo(window, m_handle);
}

int CNvdDevice::CloseVideo(int window)
{
    return NetworkHdCloseVideo(window, m_handle);
}

int CNvdDevice::UpdateWindowsState()
{
    int32_t err = 0;
    HdWindowStateNode *list = NetworkHdGetWindowsState(&err, m_handle);
    if (err != 0) {
        // Not read: the states read before stay, so the windows keep their sources.
        NetworkHdFreeWindowsStateList(list);
        return err;
    }
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    NetworkHdFreeWindowsStateList(m_states);
    m_states = list;
    return err;
}

HdWindowStateNode *CNvdDevice::GetWindowsStateList()
{
    UpdateWindowsState();
    return m_states;
}

HdWindowStateCopy CNvdDevice::GetWindowsStateCopy()
{
    UpdateWindowsState();
    HdWindowStateCopy copy;
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    HdWindowStateNode **link = nullptr;
    for (const HdWindowStateNode *n = m_states; n; n = n->next) {
        auto *c = static_cast<HdWindowStateNode *>(std::malloc(sizeof(HdWindowStateNode)));
        if (!c)
            break;
        *c = *n;
        c->next = nullptr;
        if (!link)
            copy.reset(c);
        else
            *link = c;
        link = &c->next;
    }
    return copy;
}

int CNvdDevice::GetWindowInput(int window)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    for (const HdWindowStateNode *n = m_states; n; n = n->next)
        if (n->window == static_cast<uint32_t>(window))
            return static_cast<int>(n->input);
    return -1;
}

bool CNvdDevice::GetWindowVideo(QString &source, int &channel, QString &resolution, int window)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    const HdWindowStateNode *node = m_states;
    while (node && node->window != static_cast<uint32_t>(window))
        node = node->next;
    if (!node)
        return false;
    const HdInputListNode *input = FindInput(static_cast<int>(node->input));
    if (!input)
        return false;
    source = QString::fromLocal8Bit(InputRemarkKey(input));
    channel = static_cast<int>(node->stream);
    resolution = QString::fromLatin1(node->resolution, static_cast<int>(strnlen(node->resolution, sizeof node->resolution)));
    return true;
}

int CNvdDevice::FindWindowOfInput(int input, int channel, int &window)
{
    UpdateWindowsState();
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    if (!m_states)
        return 0;
    for (const HdWindowStateNode *n = m_states; n; n = n->next) {
        if (n->input == static_cast<uint32_t>(input) && n->stream == static_cast<uint32_t>(channel)) {
            window = static_cast<int>(n->window);
            return 1;
        }
    }
    for (const HdWinListNode *w = m_tours; w; w = w->next) {
        for (const HdInputTurningNode *s = w->turningList; s; s = s->next) {
            if (s->inputId == input && s->gn == channel) {
                window = w->outputId;
                return 2;
            }
        }
    }
    return 0;
}

int CNvdDevice::SetWindowVideoByXml(TiXmlElement *states)
{
    if (!states)
        return -1;
    // Every window is given its video; a window the decoder refused fails the whole.
    bool all = true;
    for (TiXmlElement *e = states->FirstChildElement(); e; e = e->NextSiblingElement())
        all = VideoChange(intAttribute(e, "InputID"), intAttribute(e, "Channel"), intAttribute(e, "ID")) && all;
    return all ? 0 : -1;
}

// ---- Inputs ----

void CNvdDevice::GetInputList()
{
    int32_t err = -1;
    HdInputListNode *list = NetworkHdGetInputConfigFile(&err, m_handle);
    {
        std::lock_guard<std::recursive_mutex> lock(m_cache);
        NetworkHdFreeInputList(m_inputs);
        m_inputs = err == 0 ? list : nullptr;
    }
    if (err != 0) {
        NetworkHdFreeInputList(list);
        // A device let go (its connection cut at program end, say) shows no notice.
        if (!IsRemoved())
            FancyMessageBox::showMessage(CInitLanguage::instance()->translate(QStringLiteral("TvWall.get source input failed")));
    }
}

HdInputListNode *CNvdDevice::FindInput(int id)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    for (HdInputListNode *n = m_inputs; n; n = n->next)
        if (n->id == id)
            return n;
    return nullptr;
}

bool CNvdDevice::FindInputKey(int id, QByteArray &key)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    const HdInputListNode *input = FindInput(id);
    if (!input)
        return false;
    key = InputRemarkKey(input);
    return true;
}

int CNvdDevice::GetInputIdByName(const char *name)
{
    if (!name)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    for (const HdInputListNode *n = m_inputs; n; n = n->next)
        if (n->name && std::strcmp(n->name, name) == 0)
            return n->id;
    return -1;
}

int CNvdDevice::GetInputIdByUrl(const QString &sourceKey)
{
    const QByteArray key = sourceKey.toLocal8Bit();
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    for (const HdInputListNode *n = m_inputs; n; n = n->next)
        if (n->remark && InputRemarkKey(n) == key)
            return n->id;
    return -1;
}

QByteArray CNvdDevice::InputRemarkKey(const HdInputListNode *input)
{
    if (!input || !input->remark)
        return QByteArray();
    const QByteArray remark(input->remark);
    const int semicolon = remark.indexOf(';');
    return semicolon < 0 ? remark : remark.left(semicolon);
}

// ---- Tours ----

HdWinListNode *CNvdDevice::CreateTourConfig()
{
    return readTours(nullptr);
}

HdWinListNode *CNvdDevice::readTours(bool *read)
{
    int32_t err = 0;
    HdWinListNode *list = NetworkHdGetRelationConfigFile(&err, m_handle);
    if (read)
        *read = err == 0;
    if (err != 0 || !list) {
        NetworkHdFreeWinList(list);
        // The decoder holds no relation file: its tours are gone from the copy too, so that the
        // next save does not write them back. A failed read keeps the copy.
        if (err == 0)
            copyTours(nullptr);
        return nullptr;
    }
    copyTours(list);
    NetworkHdFreeWinList(list);
    return m_tours;
}

void CNvdDevice::copyTours(const HdWinListNode *from)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    if (!m_tours)
        m_tours = newTourHead();
    if (!m_tours)
        return;
    FreeTourList(m_tours);
    m_tours->outputId = 0;
    HdWinListNode *node = nullptr;
    for (const HdWinListNode *w = from; w; w = w->next) {
        if (!node) {
            node = m_tours;
        } else {
            node->next = newTourHead();
            if (!node->next)
                return;
            node = node->next;
        }
        node->outputId = w->outputId;
        node->turningList = copySteps(w->turningList);
    }
}

HdTourListCopy CNvdDevice::CreateTourConfigCopy(bool *read)
{
    if (!readTours(read))
        return {};
    return toursCopy();
}

HdTourListCopy CNvdDevice::toursCopy()
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    HdTourListCopy copy;
    HdWinListNode **link = nullptr;
    for (const HdWinListNode *w = m_tours; w; w = w->next) {
        HdWinListNode *n = newTourHead();
        if (!n)
            break;
        n->outputId = w->outputId;
        n->turningList = copySteps(w->turningList);
        if (!link)
            copy.reset(n);
        else
            *link = n;
        link = &n->next;
    }
    return copy;
}

HdWinListNode *CNvdDevice::tourWindow(int window) const
{
    for (HdWinListNode *w = m_tours; w; w = w->next)
        if (w->outputId == window)
            return w;
    return nullptr;
}

HdInputTurningNode *CNvdDevice::GetTourNodes(int window)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    HdWinListNode *w = tourWindow(window);
    return w ? w->turningList : nullptr;
}

HdTourStepsCopy CNvdDevice::GetTourNodesCopy(int window)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    const HdWinListNode *w = tourWindow(window);
    return HdTourStepsCopy(w ? copySteps(w->turningList) : nullptr);
}

void CNvdDevice::AddTourNode(int window, int input, int channel, int stay)
{
    addTourStep(window, input, channel, stay, nullptr, nullptr);
}

void CNvdDevice::addTourStep(int window, int input, int channel, int stay, const char *begin, const char *end)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    HdWinListNode *w = tourWindow(window);
    if (!w) {
        w = newTourHead();
        if (!w)
            return;
        w->outputId = window;
        if (!m_tours) {
            m_tours = w;
        } else {
            HdWinListNode *last = m_tours;
            while (last->next)
                last = last->next;
            last->next = w;
        }
    }
    auto *step = static_cast<HdInputTurningNode *>(std::calloc(1, sizeof(HdInputTurningNode)));
    if (!step)
        return;
    step->inputId = input;
    step->longTime = stay;
    step->gn = channel;
    // A timed step keeps both of its times, or neither.
    if (begin && end) {
        step->beginTime = copyText(begin);
        step->endTime = copyText(end);
        if (!step->beginTime || !step->endTime) {
            freeSteps(step);
            return;
        }
    }
    HdInputTurningNode **link = &w->turningList;
    while (*link)
        link = &(*link)->next;
    *link = step;
}

void CNvdDevice::RemoveTourNode(int window, int input, int channel)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    HdWinListNode *w = tourWindow(window);
    if (!w)
        return;
    for (HdInputTurningNode **link = &w->turningList; *link; link = &(*link)->next) {
        if ((*link)->inputId == input && (*link)->gn == channel) {
            HdInputTurningNode *gone = *link;
            *link = gone->next;
            gone->next = nullptr;
            freeSteps(gone);
            return;
        }
    }
}

void CNvdDevice::RemoveTour(int window)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    for (HdWinListNode **link = &m_tours; *link; link = &(*link)->next) {
        if ((*link)->outputId == window) {
            HdWinListNode *gone = *link;
            *link = gone->next;
            freeSteps(gone->turningList);
            std::free(gone);
            return;
        }
    }
}

void CNvdDevice::SetTourNodes(int window, const HdInputTurningNode *steps)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    if (!steps) {
        RemoveTour(window);
        return;
    }
    HdWinListNode *w = tourWindow(window);
    if (!w) {
        // A window that had no tour gets one at the list's end, as AddTourNode adds it.
        AddTourNode(window, steps->inputId, steps->gn, steps->longTime);
        w = tourWindow(window);
        if (!w)
            return;
    }
    freeSteps(w->turningList);
    w->turningList = copySteps(steps);
}

bool CNvdDevice::FindTourOfInput(int input, int channel, int &window)
{
    std::lock_guard<std::recursive_mutex> lock(m_cache);
    for (const HdWinListNode *w = m_tours; w; w = w->next) {
        for (const HdInputTurningNode *s = w->turningList; s; s = s->next) {
            if (s->inputId == input && s->gn == channel) {
                window = w->outputId;
                return true;
            }
        }
    }
    return false;
}

int CNvdDevice::SaveTourConfig()
{
    // Sent from a copy, as the window file is.
    const HdTourListCopy copy = toursCopy();
    const int r = NetworkHdRelationConfigFile(copy.get(), m_handle);
    emit Sig_MatrixDeviceConfigChanged(m_id, 3, 0, r);
    return r;
}

int CNvdDevice::DeleteTourConfig()
{
    const int r = NetworkHdDelRelationConfigFile(m_handle);
    if (r != 0)
        return r;
    {
        std::lock_guard<std::recursive_mutex> lock(m_cache);
        FreeTourList(m_tours);
        if (m_tours)
            m_tours->outputId = 0;
    }
    SaveTourConfig();
    // The tours are gone; a window that keeps the video its tour gave it (a clear refused, or
    // windows not read) is no deleted tour: the first failure is the result, and the other
    // windows are cleared all the same.
    int result = UpdateWindowsState();
    QList<int> windows;
    {
        std::lock_guard<std::recursive_mutex> lock(m_cache);
        for (const HdWindowStateNode *n = m_states; n; n = n->next)
            windows << static_cast<int>(n->window);
    }
    for (int w : windows) {
        const int cleared = changeVideo(-1, 0, w);
        if (result == 0)
            result = cleared;
    }
    return result;
}

int CNvdDevice::SetTourConfigByXml(TiXmlElement *tour)
{
    if (!tour)
        return -1;
    // The copy goes back to what the decoder holds when the tours are not stored.
    const HdTourListCopy before = toursCopy();
    for (TiXmlElement *w = tour->FirstChildElement(); w; w = w->NextSiblingElement()) {
        const int window = intAttribute(w, "ID");
        for (TiXmlElement *s = w->FirstChildElement(); s; s = s->NextSiblingElement())
            addTourStep(window, intAttribute(s, "InputID"), intAttribute(s, "Channel"), intAttribute(s, "StayTime"),
                        s->Attribute("BeginTime"), s->Attribute("EndTime"));
    }
    const int r = SaveTourConfig();
    if (r != 0)
        copyTours(before.get());
    return r;
}

int CNvdDevice::GetWindowTourState(int window)
{
    uint32_t values[6] = {};
    if (NetworkHdGetWindowTurningState(window, values, m_handle) != 0)
        return -1;
    return static_cast<int>(values[0]);
}

void CNvdDevice::FreeTourList(HdWinListNode *list)
{
    if (!list)
        return;
    HdWinListNode *w = list->next;
    while (w) {
        HdWinListNode *next = w->next;
        freeSteps(w->turningList);
        std::free(w);
        w = next;
    }
    list->next = nullptr;
    freeSteps(list->turningList);
    list->turningList = nullptr;
}

void CNvdDevice::FreeTourNodes(HdInputTurningNode *step)
{
    if (!step)
        return;
    freeSteps(step->next);
    step->next = nullptr;
}

// ---- Pushed streams ----

int CNvdDevice::SendStreamRequest(int window)
{
    std::lock_guard<std::mutex> lock(m_streamMutex);
    const int mark = m_streams.value(window);
    if (mark == StreamRequested)
        return 0;
    ++m_streamTurns[window];
    // The stream before is stopped first: no new one is set up beside it.
    if (mark == StopRefused) {
        const int stopped = stopMarkedStream(window);
        if (stopped != 0)
            return stopped;
    }
    const int r = NetworkHdSendStreamRequest(window, m_handle);
    if (r == 0)
        m_streams[window] = StreamRequested;
    return r;
}

int CNvdDevice::StopStream(int window)
{
    std::lock_guard<std::mutex> lock(m_streamMutex);
    const int mark = m_streams.value(window);
    if (!mark)
        return 0;
    ++m_streamTurns[window];
    // Ended with its connection: nothing left on the decoder to stop.
    if (mark == StreamLost) {
        m_streams.remove(window);
        return 0;
    }
    return stopMarkedStream(window);
}

int CNvdDevice::stopMarkedStream(int window)
{
    const int r = NetworkHdStopStream(window, m_handle);
    // -32: the library holds no stream of the window any more (it ended it itself).
    if (r == 0 || r == -32) {
        m_streams.remove(window);
        return 0;
    }
    // Refused: the decoder still plays it, and a later stop asks again.
    m_streams[window] = StopRefused;
    return r;
}

int CNvdDevice::SendStream(int window, const char *data, int length)
{
    quint64 turn = 0;
    {
        std::lock_guard<std::mutex> lock(m_streamMutex);
        const int mark = m_streams.value(window);
        if (mark == StreamLost)
            return -61; // as the library answers a push for a window whose stream it ended
        if (mark != StreamRequested)
            return -1;
        turn = m_streamTurns.value(window);
    }
    qCDebug(lcTvWall) << "CNvdDevice:: NetworkHdSendStream nWndID" << window << " bufferLen" << length;
    const int r = NetworkHdSendStream(reinterpret_cast<const uint8_t *>(data),
                                      data && length > 0 ? static_cast<uint32_t>(length) : 0, window, m_handle);
    if (r == -61 || r == -10) {
        // The stream was stopped or asked for again while the block was under way: the push met
        // the end of that stream, not a loss of the window's stream.
        std::lock_guard<std::mutex> lock(m_streamMutex);
        if (m_streamTurns.value(window) != turn)
            return -1;
    }
    return r;
}

int CNvdDevice::GetDeviceInfo()
{
    int32_t err = 0;
    HdDeviceInfo *info = NetworkHdGetDeviceInfo(&err, static_cast<int32_t>(m_handle));
    if (err != 0 || !info) {
        NetworkHdFreeDeviceInfo(info);
        return 0;
    }
    const int first = info->status;
    NetworkHdFreeDeviceInfo(info);
    return first;
}
