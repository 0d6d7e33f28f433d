/*
 * Connects the recording health runtime to the menu bar model. Hooks installed here carry state
 * changes, levels, long silences and the runaway limit to the main thread, where the menu state,
 * panel, meters and halo are updated in turn. Notices are placed on the background executor and
 * their results, where logged, are recorded back on the main thread. In the other direction,
 * syncExternalHealthReasons and applyReason push the model's own conditions into the runtime,
 * whose changes then return through the same hooks.
 */
#include <algorithm>
#include <chrono>

#include "diagnostics/EventLogRelay.h"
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
    // A problem list holding recordingDisabledByOrg gives killSwitch even when other reasons stand
    // beside it.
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

// A steady clock, so setting the system time cannot make the meters' time jump.
double steadyUptimeSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The reason once or not at all, every reason in declaration order.
std::vector<HealthReason> mergedHealthReasons(std::vector<HealthReason> reasons, HealthReason reason,
                                              bool present) {
    // Removing first makes adding idempotent: a reason already present ends up there once, and
    // with present false it is simply gone.
    std::erase(reasons, reason);
    if (present)
        reasons.push_back(reason);
    std::sort(reasons.begin(), reasons.end());
    // std::unique drops only adjacent equals, so the sort must come first: B, A, B with C added
    // becomes A, B, B, C and then A, B, C.
    reasons.erase(std::unique(reasons.begin(), reasons.end()), reasons.end());
    return reasons;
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
    // The hooks may outlive the model, so they hold a guarded pointer and test it inside the
    // posted task, on the main thread, just before use.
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
            if (!self || !hookInstalledOrLogged(self->notices().withdrawBothSilentNotices,
                                                "withdrawing the silence notices"))
                return;
            // The hook is copied into the task, so the worker never touches the model. The prefix
            // is passed instead of a single identifier because one session may have had several
            // escalations.
            self->deps_.background->post([withdraw = self->notices().withdrawBothSilentNotices] {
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
    // The menu state is set for every report, but the panel, meters and halo only move when the
    // derived panel differs.
    const PanelState panel(state);
    if (panel != panel_) {
        setPanel(panel);
        // Meters belong to the Recording panel alone; clearing them here keeps the last levels
        // from lingering on another panel.
        if (!std::holds_alternative<PanelState::Recording>(panel.kind))
            setMeters(std::nullopt);
        // Must follow setPanel, since the pill takes its reasons from panel_.
        updateHaloRecordingSurface();
    }
    announceSilentChannels(state);
}

void MenuBarModel::levelsDidArrive(const ChannelLevelSnapshot& snapshot) {
    // Levels are posted separately from state changes, so a snapshot may arrive after the panel
    // has left Recording; letting it through would bring back the cleared meters.
    if (!std::holds_alternative<PanelState::Recording>(panel_.kind))
        return;
    // An installed uptimeSeconds replaces the steady clock. When ingest yields nothing the current
    // meters stay, and equal readings are not set again.
    const auto readings = vuModel_.ingest(snapshot, uptimeSeconds ? uptimeSeconds() : steadyUptimeSeconds());
    if (readings && readings != meters_)
        setMeters(readings);
}

std::optional<SilentChannelAlert::Channel> MenuBarModel::haloSilentChannel(
    const std::vector<HealthReason>& reasons) {
    // With both reasons present the answer is them, as only one channel can be returned.
    if (hasReason(reasons, HealthReason::systemChannelSilent))
        return SilentChannelAlert::Channel::them;
    if (hasReason(reasons, HealthReason::micChannelSilent))
        return SilentChannelAlert::Channel::me;
    return std::nullopt;
}

std::optional<HealthReason> MenuBarModel::haloDegradedReason(const std::vector<HealthReason>& reasons) {
    std::optional<HealthReason> first;
    for (const HealthReason reason : reasons) {
        // Of several qualifying reasons the one declared first wins, whatever their order in the
        // list; with none the result is empty.
        if (severity(reason) == HealthSeverity::red || reason == HealthReason::retappingOutputDevice)
            first = first ? std::min(*first, reason) : reason;
    }
    return first;
}

// The pill follows the panel while a session runs; the auto-stop note keeps its undo window, and a
// classify card waiting for the recording takes the pill's place when it ends.
void MenuBarModel::updateHaloRecordingSurface() {
    const bool live = recordingSession_ && recordingSession_->isRunning();
    // Any panel other than Armed or Idle keeps the pill, so a problem during a live session shows
    // on it instead of taking it down.
    const bool recordingPanel = !std::holds_alternative<PanelState::Armed>(panel_.kind) &&
                                !std::holds_alternative<PanelState::Idle>(panel_.kind);
    const bool showsPill = haloSurface_ && haloSurface_->get<HaloRecording>();
    const bool showsNote = haloSurface_ && haloSurface_->get<HaloAutoStopNote>();
    if (!live || !recordingPanel) {
        if (showsPill || showsNote) {
            // The waiting card is shown only in place of a pill or note, so it never displaces
            // some other surface.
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
        // Example: a pill titled "Weekly sync" keeps that title after its row leaves the list,
        // while a first pill without a row reads "Recording".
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
    // Health states may come often; comparing first avoids a surface change for each one that
    // leaves the pill the same.
    if (haloSurface_ == HaloSurface(pill))
        return;
    setHaloSurface(HaloSurface(std::move(pill)));
}

void MenuBarModel::autoStopRunawayRecording() {
    // The item id is read before the stop, because the session may be gone when the outcome is
    // known. Without a session or an id nothing is stopped or announced.
    const auto session = recordingSession_;
    const auto itemId = session ? session->itemId() : std::nullopt;
    if (!itemId)
        return;
    stopRecording(CaptureStopReason::runaway);
    // Whether the item was finalized is asked only after capture has stopped; asked earlier, a
    // recording still being closed would count as lost.
    afterCaptureStops([itemId = *itemId](MenuBarModel& model) {
        const bool saved = model.isFinalized(itemId);
        // The sentence is shown in the model even when no notice hook is installed.
        model.setLastError(saved ? runawayKeptSentence : runawayLostSentence);
        if (hookInstalledOrLogged(model.notices().placeRunawayStopNotice, "the runaway stop notice"))
            model.deps_.background->post(
                [place = model.notices().placeRunawayStopNotice, saved] { place(saved); });
    });
}

void MenuBarModel::syncExternalHealthReasons() {
    if (!deps_.healthRuntime)
        return;
    // The list is built afresh from both flags and sent even when empty, so a condition that has
    // ended is no longer reported.
    std::vector<HealthReason> reasons;
    if (killSwitchDisabled_)
        reasons.push_back(HealthReason::recordingDisabledByOrg);
    if (sessionExpired_)
        reasons.push_back(HealthReason::repairRequired);
    deps_.healthRuntime->monitor()->setExternalReasons(std::move(reasons));
}

// Asked at every health state, hooks or not, so a silence that began before the hooks existed is
// never announced late.
void MenuBarModel::announceSilentChannels(const RecordingHealthState& state) {
    const auto alerts = silentChannelAlerter_->observe(state);
    if (alerts.empty() ||
        !hookInstalledOrLogged(notices().placeSilentChannelNotice, "the silent-channel notice"))
        return;
    QPointer<MenuBarModel> self(this);
    deps_.background->post(
        [self, alerts, place = notices().placeSilentChannelNotice, main = deps_.mainExecutor] {
            // One task places the alerts in order, and each result is posted back separately,
            // because the event is recorded through the model.
            for (const auto& alert : alerts) {
                const auto result = place(alert);
                const auto kind = alert.channel == SilentChannelAlert::Channel::me
                                      ? LogEvent::NoticeKind::silentMe
                                      : LogEvent::NoticeKind::silentThem;
                main->post([self, kind, result] {
                    if (self)
                        self->eventLog_->record(LogEvent::noticePlaced(kind, result));
                });
            }
        });
}

void MenuBarModel::announceBothSilence(const BothSilentEscalation& escalation) {
    // A missing hook is logged as a failed notice, so every escalation that reaches the model
    // leaves an entry.
    if (!notices().placeBothSilentNotice) {
        eventLog_->record(LogEvent::noticePlaced(LogEvent::NoticeKind::bothSilent, NoticeResult::failed));
        return;
    }
    QPointer<MenuBarModel> self(this);
    deps_.background->post(
        [self, escalation, place = notices().placeBothSilentNotice, main = deps_.mainExecutor] {
            const auto result = place(escalation);
            main->post([self, result] {
                if (self)
                    self->eventLog_->record(LogEvent::noticePlaced(LogEvent::NoticeKind::bothSilent, result));
            });
        });
}

void MenuBarModel::applyReason(HealthReason reason, bool present) {
    if (!deps_.healthRuntime)
        return;
    RecordingHealth& health = *deps_.healthRuntime->health();
    // A copy, not a reference: the pointers taken from it below must stay valid while health moves
    // to its next state.
    const RecordingHealthState state = health.state();
    // Each state keeps its kind and gets the merged reasons, except that Problem may fall to Idle
    // and Idle may rise to Problem. A paused recording matches no branch and is left unchanged.
    if (const auto* armed = state.as<RecordingHealthState::Armed>()) {
        const auto reasons = mergedHealthReasons(armed->result.reasons, reason, present);
        // The merged reasons are evaluated again, so the armed result always matches its list.
        health.goArmed(PreMeetingCheckResult::evaluate(reasons));
    } else if (const auto* recording = state.as<RecordingHealthState::Recording>()) {
        // The elapsed time is passed on, so a changed reason does not restart the count.
        health.goRecording(recording->elapsed, mergedHealthReasons(recording->reasons, reason, present));
    } else if (const auto* problem = state.as<RecordingHealthState::Problem>()) {
        const auto reasons = mergedHealthReasons(problem->reasons, reason, present);
        // Removing the only reason ends the problem: a list of just X with X absent becomes empty
        // and goes idle, while X and Y leaves a problem with Y.
        if (reasons.empty()) {
            health.goIdle();
        } else {
            health.goProblem(reasons);
        }
    } else if (state.is<RecordingHealthState::Idle>() && present) {
        health.goProblem({reason});
    }
}

}  // namespace ruzovired
