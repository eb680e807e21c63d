#include "windowstacking.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

struct Disconnect
{
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};

// A connection of its own to the X server the program shows on (Qt keeps its own to itself);
// null when the server cannot be reached.
xcb_connection_t *connection()
{
    static const std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(nullptr, nullptr));
    return c && !xcb_connection_has_error(c.get()) ? c.get() : nullptr;
}

} // namespace

namespace platform {

bool setTransientFor(QWindow *window, QWindow *parent)
{
    if (!window || !parent || window == parent)
        return false;
    window->setTransientParent(parent);
    if (!window->handle() || !window->isVisible() || !parent->handle()
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        return true; // told at the next show
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    const xcb_window_t parentId = xcb_window_t(parent->winId());
    const xcb_void_cookie_t change = xcb_change_property_checked(
        c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
        &parentId);
    // Waits until the server has it: what the program asks next through Qt's connection (a
    // raise) reaches the window manager after the change.
    if (xcb_generic_error_t *error = xcb_request_check(c, change)) {
        std::free(error);
        return false;
    }
    return true;
}

} // namespace platform
