/*
 * Asks the X server for the current desktop's work area and turns it into one screen's Qt
 * coordinates. available() passes what rootWorkArea() reads through onScreen(), and falls back to
 * Qt's own geometry when either yields nothing. Each property read waits for its replies, so the
 * calling thread blocks meanwhile.
 */
#include "menubar/ScreenWorkArea.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <xcb/xcb.h>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace ruzovired::ScreenWorkArea {

namespace {

using Reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>;

// The connection belongs to Qt and must not be closed here; null on any platform but xcb.
xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    // The 1 asks only for an existing atom, so an unknown name gives XCB_ATOM_NONE and creates
    // nothing on the server. The reply is malloc memory, hence std::free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return atom ? atom->atom : XCB_ATOM_NONE;
}

// The root window's CARDINAL list under the name; empty when it has none.
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t root, const char* name) {
    const xcb_atom_t atom = atomNamed(connection, name);
    if (atom == XCB_ATOM_NONE)
        return {};
    const Reply reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_CARDINAL, 0, 4096), nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes, four to a value; the values are copied out before the reply is
    // freed.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// The current desktop's work area, in root window coordinates.
std::optional<QRect> rootWorkArea() {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return std::nullopt;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!root)
        return std::nullopt;
    const auto areas = cardinals(connection, root->root, "_NET_WORKAREA");
    const auto desktop = cardinals(connection, root->root, "_NET_CURRENT_DESKTOP");
    // Each desktop has four values: desktop 2 starts at index 8 and needs 12 in the list. A
    // shorter list falls back to the first area.
    std::size_t at = desktop.empty() ? 0 : std::size_t(desktop.front()) * 4;
    if (at + 4 > areas.size())
        at = 0;
    if (areas.size() < 4)
        return std::nullopt;
    return QRect(int(areas[at]), int(areas[at + 1]), int(areas[at + 2]), int(areas[at + 3]));
}

}  // namespace

QRect onScreen(QRect workArea, QRect screen, qreal ratio) {
    // Qt keeps a screen's top left corner in device pixels and divides only its size.
    const QRect native(screen.topLeft(), QSize(int(std::lround(screen.width() * ratio)),
                                               int(std::lround(screen.height() * ratio))));
    const QRect met = workArea & native;
    if (met.isEmpty())
        return {};
    const QPoint offset = met.topLeft() - native.topLeft();
    // Rounds inwards so that no panel pixel is covered. At ratio 1.5 a 1280 x 720 screen is 1920 x
    // 1080 device pixels; a work area from y 40 to 1080 starts at ceil(26.67) = 27 and ends at
    // 720, so it is 693 high.
    const QPoint start(int(std::ceil(offset.x() / ratio)), int(std::ceil(offset.y() / ratio)));
    const QPoint end(int(std::floor((offset.x() + met.width()) / ratio)),
                     int(std::floor((offset.y() + met.height()) / ratio)));
    return {screen.topLeft() + start, QSize(end.x() - start.x(), end.y() - start.y())};
}

QRect available(const QScreen& screen) {
    if (const auto workArea = rootWorkArea()) {
        const QRect area = onScreen(*workArea, screen.geometry(), screen.devicePixelRatio());
        if (!area.isEmpty())
            return area;
    }
    return screen.availableGeometry();
}

}  // namespace ruzovired::ScreenWorkArea
