#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "updates/UpdateProbeOutcome.h"
#include "updates/UpdateRelaunchGate.h"
#include "updates/UpdaterError.h"

namespace ruzovired {

// The updater's answers to its own questions: may a check of a kind run, must a relaunch wait,
// all through the relaunch gate; and the collection of an information-only check's result for
// whoever probes. Main thread only; holds the gate it is given.
class RelaunchGateDelegate {
  public:
    using ProbeObserver = std::function<void(UpdateProbeOutcome)>;
    using CheckKind = UpdateRelaunchGate::UpdateCheckKind;

    explicit RelaunchGateDelegate(std::shared_ptr<UpdateRelaunchGate> gate) : gate_(std::move(gate)) {}

    // True when the gate took the install (a recording runs); it then runs it when the recording ends.
    bool shouldPostponeRelaunch(UpdateRelaunchGate::Work install);
    // The refusal when a check of that kind must not run now.
    std::optional<UpdaterError> mayPerformCheck(CheckKind kind);

    // What a check reports; recorded only while a probe waits and nothing was recorded yet.
    void didFindValidUpdate() { record(UpdateProbeOutcome::found); }
    void didNotFindUpdate() { record(UpdateProbeOutcome::notFound); }
    void didAbort() { record(UpdateProbeOutcome::failed); }
    // The end of a check's cycle: for an information-only check with a waiting probe, the observer
    // gets the recorded outcome (failed without one) once, and both fields are cleared first.
    void didFinishCycle(CheckKind kind);

    UpdateRelaunchGate& gate() const { return *gate_; }

    ProbeObserver probeObserver;
    std::optional<UpdateProbeOutcome> probeOutcome;

  private:
    void record(UpdateProbeOutcome outcome);

    std::shared_ptr<UpdateRelaunchGate> gate_;
};

}  // namespace ruzovired
