#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QtCore/QAbstractNativeEventFilter>

#include "menubar/HotKeyRegistrar.h"

namespace ruzovired {

// Global chords as X11 key grabs on the root window, one grab per Caps Lock and Num Lock variant.
// The first registration installs the native event filter; ids count from 1 and a failed
// registration (the chord grabbed by another client, an unknown key, or a session without X11)
// keeps `nextID`. A Wayland session refuses every chord: a grab on its X server would only see keys
// pressed in other X clients, never in the desktop's own windows. Chords stay grabbed for the
// process. Main thread only.
class XcbHotKeyRegistrar final : public HotKeyRegistrar, private QAbstractNativeEventFilter {
  public:
    // One variable of the environment the session started the process with; nothing when unset.
    using Environment = std::function<std::optional<std::string>(const char* name)>;

    explicit XcbHotKeyRegistrar(Environment environment = processEnvironment());
    ~XcbHotKeyRegistrar() override;
    XcbHotKeyRegistrar(const XcbHotKeyRegistrar&) = delete;
    XcbHotKeyRegistrar& operator=(const XcbHotKeyRegistrar&) = delete;

    // "Ctrl+Alt+R": modifiers Ctrl, Alt, Shift, Meta, then one letter or digit.
    bool registerChord(const std::string& chord, std::function<void()> handler) override;
    // False under a Wayland session (`XDG_SESSION_TYPE` "wayland", or a `WAYLAND_DISPLAY` named).
    bool isAvailable() const override;
    std::uint32_t nextID() const { return nextID_; }

    static Environment processEnvironment();

  private:
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::function<void()> action;
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    Environment environment_;
    std::map<std::uint32_t, Grab> grabs_;
    std::uint32_t nextID_ = 1;
    bool filterInstalled_ = false;
};

}  // namespace ruzovired
