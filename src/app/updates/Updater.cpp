/*
 * Runs the updater's cycle of check, offer, download, swap and relaunch. State changes happen on
 * the main executor; blocking work is posted to the worker with copies of what it needs, and its
 * result is posted back through a weak pointer, so an updater that has gone drops it. The relaunch
 * gate is asked before a check, before the files are swapped and before quitting. Each check, even
 * a refused one, ends in `finishCycle`, which releases a waiting probe.
 */
#include "updates/Updater.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <variant>

#include "configuration/UpdateChannel.h"
#include "support/SkippedHookLog.h"
#include "support/SystemLog.h"
#include "updates/UpdateCopy.h"
#include "updates/UpdateInstallError.h"
#include "updates/UpdateVerificationError.h"

namespace ruzovired {

namespace {

// Filled by `start` once the updater runs; null until then, and null for good when starting fails.
std::shared_ptr<Updater>& sharedUpdaterSlot() {
    static std::shared_ptr<Updater> slot;
    return slot;
}

// Kept apart from the updater, so that `makeForBundle` can pass the same quit request to one it
// builds later.
std::function<void()>& launchQuitRequest() {
    static std::function<void()> request;
    return request;
}

const SystemLog& updaterLog() {
    static const SystemLog log("updates");
    return log;
}

double updaterSecondsSinceEpoch(std::chrono::system_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

std::chrono::system_clock::time_point updaterTimeFromEpoch(double seconds) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(seconds)));
}

}  // namespace

bool Updater::start(const PlistDictionary& info, std::function<void()> requestQuit,
                    const std::function<void(std::string_view)>& writeStandardError) {
    try {
        // The slot is filled last: when creating or starting throws, `shared` does not return a
        // half-started updater.
        auto updater = create(UpdaterSetup::production(info, std::move(requestQuit)));
        updater->startUpdater();
        sharedUpdaterSlot() = std::move(updater);
        return true;
    } catch (const std::exception& error) {
        writeStandardError("OrvikRuzovired: updater failed to start: " + std::string(error.what()) + "\n");
        return false;
    }
}

PlistDictionary Updater::bundleInfo() {
    std::error_code failed;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", failed);
    // A failed link read, a missing plist and an unreadable one all end in an empty dictionary,
    // which the callers pass on like a loaded one.
    const auto file = failed ? std::nullopt : InfoPlist::locate(executable.parent_path());
    try {
        return file ? InfoPlist::load(*file) : PlistDictionary();
    } catch (const InfoPlistError&) {
        return {};
    }
}

void Updater::startAtLaunch(std::function<void()> requestQuit) {
    // Stored before the test-build exit, so an updater made later by `makeForBundle` can still ask
    // to quit.
    launchQuitRequest() = requestQuit;
    const auto info = bundleInfo();
    if (UpdateChannel::isTestBuild(&info)) {
        return;
    }
    start(info, std::move(requestQuit), [](std::string_view text) { std::cerr << text << std::flush; });
}

std::shared_ptr<Updater> Updater::makeForBundle() {
    try {
        return create(UpdaterSetup::production(bundleInfo(), launchQuitRequest()));
    } catch (const std::exception& error) {
        updaterLog().error(std::string("updates: no updater for the update window: ") + error.what());
        return nullptr;
    }
}

std::shared_ptr<Updater> Updater::shared() {
    return sharedUpdaterSlot();
}

void Updater::relaunchIfInstalled() {
    const auto updater = shared();
    // The target is set by `relaunch` alone, so an ordinary quit starts nothing.
    if (!updater || !updater->relaunchTarget_) {
        return;
    }
    try {
        updater->relaunchTarget_->relaunch({});
    } catch (const std::exception& error) {
        updaterLog().error(std::string("updates: relaunch failed: ") + error.what());
    }
}

std::shared_ptr<Updater> Updater::create(UpdaterSetup setup) {
    // A shared pointer has to own the updater, since the posted tasks rely on `weak_from_this`.
    // For the same reason the scheduling waits for `startUpdater` instead of running in the
    // constructor, where no weak pointer is available yet.
    return std::make_shared<Updater>(Passkey{}, std::move(setup));
}

Updater::Updater(Passkey, UpdaterSetup setup)
    : setup_(std::move(setup)),
      gate_(UpdateRelaunchGate::create(false, *setup_.mainExecutor)),
      delegate_(gate_) {
    if (setup_.defaults) {
        // Without a stored value the flag is off, so updates are not installed unasked.
        automaticallyDownloads_ = setup_.defaults->boolValue(automaticallyDownloadsKey).value_or(false);
        if (const auto seconds = setup_.defaults->doubleValue(lastCheckAtKey)) {
            lastCheckAt_ = updaterTimeFromEpoch(*seconds);
        }
    }
}

Updater::~Updater() {
    // The worker tasks hold tokens of this source, so a running check or download sees the
    // request; the timer is cancelled separately.
    stop_.request_stop();
    if (cancelScheduledCheck_) {
        cancelScheduledCheck_();
    }
}

void Updater::startUpdater() {
    if (setup_.installation) {
        // The task owns a copy of the installation and does not touch the updater, which may be
        // gone by the time it runs.
        setup_.worker->post([install = *setup_.installation] {
            for (const auto& removed : install.removeOtherBuilds()) {
                updaterLog().info("updates: removed build " + removed);
            }
        });
    }
    // The gate can ask for a check again later; the weak pointer keeps it from holding the updater
    // alive.
    gate_->setRequeueCheck([weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->checkInBackground();
        }
    });
    if (setup_.automaticChecks) {
        armScheduledCheck(firstCheckDelay);
    }
}

void Updater::recordingStateChanged(bool isRecording) {
    gate_->recordingStateChanged(isRecording);
}

void Updater::setAutomaticallyDownloadsUpdates(bool on) {
    automaticallyDownloads_ = on;
    if (setup_.defaults) {
        setup_.defaults->setBool(automaticallyDownloadsKey, on);
    }
}

void Updater::runCheck(CheckKind kind) {
    // A refused check still finishes its cycle. Nothing was recorded, so a waiting probe gets
    // failed instead of waiting on.
    if (auto refusal = delegate_.mayPerformCheck(kind)) {
        finishCycle(kind, refusal);
        return;
    }
    if (checkRunning_) {
        // A probe's check does not re-arm the schedule: the scheduled check follows it instead.
        scheduledCheckWaits_ = scheduledCheckWaits_ || kind == CheckKind::scheduled;
        finishCycle(kind, std::nullopt);
        return;
    }
    checkRunning_ = true;
    // A probe leaves the timer and the time of the last attempt alone. Other checks replace the
    // pending timer, which `checkEnded` arms again.
    if (kind != CheckKind::probe) {
        lastAttemptAt_ = setup_.now();
        if (cancelScheduledCheck_) {
            std::exchange(cancelScheduledCheck_, nullptr)();
        }
    }
    setup_.worker->post([weak = weak_from_this(), source = setup_.source, main = setup_.mainExecutor,
                         stop = stop_.get_token(), kind] {
        auto outcome = source->check(stop);
        // The weak pointer is locked on the main executor, not on the worker, so the updater's
        // members are not touched from the worker thread.
        main->post([weak, kind, outcome = std::move(outcome)] {
            if (const auto self = weak.lock()) {
                self->checkEnded(kind, outcome);
            }
        });
    });
}

void Updater::checkEnded(CheckKind kind, const UpdateCheckOutcome& outcome) {
    // Cleared first, so that a check started by a callback below is not taken for an overlapping
    // one. The delegate must hear the outcome before `finishCycle`, which hands it to the probe.
    checkRunning_ = false;
    if (const auto* found = std::get_if<UpdateCheckOutcome::Found>(&outcome.result)) {
        delegate_.didFindValidUpdate();
        offer(kind, found->candidate);
    } else if (std::holds_alternative<UpdateCheckOutcome::NotFound>(outcome.result)) {
        delegate_.didNotFindUpdate();
        recordCheckWithoutFind();
        if (kind == CheckKind::userInitiated) {
            present({{std::string(UpdateCopy::upToDate)}, false});
        }
    } else {
        delegate_.didAbort();
        updaterLog().error("updates: check failed: " +
                           std::get<UpdateCheckOutcome::Failed>(outcome.result).detail);
        if (kind == CheckKind::userInitiated) {
            present({{std::string(UpdateCopy::checkFailed)}, false});
        }
    }
    if (kind != CheckKind::probe && setup_.automaticChecks && lastAttemptAt_) {
        // The interval counts from the start of the attempt: after a check of 40 seconds the timer
        // gets the interval less 40. A check longer than the interval gives 0, not a negative
        // delay.
        const double elapsed = std::chrono::duration<double>(setup_.now() - *lastAttemptAt_).count();
        armScheduledCheck(std::max(0.0, checkInterval - elapsed));
    }
    finishCycle(kind, std::nullopt);
    if (std::exchange(scheduledCheckWaits_, false)) {
        // Posted instead of called, so the waiting check begins after this one has fully unwound.
        setup_.mainExecutor->post([weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->checkInBackground();
            }
        });
    }
}

// Chooses by kind: a probe shows nothing, since the delegate already has its answer. A scheduled
// find installs silently when automatic downloads are on, and is dropped when there is no
// installation to replace. The remaining cases open the window, and without an installation that
// window explains why it cannot install.
void Updater::offer(CheckKind kind, const UpdateCandidate& candidate) {
    if (kind == CheckKind::probe) {
        return;
    }
    const bool replaceable = setup_.installation.has_value();
    if (kind == CheckKind::scheduled && replaceable && automaticallyDownloads_) {
        beginInstall(candidate, false);
        return;
    }
    if (kind == CheckKind::scheduled && !replaceable) {
        return;
    }
    offered_ = candidate;
    UpdateWindowContent content{
        {UpdateCopy::available(candidate.version, candidate.build, setup_.runningDisplay)}, replaceable};
    if (!replaceable) {
        content.paragraphs.emplace_back(UpdateCopy::cannotUpdateItself);
    }
    present(std::move(content));
}

void Updater::finishCycle(CheckKind kind, const std::optional<UpdaterError>& refusal) {
    // The probe's observer runs before the general cycle observer.
    delegate_.didFinishCycle(kind);
    if (cycleObserver_) {
        cycleObserver_(kind, refusal);
    }
}

void Updater::armScheduledCheck(double seconds) {
    if (cancelScheduledCheck_) {
        std::exchange(cancelScheduledCheck_, nullptr)();
    }
    cancelScheduledCheck_ = setup_.scheduleAfter(seconds, [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            // The timer has fired, so its cancel function is dropped before the check could call
            // it.
            self->cancelScheduledCheck_ = nullptr;
            self->checkInBackground();
        }
    });
}

void Updater::present(UpdateWindowContent content) {
    windowShown_ = true;
    if (hookInstalledOrLogged(setup_.showWindow, "showing the update window")) {
        UpdateWindowActions actions;
        // The window may outlive the updater, so its actions hold weak pointers and then do
        // nothing.
        actions.installAndRelaunch = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->installAndRelaunch();
            }
        };
        actions.closed = [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                self->windowClosed();
            }
        };
        setup_.showWindow(content, std::move(actions));
    }
}

void Updater::recordCheckWithoutFind() {
    lastCheckAt_ = setup_.now();
    if (setup_.defaults) {
        // Stored as seconds since the epoch, the form the constructor reads back.
        setup_.defaults->setDouble(lastCheckAtKey, updaterSecondsSinceEpoch(*lastCheckAt_));
    }
}

void Updater::installAndRelaunch() {
    windowShown_ = false;
    if (offered_ && setup_.installation) {
        // Taking the offer out means the window's close, which follows at once, has nothing left
        // to drop, and a second call starts no second install.
        beginInstall(*std::exchange(offered_, std::nullopt), true);
    }
}

void Updater::windowClosed() {
    windowShown_ = false;
    offered_.reset();
}

// `attended` travels with the install to its end, where it decides whether a failure is shown or
// just logged.
void Updater::beginInstall(const UpdateCandidate& candidate, bool attended) {
    installRunning_ = true;
    setup_.worker->post([weak = weak_from_this(), source = setup_.source, main = setup_.mainExecutor,
                         stop = stop_.get_token(), candidate, attended] {
        // Exactly one of the two is set when the task posts back: the archive after a download,
        // the failure after an exception.
        std::shared_ptr<UpdateArchiveFile> archive;
        std::optional<InstallFailure> failure;
        try {
            archive = std::make_shared<UpdateArchiveFile>(source->download(candidate, stop));
        } catch (...) {
            failure = installFailure("download of " + candidate.build, std::current_exception());
        }
        main->post([weak, candidate, archive, failure, attended] {
            if (const auto self = weak.lock()) {
                self->downloaded(candidate, archive, failure, attended);
            }
        });
    });
}

void Updater::downloaded(const UpdateCandidate& candidate, std::shared_ptr<UpdateArchiveFile> archive,
                         std::optional<InstallFailure> failure, bool attended) {
    // No archive means the download failed, so the failure goes straight to the common end in
    // `installed`.
    if (!archive) {
        installed(std::move(failure), attended);
        return;
    }
    auto swapLater = [weak = weak_from_this(), candidate, archive, attended] {
        if (const auto self = weak.lock()) {
            self->swap(candidate, archive, attended);
        }
    };
    // If the gate takes the closure, it runs it after the recording; otherwise it runs here. The
    // captured archive keeps the download alive during the wait.
    if (!delegate_.shouldPostponeRelaunch(swapLater)) {
        swapLater();
    }
}

void Updater::swap(const UpdateCandidate& candidate, const std::shared_ptr<UpdateArchiveFile>& archive,
                   bool attended) {
    // The installer is built from copies before the task is posted, so the worker needs nothing
    // from the updater.
    setup_.worker->post([weak = weak_from_this(), main = setup_.mainExecutor,
                         installer = UpdateInstaller(*setup_.installation, setup_.bundleIdentifier), archive,
                         build = candidate.build, attended] {
        std::optional<InstallFailure> failure;
        try {
            installer.install(*archive, build);
        } catch (...) {
            failure = installFailure("install of " + build, std::current_exception());
        }
        main->post([weak, failure, attended] {
            if (const auto self = weak.lock()) {
                self->installed(failure, attended);
            }
        });
    });
}

// Rethrows the stored exception to sort it by type. Verification and install errors set the flag
// that selects the not-verified text; others lead to the general one. For build 340 the detail
// begins "install of 340 failed".
Updater::InstallFailure Updater::installFailure(std::string step, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdateVerificationError& refused) {
        return {step + " failed: " + refused.what(), true};
    } catch (const UpdateInstallError& refused) {
        return {step + " failed: " + refused.what(), true};
    } catch (const std::exception& other) {
        return {step + " failed: " + other.what(), false};
    } catch (...) {
        return {step + " failed", false};
    }
}

void Updater::installed(std::optional<InstallFailure> failure, bool attended) {
    if (failure) {
        installRunning_ = false;
        updaterLog().error("updates: " + failure->detail);
        if (attended) {
            const auto text = failure->unverified ? UpdateCopy::notVerified : UpdateCopy::checkFailed;
            present({{std::string(text)}, false});
        }
        return;
    }
    // A recording that started while the files were swapped still keeps the application running.
    auto relaunchLater = [weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            self->relaunch();
        }
    };
    // The gate is asked a second time, because its answer before the swap may no longer hold.
    if (!delegate_.shouldPostponeRelaunch(relaunchLater)) {
        relaunchLater();
    }
}

void Updater::relaunch() {
    installRunning_ = false;
    // Set before the quit request, so that `relaunchIfInstalled` finds the target once the
    // application is quitting.
    relaunchTarget_ = setup_.installation;
    if (hookInstalledOrLogged(setup_.requestQuit, "quitting to relaunch the installed update")) {
        setup_.requestQuit();
    }
}

}  // namespace ruzovired
