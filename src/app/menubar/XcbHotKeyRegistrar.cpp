/*
 * Turns a chord's text into X11 key grabs on the first screen's root window and runs its handler
 * when the key is pressed. registerChord parses the text, finds the key code, grabs it under each
 * lock variant and records a single entry in grabs_; nativeEventFilter looks key presses up in
 * those entries. Stored modifiers carry no lock bits and the filter strips them from the event, so
 * both sides compare the same four bits. An entry is made only when all the chord's grabs
 * succeeded.
 */
#include "menubar/XcbHotKeyRegistrar.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include <xcb/xcb.h>
#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>

#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

// X compares a grab's modifiers exactly, so a chord grabbed without these extra bits would go
// unnoticed while Caps Lock or Num Lock is on.
constexpr std::uint16_t hotKeyLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                             XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct HotKeyChord {
    std::uint16_t modifiers = 0;
    std::uint32_t keysym = 0;
};

// The last piece must be one letter or digit and the pieces before it exact modifier names, so
// "ctrl+R" and "Ctrl+F1" are refused. "Ctrl+Alt+R" gives modifiers 0x4 | 0x8 = 0xC and keysym
// 0x72, while a bare "R" passes with modifiers 0.
std::optional<HotKeyChord> hotKeyParse(const std::string& chord) {
    HotKeyChord parsed;
    std::stringstream parts(chord);
    std::string part;
    std::vector<std::string> pieces;
    while (std::getline(parts, part, '+'))
        pieces.push_back(part);
    if (pieces.empty() || pieces.back().size() != 1 ||
        !std::isalnum(static_cast<unsigned char>(pieces.back()[0])))
        return std::nullopt;
    // For these characters the keysym equals the character code. The casts keep a negative char
    // out of the ctype functions, where it would be undefined behaviour.
    parsed.keysym = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(pieces.back()[0])));
    pieces.pop_back();
    for (const auto& modifier : pieces) {
        if (modifier == "Ctrl")
            parsed.modifiers |= XCB_MOD_MASK_CONTROL;
        else if (modifier == "Alt")
            parsed.modifiers |= XCB_MOD_MASK_1;
        else if (modifier == "Shift")
            parsed.modifiers |= XCB_MOD_MASK_SHIFT;
        else if (modifier == "Meta")
            parsed.modifiers |= XCB_MOD_MASK_4;
        else
            return std::nullopt;
    }
    return parsed;
}

xcb_connection_t* hotKeyConnection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The first key code whose mapping holds the keysym.
std::optional<std::uint8_t> hotKeyCode(xcb_connection_t* connection, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // X key codes lie between 8 and 255, so the count is at most 248 and fits the request's single
    // byte.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, setup->min_keycode, static_cast<std::uint8_t>(count)),
            nullptr),
        &std::free);
    // The zero check also protects the division below.
    if (!mapping || mapping->keysyms_per_keycode == 0)
        return std::nullopt;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    for (int i = 0; i < length; ++i) {
        // The reply is one flat table with a fixed number of keysyms per key: with a first key
        // code of 8 and 7 keysyms each, index 16 belongs to key code 8 + 16 / 7 = 10.
        if (keysyms[i] == keysym)
            return static_cast<std::uint8_t>(setup->min_keycode + i / mapping->keysyms_per_keycode);
    }
    return std::nullopt;
}

xcb_window_t hotKeyRoot(xcb_connection_t* connection) {
    const auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return iterator.rem > 0 ? iterator.data->root : xcb_window_t{XCB_WINDOW_NONE};
}

}  // namespace

XcbHotKeyRegistrar::XcbHotKeyRegistrar(Environment environment) : environment_(std::move(environment)) {}

XcbHotKeyRegistrar::Environment XcbHotKeyRegistrar::processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
}

bool XcbHotKeyRegistrar::isAvailable() const {
    // Without a lookup function no session is ruled out; calling an empty std::function would
    // throw.
    if (!environment_)
        return true;
    const auto sessionType = environment_("XDG_SESSION_TYPE");
    const auto waylandDisplay = environment_("WAYLAND_DISPLAY");
    // An unset session type compares unequal to "wayland", and an empty WAYLAND_DISPLAY counts as
    // unset.
    return sessionType != "wayland" && (!waylandDisplay || waylandDisplay->empty());
}

XcbHotKeyRegistrar::~XcbHotKeyRegistrar() {
    // The application object may be gone before the registrar, hence the instance check.
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool XcbHotKeyRegistrar::registerChord(const std::string& chord, std::function<void()> handler) {
    if (!isAvailable())
        return false;
    const auto parsed = hotKeyParse(chord);
    xcb_connection_t* connection = hotKeyConnection();
    if (!parsed || !connection)
        return false;
    // The flag keeps this to one installation over many chords; the filter stays in place even if
    // a later step fails.
    if (!filterInstalled_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
    const auto keycode = hotKeyCode(connection, parsed->keysym);
    const xcb_window_t root = hotKeyRoot(connection);
    if (!keycode || root == XCB_WINDOW_NONE)
        return false;
    std::vector<std::uint16_t> grabbed;
    for (const auto lock : hotKeyLockMasks) {
        const auto modifiers = static_cast<std::uint16_t>(parsed->modifiers | lock);
        const auto cookie = xcb_grab_key_checked(connection, 1, root, modifiers, *keycode,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer, so a chord held by another client is known here and not
        // as a later error event.
        if (std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
                xcb_request_check(connection, cookie), &std::free);
            error) {
            // If the third variant is refused, the first two are released, so a failed chord
            // leaves no partial grab behind.
            for (const auto undone : grabbed)
                xcb_ungrab_key(connection, *keycode, root, undone);
            xcb_flush(connection);
            return false;
        }
        grabbed.push_back(modifiers);
    }
    xcb_flush(connection);
    grabs_[nextID_++] = Grab{*keycode, parsed->modifiers, std::move(handler)};
    return true;
}

bool XcbHotKeyRegistrar::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks a sent event, so it is masked off before the type is compared.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // With Num Lock on, Ctrl+Alt arrives as 0x1C; the mask drops 0x10 and leaves the 0xC that was
    // stored.
    const auto modifiers = static_cast<std::uint16_t>(
        press->state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4));
    // Entries are tried in order of id and the first match ends the search.
    for (const auto& [id, grab] : grabs_) {
        if (grab.keycode == press->detail && grab.modifiers == modifiers) {
            // Run on the loop's next turn, outside the toolkit's event dispatch.
            if (hookInstalledOrLogged(grab.action, "the record-now chord's action"))
                QMetaObject::invokeMethod(QCoreApplication::instance(), grab.action, Qt::QueuedConnection);
            // Consumes the press, so the toolkit does not handle it as ordinary input.
            return true;
        }
    }
    return false;
}

}  // namespace ruzovired
