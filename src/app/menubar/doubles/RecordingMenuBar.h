#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "menubar/HaloMenuMeetings.h"
#include "menubar/HotKeyRegistrar.h"
#include "menubar/StatusItemController.h"

namespace ruzovired {

// Test double of the status item: records each call ("openMenu", "signInCompleted true"), counts
// the menu's changes and keeps the closures it was given, so a test can draw its mark, click it or
// read its menu. Main thread only.
class RecordingStatusItemController final : public StatusItemController {
  public:
    RecordingStatusItemController(StateSource state, MakeMenu makeMenu)
        : state(std::move(state)), makeMenu(std::move(makeMenu)) {}

    void openMenu() override;
    void signInCompleted(bool firstRunComplete) override;
    void readMenuWith(MakeMenu read) override { readMenu = std::move(read); }
    void menuChanged() override { ++menuChanges; }
    // A factory that keeps every controller it builds in `built`.
    static Factory factory(
        std::shared_ptr<std::vector<std::shared_ptr<RecordingStatusItemController>>> built);

    StateSource state;
    MakeMenu makeMenu;
    MakeMenu readMenu;
    int menuChanges = 0;
    std::vector<std::string> calls;
    // The menus `openMenu` built.
    std::vector<HaloMenu> opened;
};

// Test double of the desktop's chord registration: keeps each handler by chord; refuses the chords
// in `taken`, and every chord when it is not `available`.
class RecordingHotKeyRegistrar final : public HotKeyRegistrar {
  public:
    bool registerChord(const std::string& chord, std::function<void()> handler) override;
    bool isAvailable() const override { return available; }

    std::vector<std::string> taken;
    // False: plays a session that passes no global chord.
    bool available = true;
    std::map<std::string, std::function<void()>> handlers;
};

// Test double of the menu's meeting sections: records each request and answers `answer`.
struct RecordingHaloMenuSections {
    std::shared_ptr<std::vector<HaloMenuMeetings::Request>> requests =
        std::make_shared<std::vector<HaloMenuMeetings::Request>>();
    std::shared_ptr<HaloMenuMeetings::Sections> answer = std::make_shared<HaloMenuMeetings::Sections>();

    HaloMenuMeetings::Build build() const;
};

}  // namespace ruzovired
