/*
 * Talks to the X server over Qt's own connection, to set and read back the window's state, place,
 * stacking and pointer region. Each public function first fetches the connection and falls back to
 * a fixed answer without one. Properties are read with a round trip that blocks until the server
 * replies, while changes are only queued, so each function that makes them ends with a flush.
 * Nothing is cached here: atoms are looked up again at each use.
 */
#include "halo/window/HaloX11.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <xcb/shape.h>
#include <xcb/xcb.h>
#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace ruzovired::HaloX11 {

namespace {

// The connection is borrowed from Qt and must not be closed here.
struct XConnection {
    xcb_connection_t* connection = nullptr;
    int screen = 0;
};

std::optional<XConnection> haloXConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return std::nullopt;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        return std::nullopt;
    }
    XConnection result{x11->connection(), 0};
    const QByteArray display = qgetenv("DISPLAY");
    // Only a dot after the last colon starts a screen number: ":0.1" gives screen 1, while ":0" or
    // a dot inside a host name leaves 0.
    const qsizetype dot = display.lastIndexOf('.');
    if (dot > display.lastIndexOf(':')) {
        result.screen = display.mid(dot + 1).toInt();
    }
    return result;
}

xcb_atom_t haloAtom(xcb_connection_t* connection, const std::string& name) {
    // The 0 asks the server to create the atom if it is unknown, so a valid atom comes back even
    // when no window manager has used the name.
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str());
    // xcb hands out replies allocated with malloc, so they are released with free, not delete.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Screens can only be walked in order. A number past the last one runs the iterator out and gives
// no window instead of reading beyond the list.
xcb_window_t haloRootWindow(xcb_connection_t* connection, int screenNumber) {
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && iterator.rem > 0; ++i) {
        xcb_screen_next(&iterator);
    }
    return iterator.rem > 0 ? iterator.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

// The selection's name ends in the screen number, "_NET_WM_CM_S0" for the first. A failed reply
// counts as no owner.
bool compositorOwned(const XConnection& x) {
    const xcb_atom_t selection = haloAtom(x.connection, "_NET_WM_CM_S" + std::to_string(x.screen));
    const auto cookie = xcb_get_selection_owner(x.connection, selection);
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(x.connection, cookie, nullptr), &std::free);
    return reply && reply->owner != xcb_window_t{XCB_WINDOW_NONE};
}

// Whether an atom-list property of a window holds an atom.
bool listsAtom(const XConnection& x, xcb_window_t window, xcb_atom_t property, xcb_atom_t wanted) {
    // The length is in four-byte units, so up to 1024 atoms are read and an entry beyond them
    // would not be found.
    const auto cookie = xcb_get_property(x.connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x.connection, cookie, nullptr), &std::free);
    // A property that does not exist comes back with format 0, so a window without the list ends
    // here as well.
    if (!reply || reply->format != 32) {
        return false;
    }
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes here: 16 bytes are 4 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

// Each message changes up to two states, as EWMH's _NET_WM_STATE request defines it; the source is
// an application.
void sendState(const XConnection& x, xcb_window_t window, std::uint32_t action, xcb_atom_t first,
               xcb_atom_t second) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = haloAtom(x.connection, "_NET_WM_STATE");
    event.data.data32[0] = action;
    event.data.data32[1] = first;
    event.data.data32[2] = second;
    event.data.data32[3] = 1;
    // The message goes to the root window with these two masks because that is where a window
    // manager listens for requests. It is only queued; the caller flushes.
    xcb_send_event(x.connection, 0, haloRootWindow(x.connection, x.screen),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

}  // namespace

// Writes the properties directly, replacing earlier lists, which suits a window not yet mapped: a
// window manager reads them when it takes the window on. Once mapped, changes go through
// askPanelState as requests.
void markPanel(QWidget& window) {
    const auto x = haloXConnection();
    if (!x) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    // EWMH reserves this value for a window shown on all desktops.
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(x->connection, XCB_PROP_MODE_REPLACE, id, haloAtom(x->connection, "_NET_WM_DESKTOP"),
                        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    const std::array<xcb_atom_t, 4> states = {haloAtom(x->connection, "_NET_WM_STATE_STICKY"),
                                              haloAtom(x->connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                              haloAtom(x->connection, "_NET_WM_STATE_SKIP_PAGER"),
                                              haloAtom(x->connection, "_NET_WM_STATE_ABOVE")};
    xcb_change_property(x->connection, XCB_PROP_MODE_REPLACE, id, haloAtom(x->connection, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()), states.data());
    xcb_flush(x->connection);
}

void askPanelState(QWidget& window) {
    const auto x = haloXConnection();
    if (!x) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    constexpr std::uint32_t remove = 0;
    constexpr std::uint32_t add = 1;
    // A message carries two states at most, so the four to add take two messages and the removal a
    // third.
    sendState(*x, id, add, haloAtom(x->connection, "_NET_WM_STATE_ABOVE"),
              haloAtom(x->connection, "_NET_WM_STATE_STICKY"));
    sendState(*x, id, add, haloAtom(x->connection, "_NET_WM_STATE_SKIP_TASKBAR"),
              haloAtom(x->connection, "_NET_WM_STATE_SKIP_PAGER"));
    sendState(*x, id, remove, haloAtom(x->connection, "_NET_WM_STATE_DEMANDS_ATTENTION"), XCB_ATOM_NONE);
    xcb_flush(x->connection);
}

std::optional<QRect> rootGeometry(QWidget& window) {
    const auto x = haloXConnection();
    // A hidden window has no place to compare, and the empty answer makes HaloWindowHold::check
    // take no steps.
    if (!x || !window.isVisible()) {
        return std::nullopt;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_window_t root = haloRootWindow(x->connection, x->screen);
    // Both requests leave before either reply is awaited, so the two answers cost about one round
    // trip. The position is translated to the root because xcb_get_geometry gives it relative to
    // the parent, which may be a window manager's frame.
    const auto translated = xcb_translate_coordinates(x->connection, id, root, 0, 0);
    const auto measured = xcb_get_geometry(x->connection, id);
    const std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> position(
        xcb_translate_coordinates_reply(x->connection, translated, nullptr), &std::free);
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> size(
        xcb_get_geometry_reply(x->connection, measured, nullptr), &std::free);
    if (!position || !size) {
        return std::nullopt;
    }
    // The server counts device pixels: at a ratio of 2, a width of 640 becomes 320 and an x of 301
    // becomes 151.
    const qreal ratio = window.devicePixelRatioF();
    return QRect(qRound(position->dst_x / ratio), qRound(position->dst_y / ratio),
                 qRound(size->width / ratio), qRound(size->height / ratio));
}

HaloWindowHold::Stacking stacking(QWidget& window) {
    const auto x = haloXConnection();
    if (!x) {
        return HaloWindowHold::Stacking::kept;
    }
    const xcb_atom_t above = haloAtom(x->connection, "_NET_WM_STATE_ABOVE");
    // Support is checked first because markPanel writes the keep-above atom itself: its presence
    // on the window alone would not show that a window manager honours it.
    if (!listsAtom(*x, haloRootWindow(x->connection, x->screen), haloAtom(x->connection, "_NET_SUPPORTED"),
                   above)) {
        return HaloWindowHold::Stacking::unsupported;
    }
    return listsAtom(*x, static_cast<xcb_window_t>(window.winId()), haloAtom(x->connection, "_NET_WM_STATE"),
                     above)
               ? HaloWindowHold::Stacking::kept
               : HaloWindowHold::Stacking::lost;
}

bool outOfTaskbar(QWidget& window) {
    const auto x = haloXConnection();
    if (!x) {
        return true;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t state = haloAtom(x->connection, "_NET_WM_STATE");
    return listsAtom(*x, id, state, haloAtom(x->connection, "_NET_WM_STATE_SKIP_TASKBAR")) &&
           listsAtom(*x, id, state, haloAtom(x->connection, "_NET_WM_STATE_SKIP_PAGER")) &&
           !listsAtom(*x, id, state, haloAtom(x->connection, "_NET_WM_STATE_DEMANDS_ATTENTION"));
}

void setInputShape(QWidget& window, const QRegion& region) {
    const auto x = haloXConnection();
    // internalWinId, unlike winId, does not create the native window as a side effect.
    if (!x || !window.internalWinId()) {
        return;
    }
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (region.isEmpty()) {
        // Setting no mask removes the input shape, so the whole window takes the pointer again. An
        // empty rectangle list would do the opposite and let every click through.
        xcb_shape_mask(x->connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
        xcb_flush(x->connection);
        return;
    }
    const qreal ratio = window.devicePixelRatioF();
    std::vector<xcb_rectangle_t> rectangles;
    for (const QRect& rect : region) {
        // Edges round outwards so that no partly covered pixel is lost. QRect's right and bottom
        // are inclusive, hence the +1 before scaling and the -1 after: at 1.5, x 1 with width 3
        // covers 1.5 to 6 and becomes pixels 1 to 5.
        const QRect native(
            QPoint(qFloor(rect.x() * ratio), qFloor(rect.y() * ratio)),
            QPoint(qCeil((rect.right() + 1) * ratio) - 1, qCeil((rect.bottom() + 1) * ratio) - 1));
        rectangles.push_back({static_cast<std::int16_t>(native.x()), static_cast<std::int16_t>(native.y()),
                              static_cast<std::uint16_t>(native.width()),
                              static_cast<std::uint16_t>(native.height())});
    }
    // Rounding outwards can make neighbouring rectangles overlap, so no order is promised to the
    // server.
    xcb_shape_rectangles(x->connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id,
                         0, 0, static_cast<std::uint32_t>(rectangles.size()), rectangles.data());
    xcb_flush(x->connection);
}

void raise(QWidget& window) {
    const auto x = haloXConnection();
    if (!x) {
        return;
    }
    // With no sibling named, the request is for the top of the whole stack.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x->connection, static_cast<xcb_window_t>(window.winId()),
                         XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(x->connection);
}

bool compositorPresent() {
    const auto x = haloXConnection();
    return x && compositorOwned(*x);
}

// Not the negation of compositorPresent: without an X connection both are false.
bool compositorAbsent() {
    const auto x = haloXConnection();
    return x && !compositorOwned(*x);
}

bool serverIsXWayland() {
    const auto x = haloXConnection();
    if (!x) {
        return false;
    }
    // The names come from Qt's own list, so the server is asked about the extension only when none
    // of them matches.
    const auto screens = QGuiApplication::screens();
    if (std::any_of(screens.begin(), screens.end(), [](const QScreen* screen) {
            return screen->name().startsWith(QLatin1String("XWAYLAND"));
        })) {
        return true;
    }
    const std::string name = "XWAYLAND";
    const auto cookie =
        xcb_query_extension(x->connection, static_cast<std::uint16_t>(name.size()), name.c_str());
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
        xcb_query_extension_reply(x->connection, cookie, nullptr), &std::free);
    return reply && reply->present;
}

}  // namespace ruzovired::HaloX11
