/*
 * Keeps what the menu code hands over, calls, closures and requests alike, so a test can inspect
 * or replay it. Nothing here touches a desktop.
 */
#include "menubar/doubles/RecordingMenuBar.h"

#include <algorithm>

namespace ruzovired {

void RecordingStatusItemController::openMenu() {
    calls.push_back("openMenu");
    if (makeMenu)
        opened.push_back(makeMenu());
}

void RecordingStatusItemController::signInCompleted(bool firstRunComplete) {
    calls.push_back(std::string("signInCompleted ") + (firstRunComplete ? "true" : "false"));
}

StatusItemController::Factory RecordingStatusItemController::factory(
    std::shared_ptr<std::vector<std::shared_ptr<RecordingStatusItemController>>> built) {
    return [built](StateSource state, MakeMenu makeMenu) -> std::shared_ptr<StatusItemController> {
        auto controller =
            std::make_shared<RecordingStatusItemController>(std::move(state), std::move(makeMenu));
        built->push_back(controller);
        return controller;
    };
}

bool RecordingHotKeyRegistrar::registerChord(const std::string& chord, std::function<void()> handler) {
    // A refused chord leaves `handlers` as it was; a chord accepted twice keeps only the later
    // handler.
    if (!available || std::find(taken.begin(), taken.end(), chord) != taken.end())
        return false;
    handlers[chord] = std::move(handler);
    return true;
}

HaloMenuMeetings::Build RecordingHaloMenuSections::build() const {
    // The closure copies the two shared pointers, not what they point to, so it may outlive this
    // struct, and a later change to `*answer` shows in the next reply.
    return [requests = requests, answer = answer](const HaloMenuMeetings::Request& request) {
        requests->push_back(request);
        return *answer;
    };
}

}  // namespace ruzovired
