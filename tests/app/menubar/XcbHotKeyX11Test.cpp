/*
 * Checks that the registrar takes global chords from a real X server, refuses those it cannot
 * have, and stands aside in a Wayland session. One test feeds it made-up environment variables and
 * needs no display; the others skip unless Qt runs on xcb. Rivals for a chord hold their grabs
 * over a separate X connection, and key presses come from xdotool, so both reach the registrar
 * through the server. The next id serves as the witness throughout: it moves on after a success
 * and stays put after a refusal.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>
#include <QtCore/QProcess>
#include <QtGui/QGuiApplication>

#include "common/EventLoopWait.h"
#include "common/LogCapture.h"
#include "menubar/RecordNowHotKey.h"
#include "menubar/XcbHotKeyRegistrar.h"

namespace ruzovired::testing {
namespace {

// Blocks until xdotool exits, with no time limit. The press comes back as an X event, so a caller
// must still run the event loop before looking for its effect.
void hotKeyPress(const QStringList& keys) {
    QProcess process;
    process.start("xdotool", QStringList{"key"} + keys);
    process.waitForFinished(-1);
}

// Another X client that grabs a chord first, as another application would.
class OtherGrabber {
  public:
    OtherGrabber() : connection_(xcb_connect(nullptr, nullptr)) {}
    // The server drops a client's grabs when its connection closes, so destroying this object
    // frees the chord.
    ~OtherGrabber() { xcb_disconnect(connection_); }

    // Grabs keysym `letter` with Control and Mod1 on the root window.
    bool grab(char letter) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        // Both ends of the keycode range count: 8 to 255 makes 248 codes.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(
                connection_,
                xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
                nullptr),
            &std::free);
        if (!mapping)
            return false;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping.get()); ++i) {
            // Keysyms of Latin-1 characters equal their character codes, so a plain lowercase
            // letter can be compared directly.
            if (keysyms[i] == static_cast<xcb_keysym_t>(letter)) {
                // The mapping is a flat table with keysyms_per_keycode entries for each key. With
                // a lowest keycode of 8 and 7 entries per key, index 191 is in row 27, which is
                // keycode 35.
                const auto keycode =
                    static_cast<std::uint8_t>(setup->min_keycode + i / mapping->keysyms_per_keycode);
                const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
                // The checked request waits for the server's verdict: a null error means the grab
                // was granted, while a chord held by another client gives an error.
                std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
                    xcb_request_check(
                        connection_,
                        xcb_grab_key_checked(connection_, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                             keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
                    &std::free);
                return !error;
            }
        }
        return false;
    }

  private:
    xcb_connection_t* connection_;
};

// A session's environment as the registrar reads it.
XcbHotKeyRegistrar::Environment sessionEnvironment(std::map<std::string, std::string> variables) {
    // The lambda owns the map, so it may outlive the caller's temporary.
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found != variables.end() ? std::optional(found->second) : std::nullopt;
    };
}

TEST(XcbHotKeyRegistrar, AWaylandSessionIsKnownByItsTypeOrByItsDisplay) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        bool available;
    };
    const std::vector<Case> cases = {
        {"X11 session", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, true},
        {"nothing said", {}, true},
        {"Wayland session", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, false},
        {"Wayland display without a session type", {{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {"empty Wayland display", {{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", ""}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XcbHotKeyRegistrar(sessionEnvironment(c.variables)).isAvailable(), c.available);
    }
}

TEST(XcbHotKeyX11, UnderAWaylandSessionAFreeChordIsNotGrabbed) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    XcbHotKeyRegistrar wayland(sessionEnvironment({{"XDG_SESSION_TYPE", "wayland"}}));
    EXPECT_FALSE(wayland.registerChord("Ctrl+Alt+W", [] {}));
    EXPECT_EQ(wayland.nextID(), 1u);
    OtherGrabber other;
    // A second client can take the chord only if the registrar left no grab behind.
    EXPECT_TRUE(other.grab('w')) << "the chord was left free for others";
}

TEST(XcbHotKeyX11, ATakenChordIsRefusedAndLoggedThenTheFreeChordRecordsOnceEvenWithNumLock) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    LogCapture logs;
    XcbHotKeyRegistrar registrar;
    int recorded = 0;
    HaloMenuActions actions;
    actions.onRecordNow = [&] { ++recorded; };
    {
        // The rival must grab before the install and be gone before the retry, hence the inner
        // scope.
        OtherGrabber other;
        ASSERT_TRUE(other.grab('r'));
        EXPECT_FALSE(RecordNowHotKey::install(registrar, actions));
        EXPECT_EQ(registrar.nextID(), 1u) << "a failure keeps the next id";
        EXPECT_EQ(
            logs.messagesIn("hotkey"),
            std::vector<std::string>{"Ctrl+Alt+R could not be registered; another app may own the chord"});
    }
    // The other client is gone, and its grab with it.
    ASSERT_TRUE(waitUntil([&] { return RecordNowHotKey::install(registrar, actions); }));
    // The retries may have failed several times first, yet only the success used up an id.
    EXPECT_EQ(registrar.nextID(), 2u);

    hotKeyPress({"ctrl+alt+r"});
    EXPECT_TRUE(waitUntil([&] { return recorded == 1; }));
    // Num Lock adds a modifier bit to key events, and an X grab matches modifiers exactly. The
    // second press restores the lock for what follows.
    hotKeyPress({"Num_Lock"});
    hotKeyPress({"ctrl+alt+r"});
    hotKeyPress({"Num_Lock"});
    EXPECT_TRUE(waitUntil([&] { return recorded == 2; }));
    hotKeyPress({"ctrl+r"});
    drainPostedEvents();
    EXPECT_EQ(recorded, 2) << "the chord wants both modifiers";

    EXPECT_TRUE(registrar.registerChord("Ctrl+Alt+P", [] {}));
    EXPECT_EQ(registrar.nextID(), 3u);
    EXPECT_FALSE(registrar.registerChord("Ctrl+Hyper+P", [] {}));
    EXPECT_EQ(registrar.nextID(), 3u);
}

}  // namespace
}  // namespace ruzovired::testing
