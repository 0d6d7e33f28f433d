#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "configuration/InfoPlist.h"
#include "updates/RelaunchGateDelegate.h"
#include "updates/SoftwareUpdating.h"
#include "updates/UpdateInstaller.h"
#include "updates/UpdateProbing.h"
#include "updates/UpdaterSetup.h"

namespace ruzovired {

// The application's updater: checks the signed feed on a schedule (60 s after launch, then a day
// after the last attempt) and when asked, shows what it found in the Software Update window and,
// on a folder installation, downloads, verifies, installs and relaunches into the newer build. No
// relaunch and no scheduled check happen while a recording runs: the relaunch gate holds them until
// it ends. Lives on the main thread (checks, downloads and installs run on the worker and report
// back there); `shared` is the one started at launch, none in test builds or after a failed start.
class Updater final : public UpdateProbing,
                      public SoftwareUpdating,
                      public std::enable_shared_from_this<Updater> {
    struct Passkey {};

  public:
    using CheckKind = UpdateRelaunchGate::UpdateCheckKind;
    using CycleObserver = std::function<void(CheckKind, const std::optional<UpdaterError>&)>;

    static constexpr std::string_view automaticallyDownloadsKey =
        "ai.brenvale.ruzovired.updates.automaticallyDownloads";
    static constexpr std::string_view lastCheckAtKey = "ai.brenvale.ruzovired.updates.lastCheckAt";
    static constexpr double firstCheckDelay = 60;
    static constexpr double checkInterval = 86400;

    // Builds the updater from the Info.plist and starts it as `shared`; on failure writes
    // "OrvikRuzovired: updater failed to start: " and the reason to `writeStandardError`, leaves
    // `shared` empty and returns false. The application runs on either way.
    static bool start(const PlistDictionary& info, std::function<void()> requestQuit,
                      const std::function<void(std::string_view)>& writeStandardError);
    // start() with this process's Info.plist and standard error; does nothing in a test build. The
    // quit request also serves an updater made later by makeForBundle().
    static void startAtLaunch(std::function<void()> requestQuit);
    static std::shared_ptr<Updater> shared();
    // An updater for this process's Info.plist that is not started (no scheduled checks); nothing
    // when it can't be built.
    static std::shared_ptr<Updater> makeForBundle();
    // This process's Info.plist, empty when there is none or it can't be read.
    static PlistDictionary bundleInfo();
    // After the event loop ended: replaces the process with the build just installed, if any.
    static void relaunchIfInstalled();

    static std::shared_ptr<Updater> create(UpdaterSetup setup);
    Updater(Passkey, UpdaterSetup setup);
    ~Updater() override;
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Removes builds left from earlier installs and arms the first scheduled check.
    void startUpdater();

    // The recording state, for the relaunch gate.
    void recordingStateChanged(bool isRecording);

    bool canCheckForUpdates() const override { return !checkRunning_; }
    bool sessionInProgress() const override { return windowShown_ || installRunning_; }
    RelaunchGateDelegate& relaunchDelegate() override { return delegate_; }
    void checkForUpdateInformation() override { runCheck(CheckKind::probe); }
    void checkForUpdates() override { runCheck(CheckKind::userInitiated); }
    void checkInBackground() { runCheck(CheckKind::scheduled); }

    // The last check that ended without finding a newer build.
    std::optional<std::chrono::system_clock::time_point> lastUpdateCheckDate() const override {
        return lastCheckAt_;
    }
    bool automaticallyDownloadsUpdates() const override { return automaticallyDownloads_; }
    void setAutomaticallyDownloadsUpdates(bool on) override;

    // The Software Update window's answers.
    void installAndRelaunch();
    void windowClosed();

    // The installation to relaunch once the event loop has ended; set after a successful install.
    const std::optional<FolderInstall>& relaunchTarget() const { return relaunchTarget_; }
    // Told at the end of each check's cycle, with the refusal when it was refused.
    void setCycleObserver(CycleObserver observer) { cycleObserver_ = std::move(observer); }

  private:
    void runCheck(CheckKind kind);
    void checkEnded(CheckKind kind, const UpdateCheckOutcome& outcome);
    void offer(CheckKind kind, const UpdateCandidate& candidate);
    void finishCycle(CheckKind kind, const std::optional<UpdaterError>& refusal);
    void armScheduledCheck(double seconds);
    void present(UpdateWindowContent content);
    void recordCheckWithoutFind();

    // Why a download or an install did not go through; `unverified` when the archive or its
    // contents were refused rather than unreachable.
    struct InstallFailure {
        std::string detail;
        bool unverified = false;
    };
    static InstallFailure installFailure(std::string step, const std::exception_ptr& error);

    void beginInstall(const UpdateCandidate& candidate, bool attended);
    void downloaded(const UpdateCandidate& candidate, std::shared_ptr<UpdateArchiveFile> archive,
                    std::optional<InstallFailure> failure, bool attended);
    void swap(const UpdateCandidate& candidate, const std::shared_ptr<UpdateArchiveFile>& archive,
              bool attended);
    void installed(std::optional<InstallFailure> failure, bool attended);
    void relaunch();

    UpdaterSetup setup_;
    std::shared_ptr<UpdateRelaunchGate> gate_;
    RelaunchGateDelegate delegate_;
    std::stop_source stop_;
    bool checkRunning_ = false;
    bool scheduledCheckWaits_ = false;
    bool windowShown_ = false;
    bool installRunning_ = false;
    bool automaticallyDownloads_ = false;
    std::optional<std::chrono::system_clock::time_point> lastCheckAt_;
    std::optional<std::chrono::system_clock::time_point> lastAttemptAt_;
    std::optional<UpdateCandidate> offered_;
    std::optional<FolderInstall> relaunchTarget_;
    std::function<void()> cancelScheduledCheck_;
    CycleObserver cycleObserver_;
};

}  // namespace ruzovired
