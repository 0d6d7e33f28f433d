#include <algorithm>
#include <chrono>

#include "health/HealthMonitor.h"
#include "health/HealthSeverity.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "storage/RecordingStore.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

MenuBarState menuStateOf(const RecordingHealthState& state) {
    if (state.is<RecordingHealthState::Armed>())
        return MenuBarState::armed;
    if (state.is<RecordingHealthState::Recording>() || state.is<RecordingHealthState::Paused>())
        return MenuBarState::recording;
    if (const auto* problem = state.as<RecordingHealthState::Problem>()) {
        const auto& reasons = problem->reasons;
        return std::find(reasons.begin(), reasons.end(), HealthReason::recordingDisabledByOrg) !=
                       reasons.end()
                   ? MenuBarState::killSwitch
                   : MenuBarState::problem;
    }
    return MenuBarState::idle;
}

bool hasReason(const std::vector<HealthReason>& reasons, HealthReason reason) {
    return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
}

double steadyUptimeSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr const char* runawayKeptSentence =
    "Recording stopped automatically after 8 hours — the audio was kept.";
constexpr const char* runawayLostSentence =
    "Recording stopped automatically after 8 hours, but the recording could not be saved.";

}  // namespace

// The runtime calls from its tick and capture threads: each hook only posts to the main thread.
void MenuBarModel::installHealthHooks() {
    const auto& runtime = deps_.healthRuntime;
    if (!runtime)
        return;
    QPointer<MenuBarModel> self(this);
    const auto main = deps_.mainExecutor;
    runtime->health()->setEventLog(eventLog_);
    runtime->health()->setOnChange([self, main](const RecordingHealthState& state) {
        main->post([self, state] {
            if (self)
                self->healthStateDidChange(state);
        });
    });
    runtime->monitor()->setOnRunawayElapsed([self, main] {
        main->post([self] {
            if (self)
                self->autoStopRunawayRecording();
        });
    });
    runtime->monitor()->setOnBothSilentEscalation([self, main](const BothSilentEscalation& escalation) {
        main->post([self, escalation] {
            if (self)
                self->announceBothSilence(escalation);
        });
    });
    runtime->monitor()->setOnSessionDidEnd([self, main] {
        main->post([self] {
            if (!self || !hookInstalledOrLogged(self->notices_.withdrawBothSilentNotices,
                                                "withdrawing the silence notices"))
                return;
            self->deps_.background->post([withdraw = self->notices_.withdrawBothSilentNotices] {
                withdraw(std::string(BothSilentEscalation::identifierPrefix));
            });
        });
    });
    runtime->setOnLevels([self, main](const ChannelLevelSnapshot& snapshot) {
        main->post([self, snapshot] {
            if (self)
                self->levelsDidArrive(snapshot);
        });
    });
}

void MenuBarModel::healthStateDidChange(const RecordingHealthState& state) {
    setState(menuStateOf(state));
    const PanelState panel(state);
    if (panel != panel_) {
        setPanel(panel);
        if (!std::holds_alternative<PanelState::Recording>(panel.kind))
            setMeters(std::nullopt);
        updateHaloRecordingSurface();
    }
    announceSilentChannels(state);
}

void MenuBarModel::levelsDidArrive(const ChannelLevelSnapshot& snapshot) {
    if (!std::holds_alternative<PanelState::Recording>(panel_.kind))
        return;
    const auto readings = vuModel_.ingest(snapshot, uptimeSeconds ? uptimeSeconds() : steadyUptimeSeconds());
    if (readings && readings != meters_)
        setMeters(readings);
}

std::optional<SilentChannelAlert::Channel> MenuBarModel::haloSilentChannel(
    const std::vector<HealthReason>& reasons) {
    if (hasReason(reasons, HealthReason::systemChannelSilent))
        return SilentChannelAlert::Channel::them;
    if (hasReason(reasons, HealthReason::micChannelSilent))
        return SilentChannelAlert::Channel::me;
    return std::nullopt;
}

std::optional<HealthReason> MenuBarModel::haloDegradedReason(const std::vector<HealthReason>& reasons) {
    std::optional<HealthReason> first;
    for (const HealthReason reason : reasons) {
        if (severity(reason) == HealthSeverity::red || reason == HealthReason::retappingOutputDevice)
            first = first ? std::min(*first, reason) : reason;
    }
    return first;
}

// The pill follows the panel while a session runs; the auto-stop note keeps its undo window, and a
// classify card waiting for the recording takes the pill's place when it ends.
void MenuBarModel::updateHaloRecordingSurface() {
    const bool live = recordingSession_ && recordingSession_->isRunning();
    const bool recordingPanel = !std::holds_alternative<PanelState::Armed>(panel_.kind) &&
                                !std::holds_alternative<PanelState::Idle>(panel_.kind);
    const bool showsPill = haloSurface_ && haloSurface_->get<HaloRecording>();
    const bool showsNote = haloSurface_ && haloSurface_->get<HaloAutoStopNote>();
    if (!live || !recordingPanel) {
        if (showsPill || showsNote) {
            if (pendingClassification_) {
                setHaloSurface(HaloSurface(HaloClassify{pendingClassification_}));
            } else {
                setHaloSurface(std::nullopt);
            }
        }
        return;
    }
    if (showsNote && pendingAutoStop_)
        return;
    const std::vector<UpcomingMeetingRow> rows = meetings_.rows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const UpcomingMeetingRow& each) {
        return recordingMeetingId_ && each.meetingExternalId == *recordingMeetingId_;
    });
    HaloRecording pill;
    pill.meetingExternalId = recordingMeetingId_;
    if (row != rows.end()) {
        pill.title = row->title;
    } else {
        pill.title = showsPill ? haloSurface_->get<HaloRecording>()->title : "Recording";
    }
    const auto reasons = panel_.reasons();
    pill.silentChannel = haloSilentChannel(reasons);
    pill.degradedReason = haloDegradedReason(reasons);
    if (recordingMeetingId_)
        pill.acknowledgedAt = haloAcknowledgedAt(*recordingMeetingId_);
    if (haloCallPlatform && recordingMeetingId_ &&
        haloCallPlatform->meetingExternalId == *recordingMeetingId_)
        pill.platform = haloCallPlatform->platform;
    if (haloSurface_ == HaloSurface(pill))
        return;
    setHaloSurface(HaloSurface(std::move(pill)));
}

void MenuBarModel::autoStopRunawayRecording() {
    const auto session = recordingSession_;
    const auto itemId = session ? session->itemId() : std::nullopt;
    if (!itemId)
        return;
    stopRecording(CaptureStopReason::runaway);
    afterCaptureStops([itemId = *itemId](MenuBarModel& model) {
        const bool saved = model.isFinalized(itemId);
        model.setLastError(saved ? runawayKeptSentence : runawayLostSentence);
        if (hookInstalledOrLogged(model.notices_.placeRunawayStopNotice, "the runaway stop notice"))
            model.deps_.background->post(
                [place = model.notices_.placeRunawayStopNotice, saved] { place(saved); });
    });
}

void MenuBarModel::syncExternalHealthReasons() {
    if (!deps_.healthRuntime)
        return;
    std::vector<HealthReason> reasons;
    if (killSwitchDisabled_)
        reasons.push_back(HealthReason::recordingDisabledByOrg);
    if (sessionExpired_)
        reasons.push_back(HealthReason::repairRequired);
    deps_.healthRuntime->monitor()->setExternalReasons(std::move(reasons));
}

}  // namespace ruzovired
