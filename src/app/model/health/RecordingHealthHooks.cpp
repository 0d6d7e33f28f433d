/*
 * Turns the health runtime's callbacks into model changes, notices and log entries. install()
 * registers callbacks that hop to the main executor, where the handlers update the model and pass
 * the placing of notices to the background executor; the results that are logged hop back to the
 * main one. In the other direction, syncExternalReasons() hands the model's blocking reasons to
 * the monitor, and applyReason() edits the reasons inside the current health state.
 */
#include "model/health/RecordingHealthHooks.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "diagnostics/EventLogRelay.h"
#include "health/HealthMonitor.h"
#include "health/RecordingHealth.h"
#include "health/RecordingHealthRuntime.h"
#include "model/CentralModelFlows.h"
#include "model/RequiredCollaborator.h"
#include "model/health/RecordingHealthModel.h"
#include "support/Executor.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

// Recording and paused share one menu state. For a problem, the organisation's switch outranks the
// other reasons: {repairRequired, recordingDisabledByOrg} gives killSwitch, {repairRequired} alone
// gives problem.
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

// The reason once or not at all, every reason in declaration order.
std::vector<HealthReason> mergedHealthReasons(std::vector<HealthReason> reasons, HealthReason reason,
                                              bool present) {
    // Erasing before adding makes the call repeatable: adding a reason already in the list still
    // leaves one copy.
    std::erase(reasons, reason);
    if (present)
        reasons.push_back(reason);
    std::sort(reasons.begin(), reasons.end());
    // std::unique drops only neighbouring duplicates, so it depends on the sort just above.
    reasons.erase(std::unique(reasons.begin(), reasons.end()), reasons.end());
    return reasons;
}

// The eight hours are plain text, not computed from the monitor's limit, so the two have to be
// kept in step by hand.
constexpr const char* runawayKeptSentence =
    "Recording stopped automatically after 8 hours — the audio was kept.";
constexpr const char* runawayLostSentence =
    "Recording stopped automatically after 8 hours, but the recording could not be saved.";

}  // namespace

// The health runtime is deliberately not required here: the methods that use it return early when
// it is null.
RecordingHealthHooks::RecordingHealthHooks(Dependencies dependencies, RecordingHealthModel& model)
    : deps_(std::move(dependencies)), model_(model) {
    requireCollaborator("RecordingHealthHooks", deps_.mainExecutor, "a main executor");
    requireCollaborator("RecordingHealthHooks", deps_.background, "a worker");
    requireCollaborator("RecordingHealthHooks", deps_.flows, "the model's operations");
    requireCollaborator("RecordingHealthHooks", deps_.eventLog, "an event log");
    requireCollaborator("RecordingHealthHooks", deps_.uptimeSeconds, "a clock");
}

// The runtime calls from its tick and capture threads: each hook only posts to the main thread.
void RecordingHealthHooks::install() {
    const auto& runtime = deps_.healthRuntime;
    if (!runtime)
        return;
    // A weak pointer, because the runtime stores these callbacks while deps_ holds the runtime; a
    // shared one would form a cycle. It is empty until a shared pointer owns this object, so
    // install() cannot be called from the constructor.
    const std::weak_ptr<RecordingHealthHooks> weak = weak_from_this();
    const auto main = deps_.mainExecutor;
    runtime->health()->setEventLog(deps_.eventLog);
    runtime->health()->setOnChange([weak, main](const RecordingHealthState& state) {
        // The state is copied into the task, since the reference may not outlive the callback. The
        // weak pointer is locked only on the main thread.
        main->post([weak, state] {
            if (const auto self = weak.lock())
                self->stateDidChange(state);
        });
    });
    runtime->monitor()->setOnRunawayElapsed([weak, main] {
        main->post([weak] {
            if (const auto self = weak.lock())
                self->autoStopRunaway();
        });
    });
    runtime->monitor()->setOnBothSilentEscalation([weak, main](const BothSilentEscalation& escalation) {
        main->post([weak, escalation] {
            if (const auto self = weak.lock())
                self->announceBothSilence(escalation);
        });
    });
    runtime->monitor()->setOnSessionDidEnd([weak, main] {
        main->post([weak] {
            if (const auto self = weak.lock())
                self->withdrawBothSilentNotices();
        });
    });
    runtime->setOnLevels([weak, main](const ChannelLevelSnapshot& snapshot) {
        main->post([weak, snapshot] {
            if (const auto self = weak.lock())
                self->levelsDidArrive(snapshot);
        });
    });
}

void RecordingHealthHooks::stateDidChange(const RecordingHealthState& state) {
    model_.setState(menuStateOf(state));
    const PanelState panel(state);
    // The menu state is set every time, but the panel, meters and pill are touched only when the
    // panel really differs.
    if (panel != model_.panel()) {
        model_.setPanel(panel);
        // Leaving the recording panel clears the meters, so the last levels do not stay frozen on
        // show.
        if (!std::holds_alternative<PanelState::Recording>(panel.kind))
            model_.setMeters(std::nullopt);
        model_.updateRecordingSurface();
    }
    announceSilentChannels(state);
}

void RecordingHealthHooks::levelsDidArrive(const ChannelLevelSnapshot& snapshot) {
    // Snapshots posted before the panel changed can still arrive after it; dropping them keeps the
    // cleared meters empty.
    if (!std::holds_alternative<PanelState::Recording>(model_.panel().kind))
        return;
    const auto readings = vuModel_.ingest(snapshot, deps_.uptimeSeconds());
    // When the meter model yields nothing the earlier readings stay, and equal readings are not
    // published again.
    if (readings && readings != model_.meters())
        model_.setMeters(readings);
}

void RecordingHealthHooks::announceSilentChannels(const RecordingHealthState& state) {
    const auto alerts = silentChannelAlerter_.observe(state);
    const auto& place = model_.notices().placeSilentChannelNotice;
    // The order of the tests matters: with no alerts the hook is not looked at, so its absence is
    // logged only when a notice was due.
    if (alerts.empty() || !hookInstalledOrLogged(place, "the silent-channel notice"))
        return;
    // Captures a copy of the hook, as the worker must not read the model's hooks from its own
    // thread.
    deps_.background->post([weak = weak_from_this(), alerts, place, main = deps_.mainExecutor] {
        for (const auto& alert : alerts) {
            const auto result = place(alert);
            const auto kind = alert.channel == SilentChannelAlert::Channel::me
                                  ? LogEvent::NoticeKind::silentMe
                                  : LogEvent::NoticeKind::silentThem;
            // Each alert logs its own result, so two silent channels give two entries.
            main->post([weak, kind, result] {
                if (const auto self = weak.lock())
                    self->deps_.eventLog->record(LogEvent::noticePlaced(kind, result));
            });
        }
    });
}

void RecordingHealthHooks::announceBothSilence(const BothSilentEscalation& escalation) {
    const auto& place = model_.notices().placeBothSilentNotice;
    // A missing hook is recorded as a failed placement, so the escalation still leaves a trace in
    // the log.
    if (!place) {
        deps_.eventLog->record(
            LogEvent::noticePlaced(LogEvent::NoticeKind::bothSilent, NoticeResult::failed));
        return;
    }
    deps_.background->post([weak = weak_from_this(), escalation, place, main = deps_.mainExecutor] {
        const auto result = place(escalation);
        main->post([weak, result] {
            if (const auto self = weak.lock())
                self->deps_.eventLog->record(
                    LogEvent::noticePlaced(LogEvent::NoticeKind::bothSilent, result));
        });
    });
}

void RecordingHealthHooks::withdrawBothSilentNotices() {
    const auto& withdraw = model_.notices().withdrawBothSilentNotices;
    if (!hookInstalledOrLogged(withdraw, "withdrawing the silence notices"))
        return;
    // The task uses only its copy of the hook, so it still withdraws the notices if this flow is
    // gone by then.
    deps_.background->post([withdraw] { withdraw(std::string(BothSilentEscalation::identifierPrefix)); });
}

void RecordingHealthHooks::autoStopRunaway() {
    // Read before the stop is requested, because the session that supplies the id may be gone once
    // the stop has finished.
    const auto itemId = model_.recordingItemId();
    if (!itemId)
        return;
    deps_.flows->stopRecording(CaptureStopReason::runaway);
    // Whether the audio was kept is known only after the stop completes, so the sentence and the
    // notice wait for it and both follow the same answer.
    model_.afterCaptureStops([weak = weak_from_this(), itemId = *itemId] {
        const auto self = weak.lock();
        if (!self)
            return;
        RecordingHealthModel& model = self->model_;
        const bool saved = model.isFinalized(itemId);
        model.setLastError(saved ? runawayKeptSentence : runawayLostSentence);
        const auto& place = model.notices().placeRunawayStopNotice;
        if (hookInstalledOrLogged(place, "the runaway stop notice"))
            self->deps_.background->post([place, saved] { place(saved); });
    });
}

void RecordingHealthHooks::syncExternalReasons() {
    if (!deps_.healthRuntime)
        return;
    std::vector<HealthReason> reasons;
    if (model_.killSwitchOn())
        reasons.push_back(HealthReason::recordingDisabledByOrg);
    if (model_.sessionExpired())
        reasons.push_back(HealthReason::repairRequired);
    // The list is passed on even when empty, so the monitor also hears that neither reason holds
    // any more.
    deps_.healthRuntime->monitor()->setExternalReasons(std::move(reasons));
}

void RecordingHealthHooks::applyReason(HealthReason reason, bool present) {
    if (!deps_.healthRuntime)
        return;
    RecordingHealth& health = *deps_.healthRuntime->health();
    // A copy, so that the pointers taken from it below stay valid while the go calls replace the
    // health's own state.
    const RecordingHealthState state = health.state();
    if (const auto* armed = state.as<RecordingHealthState::Armed>()) {
        const auto reasons = mergedHealthReasons(armed->result.reasons, reason, present);
        health.goArmed(PreMeetingCheckResult::evaluate(reasons));
    } else if (const auto* recording = state.as<RecordingHealthState::Recording>()) {
        // The elapsed time is carried over unchanged; only the reasons differ.
        health.goRecording(recording->elapsed, mergedHealthReasons(recording->reasons, reason, present));
    } else if (const auto* problem = state.as<RecordingHealthState::Problem>()) {
        const auto reasons = mergedHealthReasons(problem->reasons, reason, present);
        // A problem lasts as long as a reason does: removing repairRequired from {repairRequired}
        // goes idle, while removing it from a list of two keeps the problem with the other one.
        if (reasons.empty()) {
            health.goIdle();
        } else {
            health.goProblem(reasons);
        }
    } else if (state.is<RecordingHealthState::Idle>() && present) {
        // From idle only an added reason matters, since there is none to remove.
        health.goProblem({reason});
    }
}

}  // namespace ruzovired
