#include "helper_wallfixture.h"

#include <cstdlib>

#include "bramlin.h"
#include "cmatrixsdkconnect.h"
#include "cnvddevice.h"

HdCanvas *WallFixture::canvas(int rows, int columns, const QList<Screen> &screens)
{
    // calloc zeroes every field, so next pointers start null and unset fields stay zero; release
    // with freeCanvas, not delete.
    auto *c = static_cast<HdCanvas *>(std::calloc(1, sizeof(HdCanvas)));
    c->rows = uint8_t(rows);
    c->cols = uint8_t(columns);
    // Each cell is 420 units, so 2 rows by 3 columns gives width 1260 and height 840; rows and
    // columns above 255 are cut off by the uint8_t casts.
    c->width = uint32_t(columns * 420);
    c->height = uint32_t(rows * 420);
    // link always points at the empty slot the next screen goes into, so screens are appended in
    // order without walking to the tail.
    HdScreen **link = &c->screens;
    uint32_t number = 1, screenId = 1;
    for (const Screen &s : screens) {
        auto *hs = static_cast<HdScreen *>(std::calloc(1, sizeof(HdScreen)));
        hs->id = screenId++;
        // st is 2 for a screen with more than one window and 0 otherwise.
        hs->st = s.windows.size() > 1 ? 2 : 0;
        hs->x1 = s.rect.left();
        hs->y1 = s.rect.top();
        hs->x2 = s.rect.right();
        hs->y2 = s.rect.bottom();
        HdWindow **wl = &hs->windows;
        for (const QRectF &r : s.windows) {
            auto *w = static_cast<HdWindow *>(std::calloc(1, sizeof(HdWindow)));
            // Window id and num come from one counter shared by all screens, so with two screens
            // of four windows each, the second screen's windows are 5 to 8.
            w->id = w->num = number++;
            w->x1 = r.left();
            w->y1 = r.top();
            w->x2 = r.right();
            w->y2 = r.bottom();
            *wl = w;
            wl = &w->next;
        }
        *link = hs;
        link = &hs->next;
    }
    return c;
}

void WallFixture::freeCanvas(HdCanvas *c)
{
    if (!c)
        return;
    // next is saved before each node is freed, because the node holds the only link onward.
    for (HdScreen *s = c->screens; s;) {
        for (HdWindow *w = s->windows; w;) {
            HdWindow *n = w->next;
            std::free(w);
            w = n;
        }
        HdScreen *n = s->next;
        std::free(s);
        s = n;
    }
    std::free(c);
}

QList<WallFixture::Screen> WallFixture::evenScreens(int rows, int columns, const QList<int> &splits)
{
    QList<Screen> out;
    for (int i = 0; i < rows * columns; ++i) {
        // Cells run row by row: with 3 columns, i = 4 is column 1, row 1, at (420, 420).
        const double x = (i % columns) * 420.0, y = (i / columns) * 420.0;
        Screen s{QRectF(x, y, 420, 420), {}};
        // Screens past the end of splits get 1, a single full-screen window; n = 2 gives four
        // windows of 210 units.
        const int n = splits.value(i, 1);
        const double side = 420.0 / n;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                s.windows.append(QRectF(x + c * side, y + r * side, side, side));
        out.append(s);
    }
    return out;
}

bool WallFixture::setUp(const char *ip, const QString &id, int rows, int columns, const QList<Screen> &screens,
                        int deviceInfo)
{
    m_decoder = std::make_unique<DecoderStandin>(ip);
    if (!m_decoder->listening())
        return false;
    int windows = 0;
    for (const Screen &s : screens)
        windows += s.windows.size();
    m_decoder->setWindows(windows);
    m_decoder->setDeviceInfo(uint8_t(deviceInfo));
    uint32_t info[6] = {};
    HdSocket socket = 0;
    // This login only writes the layout and is logged out right after, whatever the write
    // returned.
    if (NetworkHdLogin("admin", "", info, ip, &socket) != 0)
        return false;
    HdCanvas *c = canvas(rows, columns, screens);
    const int written = NetworkHdWindowConfigFile(c, socket);
    // The canvas is freed before the result is checked, so a failed write doesn't leak it.
    freeCanvas(c);
    NetworkHdLogout(socket);
    if (written != 0)
        return false;
    m_id = id;
    tasks.clear();
    // From here on, wall tasks are appended to tasks instead of queued; tearDown clears the sink.
    setWallTaskSink([this](const WallTask &t) { tasks.append(t); });
    CMatrixSdkConnect *registry = CMatrixSdkConnect::instance();
    if (!registry->AddDevice(id, QStringLiteral("Wall"), QString::fromLatin1(ip), QStringLiteral("admin"), QString(),
                             rows, columns, 0, 0))
        return false;
    auto *device = static_cast<CNvdDevice *>(registry->GetDevice(id));
    // A null device or a nonzero Login result fails setup, and the device stays registered until
    // tearDown removes it.
    if (!device || device->Login() != 0)
        return false;
    return true;
}

void WallFixture::tearDown()
{
    // The sink is cleared first so later wall tasks no longer reach this fixture.
    setWallTaskSink({});
    if (!m_id.isEmpty())
        CMatrixSdkConnect::instance()->RemoveDevice(m_id);
    m_id.clear();
    m_decoder.reset();
}

QList<int> WallFixture::decoderWindows(const char *ip)
{
    QList<int> out;
    uint32_t info[6];
    HdSocket s = 0;
    if (NetworkHdLogin("admin", "", info, ip, &s) != 0)
        return out;
    int32_t err = 1;
    // A null canvas leaves the list empty.
    HdCanvas *c = NetworkHdGetWindowConfigFile(&err, s);
    for (HdScreen *screen = c ? c->screens : nullptr; screen; screen = screen->next) {
        int n = 0;
        for (HdWindow *w = screen->windows; w; w = w->next)
            ++n;
        out << n;
    }
    // This canvas came from the network library, so it is freed with NetworkHdFreeCanvas rather
    // than freeCanvas.
    NetworkHdFreeCanvas(c);
    NetworkHdLogout(s);
    return out;
}
