/*
 * Assembles the sample scenes of two moments, shortly before a meeting and shortly after an
 * automatic stop, as the label, the menu and the floating panel show them. The menu scenes fill in
 * sample inputs, let `HaloMenuStatus::make` derive the status and use that one status for both the
 * view and its description. The note scenes build their card in a closure, and the label scenes
 * are borrowed by position. Times come from constants here, so the samples do not move with the
 * clock.
 */
#include "menubar/MenuBarMomentScenes.h"

#include <chrono>
#include <string>
#include <utility>

#include <QtWidgets/QWidget>

#include "halo/cards/notes/HaloAutoStopNoteView.h"
#include "halo/scenes/HaloCardScenes.h"
#include "menubar/HaloMenuScenes.h"
#include "menubar/MenuBarLabelScenes.h"

namespace ruzovired::MenuBarMomentScenes {

namespace {

using MomentSceneInstant = std::chrono::system_clock::time_point;

constexpr double momentSceneMenuWidth = 324;
constexpr double momentScenePanelWidth = 520;
// Only quoted in the note's description; changing it does not change how the bar is drawn.
constexpr int momentSceneDrainSeconds = 10;
// 41 minutes and 58 seconds.
constexpr int momentSceneResumedElapsed = 2'518;

// The same instant as the label scene's meeting start. The two are written out separately and have
// to change together, or label and menu would show different moments.
const MomentSceneInstant momentSceneMeetingStart = MomentSceneInstant(std::chrono::seconds(1'753'795'800));
const MomentSceneInstant momentScenePremeetingNow = momentSceneMeetingStart - std::chrono::seconds(50);
const MomentSceneInstant momentSceneStopNow = MomentSceneInstant(std::chrono::seconds(1'753'799'460));

// What both menu scenes have in common; the other inputs keep their defaults until a scene sets
// them.
HaloMenuStatus::Inputs momentSceneBaseline(MomentSceneInstant now) {
    HaloMenuStatus::Inputs inputs;
    inputs.isPaired = true;
    inputs.now = now;
    return inputs;
}

HaloMenuMeetings::Next momentSceneNext() {
    HaloMenuMeetings::Item item;
    item.id = "nw";
    item.title = HaloCardScenes::sampleTitle;
    // Fixed text that matches the start instant read in UTC, 13:30. It is not computed, so moving
    // the instant means editing the times here and below.
    item.subtitle = "1:30 \u2013 2:30 PM";
    item.offersRecord = true;
    item.offersSkip = true;
    item.isPromoted = true;
    return HaloMenuMeetings::Next{item, momentSceneMeetingStart, "1:30 \u2013 2:30 PM \u00b7 Zoom",
                                  momentSceneMeetingStart + std::chrono::hours(1)};
}

Snapshot::Surface premeetingMenuScene() {
    auto inputs = momentSceneBaseline(momentScenePremeetingNow);
    inputs.state = MenuBarState::armed;
    // The id is the one `momentSceneNext` uses, so the armed line and the next meeting's block
    // stand for the same meeting.
    inputs.armedMeeting =
        HaloMenuStatus::MeetingLine{"nw", HaloCardScenes::sampleTitle, "1:30 PM", false, false};
    inputs.premeetingCard = HaloMenuStatus::PremeetingCard{true, false, ConferencingPlatform::zoom, true};
    const auto status = HaloMenuStatus::make(inputs);
    return Snapshot::Surface{"premeeting-menu-dismissed",
                             HaloMenuScenes::topView(status, momentScenePremeetingNow, momentSceneNext()),
                             momentSceneMenuWidth,
                             {"surface kind: the glass NSMenu's top blocks while the card's meeting is due",
                              HaloMenuScenes::stateRowsLine(status)},
                             {}};
}

Snapshot::Surface autoStopMenuScene() {
    auto inputs = momentSceneBaseline(momentSceneStopNow);
    // During the undo window the session still counts as live but paused, so the inputs carry a
    // recording together with an automatic stop.
    inputs.state = MenuBarState::recording;
    inputs.sessionIsLive = true;
    inputs.isPaused = true;
    inputs.recordingTitle = HaloCardScenes::sampleTitle;
    // Seven seconds, as in the label scene of the same moment, so that menu and label agree.
    inputs.autoStop = HaloMenuStatus::AutoStop{HaloMenuStatus::autoStopReason("Zoom"), 7};
    const auto status = HaloMenuStatus::make(inputs);
    return Snapshot::Surface{"autostop-menu",
                             HaloMenuScenes::topView(status, momentSceneStopNow, std::nullopt),
                             momentSceneMenuWidth,
                             {"surface kind: the glass NSMenu's top blocks during the note's window",
                              HaloMenuScenes::stateRowsLine(status)},
                             {}};
}

// One variant of the note. `callApp` is empty for a meeting without a call application and only
// shapes the reason's wording; `secondsLeft` becomes the deadline.
struct NoteSceneCase {
    const char* name;
    std::optional<std::string> callApp;
    int secondsLeft;
    bool undoHovered;
};

Snapshot::Surface autoStopNoteScene(const NoteSceneCase& scene, int frame) {
    // Deadline and present are both passed in: with 3 seconds left the deadline lies 3 s after the
    // fixed instant. The closure below holds a copy of this value and builds a new view on each
    // call.
    HaloAutoStopNoteView::Value value{HaloMenuStatus::autoStopReason(scene.callApp),
                                      momentSceneStopNow + std::chrono::seconds(scene.secondsLeft),
                                      momentSceneStopNow,
                                      scene.undoHovered,
                                      {}};
    return Snapshot::Surface{
        scene.name,
        [value] {
            auto view = std::make_unique<HaloAutoStopNoteView>();
            view->setValue(value);
            return HaloCardScenes::frame(std::move(view));
        },
        momentScenePanelWidth,
        {"surface kind: floating panel (HaloPanel), in the user's Halo position (not pinned)",
         "contract frame: " + std::to_string(frame),
         "seconds left: " + std::to_string(scene.secondsLeft) + "; the bar drains over " +
             std::to_string(momentSceneDrainSeconds) + " s",
         std::string("Undo hovered: ") + (scene.undoHovered ? "true" : "false")},
        {}};
}

}  // namespace

std::vector<Snapshot::Surface> premeetingSurfaces() {
    // Relies on the label scenes' order, in which the one before the meeting is first.
    return {MenuBarLabelScenes::surfaces().front(), premeetingMenuScene()};
}

std::vector<Snapshot::Surface> autoStopSurfaces() {
    const std::vector<NoteSceneCase> notes{
        {"autostop-note-call", "Zoom", 10, false},
        {"autostop-note-inperson", std::nullopt, 10, false},
        {"autostop-note-hover", "Google Meet", 3, true},
    };
    std::vector<Snapshot::Surface> scenes;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // Frames are numbered from 1 in the order of the list above, so reordering the notes
        // renumbers them.
        scenes.push_back(autoStopNoteScene(notes[i], static_cast<int>(i + 1)));
    }
    // The last label scene is the automatic stop's; a scene appended after it there would be
    // picked up here instead.
    scenes.push_back(MenuBarLabelScenes::surfaces().back());
    scenes.push_back(autoStopMenuScene());
    scenes.push_back(
        Snapshot::Surface{"autostop-resumed",
                          HaloCardScenes::pillView(momentSceneResumedElapsed),
                          momentScenePanelWidth,
                          {"surface kind: floating panel (HaloPanel), not the tray menu",
                           "after Undo: the same recording resumed; no consent re-ask, no part tag"},
                          {"Stop"}});
    return scenes;
}

}  // namespace ruzovired::MenuBarMomentScenes
