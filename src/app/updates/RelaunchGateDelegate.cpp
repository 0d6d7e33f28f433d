/*
 * Passes the updater's questions to the relaunch gate and carries a probe's outcome from the
 * check's report to the end of its cycle, where the observer receives it.
 */
#include "updates/RelaunchGateDelegate.h"

namespace ruzovired {

bool RelaunchGateDelegate::shouldPostponeRelaunch(UpdateRelaunchGate::Work install) {
    return gate_->shouldPostpone(std::move(install));
}

std::optional<UpdaterError> RelaunchGateDelegate::mayPerformCheck(CheckKind kind) {
    if (gate_->mayPerformCheck(kind)) {
        return std::nullopt;
    }
    return UpdaterError::checkRefused();
}

void RelaunchGateDelegate::record(UpdateProbeOutcome outcome) {
    // The first report wins: found followed by an abort stays found.
    if (probeObserver && !probeOutcome) {
        probeOutcome = outcome;
    }
}

void RelaunchGateDelegate::didFinishCycle(CheckKind kind) {
    if (kind != CheckKind::probe || !probeObserver) {
        return;
    }
    // Moved out before the call, so the observer can register another probe from inside it.
    ProbeObserver observer = std::move(probeObserver);
    const auto outcome = probeOutcome.value_or(UpdateProbeOutcome::failed);
    probeObserver = nullptr;
    probeOutcome.reset();
    observer(outcome);
}

}  // namespace ruzovired
