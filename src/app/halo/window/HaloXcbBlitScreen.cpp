/*
 * Sends finished frames straight to a window's pixels, past Qt's own painting. put() checks the
 * connection, the exposure and the frame's layout, then gets the window's depth and a graphics
 * context for it, and queues one image request. Both lookups fill maps on first use, so later
 * frames to the same window need no round trip. A false answer means nothing was sent.
 */
#include "halo/window/HaloXcbBlitScreen.h"

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>
#include <QtCore/QSysInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

namespace ruzovired {
namespace {

xcb_connection_t* haloBlitConnection() {
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// A window without a native handle counts as not exposed.
bool haloBlitExposed(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle && handle->isExposed();
}

// The server stores pixels of this depth as 32 little-endian bits, as a raster image holds them.
bool haloBlitKnowsDepth(xcb_connection_t* connection, std::uint8_t depth) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST ||
        QSysInfo::ByteOrder != QSysInfo::LittleEndian || (depth != 24 && depth != 32)) {
        return false;
    }
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == depth) {
            // Rows are sent as they lie in memory, so the server must use 32 bits a pixel and want
            // no row padding beyond that.
            return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad <= 32;
        }
    }
    return false;
}

}  // namespace

HaloXcbBlitScreen::~HaloXcbBlitScreen() {
    xcb_connection_t* connection = haloBlitConnection();
    if (!connection) {
        return;
    }
    // Contexts can be freed only while the connection is there; the server drops a client's own
    // when it closes.
    for (const auto& [depth, context] : contexts_) {
        xcb_free_gc(connection, context);
    }
}

// A yes covers only connection and exposure; put() can still refuse the frame's format, depth or
// size.
bool HaloXcbBlitScreen::canPut(const QWidget& window) const {
    return haloBlitConnection() && haloBlitExposed(window);
}

bool HaloXcbBlitScreen::put(const QWidget& window, QPoint devicePosition, const QImage& frame) {
    xcb_connection_t* connection = haloBlitConnection();
    // The stride must be exactly four bytes a pixel, since the request carries no stride of its
    // own.
    if (!connection || !haloBlitExposed(window) || frame.format() != QImage::Format_ARGB32_Premultiplied ||
        frame.bytesPerLine() != frame.width() * 4) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.winId());
    const std::uint8_t windowDepth = depth(id);
    // With a limit of 65535 units, or 262140 bytes, a 256 by 255 frame fits at 261144 bytes with
    // its header, and 256 by 256 does not.
    const auto bytes = static_cast<std::uint32_t>(frame.sizeInBytes());
    // A request's length is counted in four-byte units, its header included.
    if (windowDepth == 0 || bytes + 24 > xcb_get_maximum_request_length(connection) * 4U) {
        return false;
    }
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, id, context(id, windowDepth),
                  static_cast<std::uint16_t>(frame.width()), static_cast<std::uint16_t>(frame.height()),
                  static_cast<std::int16_t>(devicePosition.x()),
                  static_cast<std::int16_t>(devicePosition.y()), 0, windowDepth, bytes, frame.constBits());
    xcb_flush(connection);
    // The request was sent unchecked, so true does not mean the server has drawn it.
    return true;
}

std::uint8_t HaloXcbBlitScreen::depth(std::uint32_t window) {
    if (const auto known = depths_.find(window); known != depths_.end()) {
        return known->second;
    }
    xcb_connection_t* connection = haloBlitConnection();
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
    const std::uint8_t depth =
        geometry && haloBlitKnowsDepth(connection, geometry->depth) ? geometry->depth : std::uint8_t{0};
    // An unsuitable depth or a failed reply is remembered as 0 too, so that window is not asked
    // about again.
    depths_[window] = depth;
    return depth;
}

// The window only tells the server which screen and depth the context is for. Its depth must be
// the one passed, as that is the key for reuse.
std::uint32_t HaloXcbBlitScreen::context(std::uint32_t window, std::uint8_t depth) {
    if (const auto known = contexts_.find(depth); known != contexts_.end()) {
        return known->second;
    }
    xcb_connection_t* connection = haloBlitConnection();
    const xcb_gcontext_t context = xcb_generate_id(connection);
    // A context serves every drawable of its depth on the screen; no exposure events come back.
    const std::uint32_t values[] = {0};
    xcb_create_gc(connection, context, window, XCB_GC_GRAPHICS_EXPOSURES, values);
    contexts_[depth] = context;
    return context;
}

}  // namespace ruzovired
