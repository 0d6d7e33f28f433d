#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "support/Executor.h"

namespace ruzovired {

// Keeps the updater from relaunching the application while a recording runs: the install that
// would relaunch is held until the recording ends, and scheduled checks are refused and asked for
// again afterwards. Every call, and the work it hands back, belongs to the main thread.
class UpdateRelaunchGate final : public std::enable_shared_from_this<UpdateRelaunchGate> {
    struct Passkey {};

  public:
    enum class UpdateCheckKind { userInitiated, scheduled, probe };
    using Work = std::function<void()>;
    // How held work is handed back to run; it must run the work on the main thread.
    using Release = std::function<void(Work)>;

    // Held work is posted to the main executor, which must outlive the gate and its posted work.
    static std::shared_ptr<UpdateRelaunchGate> create(bool isRecording, Executor& mainExecutor);
    static std::shared_ptr<UpdateRelaunchGate> create(bool isRecording, Release release);

    UpdateRelaunchGate(Passkey, bool isRecording, Release release);
    UpdateRelaunchGate(const UpdateRelaunchGate&) = delete;
    UpdateRelaunchGate& operator=(const UpdateRelaunchGate&) = delete;

    // True when the updater must wait: the gate now owns the install and drops any it held.
    bool shouldPostpone(Work install);
    // False when the check must not run now (a scheduled one during a recording).
    bool mayPerformCheck(UpdateCheckKind kind);
    // The current recording state; the end of a recording hands back what was held.
    void recordingStateChanged(bool isRecording);

    bool deferredCheck() const { return deferredCheck_; }
    // Asks the updater for one background check; does nothing until set.
    void setRequeueCheck(Work requeueCheck) { requeueCheck_ = std::move(requeueCheck); }

  private:
    void releaseDeferredCheck();
    void releaseInstall(Work install);
    void runReleasedInstall(Work install);

    bool isRecording_;
    std::optional<Work> heldInstall_;
    bool deferredCheck_ = false;
    Release release_;
    Work requeueCheck_;
};

}  // namespace ruzovired
