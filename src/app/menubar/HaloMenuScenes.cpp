/*
 * Builds the menu's snapshot scenes from fixed sample data. Named inputs go through
 * HaloMenuStatus::make, and each resulting status feeds both a picture, a framed
 * HaloMenuSceneCard, and lines of text that describe the same state. The views are closures that
 * build their widget only when called, so they hold copies of what they need. surfaces() covers
 * the menu's states at the normal width, wideSurface() a single long meeting title, and topView()
 * wraps a status supplied by the caller.
 */
#include "menubar/HaloMenuScenes.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <QtWidgets/QWidget>

#include "halo/scenes/HaloCardScenes.h"
#include "menubar/HaloMenuMeetings.h"
#include "menubar/HaloMenuSceneCard.h"

namespace ruzovired::HaloMenuScenes {

namespace {

using MenuSceneInstant = std::chrono::system_clock::time_point;

// The 300-point card plus the 12-point margin on both sides that surfaces() passes to the frame;
// card width, margin and this value change together.
constexpr double menuSceneWidth = 324;
constexpr int menuSceneCardWidth = 300;
constexpr int menuSceneWideCardWidth = 1150;
constexpr double menuSceneWideWidth = 1174;

// Fixed instants instead of the real clock, so ages and countdowns worked out from them come out
// the same on every run.
const MenuSceneInstant menuSceneNow = MenuSceneInstant(std::chrono::seconds(1'753'789'620));
const MenuSceneInstant menuSceneWideNow = MenuSceneInstant(std::chrono::seconds(1'800'000'000));

constexpr const char* menuSceneWideTitle =
    "Quarterly planning with the Lindqvist Food buyers, logistics and sales leads";

// The signed-in, idle starting point of every scene; whatever is not set here keeps the defaults
// of Inputs.
HaloMenuStatus::Inputs menuSceneBaseline(MenuSceneInstant now = menuSceneNow) {
    HaloMenuStatus::Inputs inputs;
    inputs.state = MenuBarState::idle;
    inputs.isPaired = true;
    inputs.now = now;
    return inputs;
}

// The time is shown as given and not worked out from the scene's clock: "in 2 min" is plain text.
HaloMenuStatus::MeetingLine menuSceneMeeting(std::string time) {
    return HaloMenuStatus::MeetingLine{"", HaloCardScenes::sampleTitle, std::move(time), false, false};
}

// The age is counted back from menuSceneNow, so it only fits inputs that use that instant, not
// menuSceneWideNow. Without an age the summary has no oldest time.
PendingUploadSummary menuScenePending(std::int64_t queued, std::int64_t failed,
                                      std::optional<std::chrono::seconds> oldestAgo) {
    std::optional<MenuSceneInstant> oldest;
    if (oldestAgo) {
        oldest = menuSceneNow - *oldestAgo;
    }
    return PendingUploadSummary(queued, failed, 0, 0, 0, oldest);
}

HaloMenuStatus::Inputs menuSceneRecording(MenuBarState state, std::vector<HealthReason> reasons) {
    auto inputs = menuSceneBaseline();
    inputs.state = state;
    // Only the problem state needs the flag to say that a recording is under way: it sets
    // "recording-problem" apart from "problem", which has the same reason but no live session. The
    // plain recording state leaves it false.
    inputs.sessionIsLive = state == MenuBarState::problem;
    // 761 seconds is 12 minutes 41 seconds.
    inputs.elapsedSeconds = 761;
    inputs.recordingTitle = HaloCardScenes::sampleTitle;
    inputs.reasons = std::move(reasons);
    return inputs;
}

// The order here is the order of the surfaces, and each name becomes the end of a surface's name
// after "halo-menu-", so renaming a scene renames its snapshot.
std::vector<std::pair<std::string, HaloMenuStatus::Inputs>> menuSceneInputs() {
    std::vector<std::pair<std::string, HaloMenuStatus::Inputs>> scenes;
    // Each call starts from a fresh baseline, so a scene states only its differences and nothing
    // carries over to the next one.
    const auto add = [&scenes](std::string name, auto change) {
        auto inputs = menuSceneBaseline();
        change(inputs);
        scenes.emplace_back(std::move(name), std::move(inputs));
    };
    add("idle", [](auto& in) { in.nextMeeting = menuSceneMeeting("11:30"); });
    add("armed", [](auto& in) {
        in.state = MenuBarState::armed;
        in.armedMeeting = menuSceneMeeting("in 2 min");
    });
    scenes.emplace_back("recording", menuSceneRecording(MenuBarState::recording, {}));
    add("problem", [](auto& in) {
        in.state = MenuBarState::problem;
        in.reasons = {HealthReason::micPermissionMissing};
    });
    // Two reasons at once, with the disk before the notifications, so the scene also shows how the
    // status treats a list of problems.
    add("notifications-off", [](auto& in) {
        in.state = MenuBarState::problem;
        in.reasons = {HealthReason::diskLow, HealthReason::notificationPermissionMissing};
    });
    scenes.emplace_back("recording-problem",
                        menuSceneRecording(MenuBarState::problem, {HealthReason::micPermissionMissing}));
    scenes.emplace_back("recording-out-of-step",
                        menuSceneRecording(MenuBarState::problem, {HealthReason::callAudioOutOfStep}));
    add("killswitch", [](auto& in) { in.state = MenuBarState::killSwitch; });
    add("signedout", [](auto& in) { in.isPaired = false; });
    // The upload waits without a known age, unlike in the two scenes below.
    add("expired", [](auto& in) {
        in.sessionExpired = true;
        in.pendingUploads = menuScenePending(1, 0, std::nullopt);
    });
    // 10,800 seconds makes the oldest upload 3 hours old; the 518,400 of the failed scene make it
    // 6 days.
    add("queued", [](auto& in) { in.pendingUploads = menuScenePending(2, 0, std::chrono::seconds(10'800)); });
    add("failed",
        [](auto& in) { in.pendingUploads = menuScenePending(0, 1, std::chrono::seconds(518'400)); });
    return scenes;
}

std::string menuSceneJoined(const std::vector<std::string>& titles) {
    std::string joined;
    for (const auto& title : titles) {
        // The separator goes in only once there is text before it: "A" and "B" give "A · B", and
        // an empty list gives an empty string.
        joined += (joined.empty() ? "" : " \u00b7 ") + title;
    }
    return joined;
}

// The names end up in the snapshot's text, so changing one changes that text. The switch has no
// default, which lets a compiler warn about an enumerator without a case; the last return only
// serves values outside the enumeration.
const char* menuSceneDotName(HaloMenuStatus::Dot dot) {
    switch (dot) {
        case HaloMenuStatus::Dot::quiet:
            return "quiet";
        case HaloMenuStatus::Dot::accent:
            return "accent";
        case HaloMenuStatus::Dot::ok:
            return "ok";
        case HaloMenuStatus::Dot::warn:
            return "warn";
        case HaloMenuStatus::Dot::risk:
            return "risk";
    }
    return "quiet";
}

const char* menuSceneToneName(HaloMenuStatus::Tone tone) {
    switch (tone) {
        case HaloMenuStatus::Tone::plain:
            return "plain";
        case HaloMenuStatus::Tone::warn:
            return "warn";
        case HaloMenuStatus::Tone::risk:
            return "risk";
    }
    return "plain";
}

// The start is 1,800 seconds, or 30 minutes, after the wide scene's clock. The clock times in the
// texts are written out by hand and do not follow from that instant, so moving one does not move
// the other.
HaloMenuMeetings::Next menuSceneWideNext() {
    HaloMenuMeetings::Item item;
    item.id = "kq";
    item.title = menuSceneWideTitle;
    item.subtitle = "10:00 \u2013 10:45 AM";
    item.offersRecord = true;
    item.offersSkip = true;
    item.isPromoted = true;
    return HaloMenuMeetings::Next{item, menuSceneWideNow + std::chrono::seconds(1'800),
                                  "10:00 \u2013 10:45 AM \u00b7 Zoom", std::nullopt};
}

}  // namespace

std::string stateRowsLine(const HaloMenuStatus& status) {
    std::vector<std::string> actions;
    for (const auto action : status.actions) {
        // A title the status sets for this action wins over the action's standard one, so the line
        // reads as this state words it.
        const auto titled = status.actionTitles.find(action);
        actions.push_back(titled != status.actionTitles.end() ? titled->second
                                                              : HaloMenuStatus::title(action));
    }
    return "state rows: " + menuSceneJoined(actions);
}

std::function<std::unique_ptr<QWidget>()> topView(HaloMenuStatus status, HaloMenuStatus::Instant now,
                                                  std::optional<HaloMenuMeetings::Next> next) {
    // The closure owns its status and meeting, so it can outlive the arguments, and it builds a
    // new card on each call. The identity header is put in whatever status.showsIdentity says,
    // whereas surfaces() asks it.
    return [status = std::move(status), now, next = std::move(next)] {
        std::optional<HaloMenuNextView> nextView;
        if (next) {
            nextView.emplace(*next, now);
        }
        return HaloCardScenes::frame(std::make_unique<HaloMenuSceneCard>(
            menuSceneCardWidth, HaloMenuHeaderView(HaloCardScenes::sampleIdentity(), std::nullopt),
            HaloMenuStatusView(status, now), std::move(nextView)));
    };
}

std::vector<std::string> modelLines(const HaloMenuStatus& status) {
    std::vector<std::string> rows;
    for (const auto row : status.rows) {
        rows.push_back(HaloMenuStatus::title(row));
    }
    std::vector<std::string> disabled;
    for (const auto row : status.disabledRows) {
        disabled.push_back(HaloMenuStatus::title(row));
    }
    // Sorted by title so that the text does not depend on the order in which the status holds its
    // disabled rows; the usual rows above keep their order because it is the menu's.
    std::sort(disabled.begin(), disabled.end());
    std::vector<std::string> lines{
        "surface kind: the header and status block of the glass NSMenu (HaloMenu), not the popover",
        std::string("dot: ") + menuSceneDotName(status.dot),
        std::string("header: ") +
            (status.showsIdentity ? "the signed-in identity: avatar, name, email" : "none \u2014 signed out"),
        stateRowsLine(status),
        "usual rows: " + menuSceneJoined(rows),
        "disabled rows: " + menuSceneJoined(disabled)};
    for (const auto& line : status.lines) {
        lines.push_back(std::string("line (") + menuSceneToneName(line.tone) + "): " + line.text);
    }
    return lines;
}

std::vector<Snapshot::Surface> surfaces() {
    std::vector<Snapshot::Surface> scenes;
    for (const auto& [name, inputs] : menuSceneInputs()) {
        const HaloMenuStatus status = HaloMenuStatus::make(inputs);
        // Copied out because the inputs are gone once the loop ends, while the view may be called
        // later.
        const auto now = inputs.now;
        auto view = [status, now] {
            std::optional<HaloMenuHeaderView> header;
            if (status.showsIdentity) {
                header.emplace(HaloCardScenes::sampleIdentity(), std::nullopt);
            }
            return HaloCardScenes::frame(
                std::make_unique<HaloMenuSceneCard>(menuSceneCardWidth, std::move(header),
                                                    HaloMenuStatusView(status, now), std::nullopt),
                12);
        };
        scenes.push_back(
            Snapshot::Surface{"halo-menu-" + name, view, menuSceneWidth, modelLines(status), {}});
    }
    return scenes;
}

// Shows that a long title widens only the next-meeting block while the header and status stay at
// the left. Its descriptive lines are written here and not taken from modelLines(), since the
// scene is about layout and not about a state.
Snapshot::Surface wideSurface() {
    const HaloMenuStatus status = HaloMenuStatus::make(menuSceneBaseline(menuSceneWideNow));
    auto view = [status] {
        // The 1150-point card centred in 1174 points: 12 points on every side.
        return HaloCardScenes::frame(
            std::make_unique<HaloMenuSceneCard>(
                menuSceneWideCardWidth, HaloMenuHeaderView(HaloCardScenes::sampleIdentity(), std::nullopt),
                HaloMenuStatusView(status, menuSceneWideNow),
                HaloMenuNextView(menuSceneWideNext(), menuSceneWideNow)),
            12);
    };
    return Snapshot::Surface{"halo-menu-wide-title",
                             view,
                             menuSceneWideWidth,
                             {"surface kind: the glass NSMenu's top blocks, widened by a long meeting title",
                              "menu width: " + std::to_string(menuSceneWideCardWidth) +
                                  " \u00b7 header, status and Next start at the leading inset",
                              std::string("next title: ") + menuSceneWideTitle},
                             {}};
}

}  // namespace ruzovired::HaloMenuScenes
