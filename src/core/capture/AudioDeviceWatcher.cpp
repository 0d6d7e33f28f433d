/*
 * Turns device and format notifications into debounced capture rebuilds. A notification only
 * records what is owed and when, and makes sure the ticker runs; a tick of flushDebounce does the
 * work once the quiet period has passed. That tick first decides whether a format check owes a
 * re-tap, then runs the owed re-tap, compares the new format with the tapped one, and stops or
 * restarts the ticker. Shared state is guarded by lock_, which methods ending in Locked expect
 * their caller to hold. Statuses are gathered under the lock and published after it is released.
 */
#include "capture/AudioDeviceWatcher.h"

#include <fmt/format.h>

#include <utility>

#include "capture/DefaultOutputListening.h"
#include "capture/DeviceEnumerating.h"
#include "capture/OutputFormatListening.h"
#include "capture/SystemAudioTap.h"
#include "capture/TapRebuilding.h"
#include "capture/pulse/PulseDefaultOutputListener.h"
#include "capture/pulse/PulseOutputFormatListener.h"
#include "diagnostics/LogEvent.h"
#include "diagnostics/RuzoviredEventLog.h"
#include "support/QueueTickScheduler.h"

namespace ruzovired {
namespace {

// These two codes go into the unavailable status because the caught exceptions are not inspected:
// the first when the default output's UID cannot be read, the second when a rebuild step throws.
constexpr std::int32_t kUnreadableOutput = -1;
constexpr std::int32_t kRetapFailed = -50;
constexpr double kWatcherTickerLeewaySeconds = 0.02;

// Fills in the ticker before parts_ is initialised, since parts_ is const and cannot be completed
// later.
AudioDeviceWatcher::Collaborators withDefaultTicker(AudioDeviceWatcher::Collaborators parts) {
    if (!parts.ticker) {
        parts.ticker = std::make_shared<QueueTickScheduler>("ai.brenvale.ruzovired.default-output-debounce",
                                                            kWatcherTickerLeewaySeconds);
    }
    return parts;
}

}  // namespace

AudioDeviceWatcher::AudioDeviceWatcher(Collaborators collaborators)
    : parts_(withDefaultTicker(std::move(collaborators))) {}

// The tap serves as both enumerator and rebuilder, so the watcher keeps it alive through those two
// fields. The null ticker is replaced in the constructor.
std::shared_ptr<AudioDeviceWatcher> AudioDeviceWatcher::makeSystem(
    const std::shared_ptr<SystemAudioTap>& tap, std::shared_ptr<RuzoviredEventLog> eventLog,
    std::optional<std::string> serverAddress) {
    // The format listener's callback holds the tap weakly, so the listener does not extend its
    // life; once the tap is gone the callback reports no aggregate device.
    std::weak_ptr<SystemAudioTap> weakTap = tap;
    auto formatListener = std::make_shared<PulseOutputFormatListener>(
        [weakTap]() -> std::optional<std::uint32_t> {
            auto strongTap = weakTap.lock();
            return strongTap ? strongTap->aggregateDeviceID() : std::nullopt;
        },
        serverAddress);
    return std::make_shared<AudioDeviceWatcher>(Collaborators{
        tap,
        tap,
        std::make_shared<PulseDefaultOutputListener>(serverAddress),
        std::move(formatListener),
        std::make_shared<SystemCaptureClock>(),
        nullptr,
        std::move(eventLog),
    });
}

void AudioDeviceWatcher::observeStatus(StatusObserver observer) {
    std::lock_guard guard(lock_);
    statusObserver_ = std::move(observer);
}

// Accepts the signature as the one the capture was built for, unless both rates are known and
// differ. The nominal rate is preferred over the stream rate. With an aggregate at 44100 and a tap
// at 48000 it returns false, having forgotten the tapped signature and left a check pending; the
// caller must then see that the ticker runs. If either rate is unknown, the signature is accepted.
bool AudioDeviceWatcher::adoptSignatureLocked(const OutputFormatSignature& signature,
                                              std::optional<double> tappedRate) {
    std::optional<double> aggregateRate;
    if (signature.aggregate) {
        aggregateRate = signature.aggregate->nominalSampleRate ? signature.aggregate->nominalSampleRate
                                                               : signature.aggregate->streamSampleRate;
    }
    if (aggregateRate && tappedRate && *aggregateRate != *tappedRate) {
        // The capture runs at a rate it was not built for.
        tappedSignature_.reset();
        formatCheckPending_ = true;
        lastChangeAt_ = parts_.clock->now();
        return false;
    }
    tappedSignature_ = signature;
    return true;
}

// Returns true only to the caller that turns the flag on, so concurrent notifications start the
// ticker once. That caller must follow with startTicker() after releasing the lock.
bool AudioDeviceWatcher::startTickerLocked() {
    return !std::exchange(tickerRunning_, true);
}

void AudioDeviceWatcher::startTicker() {
    // The watcher owns the ticker, so a strong capture here would form a cycle and keep both
    // alive.
    parts_.ticker->start(tickSeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->flushDebounce();
        }
    });
}

void AudioDeviceWatcher::startListening() {
    {
        // A second call while listening does nothing; a call after stopListening() clears
        // stopped_, and notifications count again.
        std::lock_guard guard(lock_);
        if (listening_) {
            return;
        }
        listening_ = true;
        stopped_ = false;
    }
    try {
        auto uid = parts_.enumerator->defaultOutputDeviceUID();
        std::lock_guard guard(lock_);
        lastUID_ = std::move(uid);
    } catch (const std::exception&) {
        // The first notification then owes a re-tap.
    }
    const std::weak_ptr<AudioDeviceWatcher> weak = weak_from_this();
    if (parts_.formatListener) {
        // Listening begins before the signature is read, so a change that falls between the two
        // still arrives as a notification.
        parts_.formatListener->startListening([weak] {
            if (auto self = weak.lock()) {
                self->noteOutputFormatMayHaveChanged();
            }
        });
        const OutputFormatSignature signature = parts_.formatListener->signature();
        bool start = false;
        {
            std::lock_guard guard(lock_);
            const auto tapped = parts_.rebuilder->currentTapFormat();
            // If the running tap already has a rate other than the aggregate's, no notification
            // needs to come: the check left pending is handled by the ticker started below.
            if (!adoptSignatureLocked(signature,
                                      tapped ? std::optional<double>(tapped->sampleRate) : std::nullopt)) {
                start = startTickerLocked();
            }
        }
        if (start) {
            startTicker();
        }
    }
    parts_.hardware->startListening([weak] {
        if (auto self = weak.lock()) {
            self->noteDefaultOutputMayHaveChanged();
        }
    });
}

void AudioDeviceWatcher::stopListening() {
    {
        // The flags change before anything is stopped, so a notification still on its way sees
        // stopped_ and leaves no new work behind.
        std::lock_guard guard(lock_);
        listening_ = false;
        stopped_ = true;
        pendingUID_.reset();
        formatCheckPending_ = false;
        tickerRunning_ = false;
    }
    parts_.ticker->stop();
    parts_.hardware->stopListening();
    if (parts_.formatListener) {
        parts_.formatListener->stopListening();
    }
}

void AudioDeviceWatcher::noteDefaultOutputMayHaveChanged() {
    Statuses kept;
    bool start = false;
    {
        std::lock_guard guard(lock_);
        if (stopped_) {
            return;
        }
        try {
            auto uid = parts_.enumerator->defaultOutputDeviceUID();
            // A UID equal to the last tapped one owes nothing. Any other restarts the quiet
            // period, even when it is already pending, and gives the format re-taps a fresh
            // allowance.
            if (!lastUID_ || *lastUID_ != uid) {
                pendingUID_ = std::move(uid);
                consecutiveFormatRebuilds_ = 0;
                formatRebuildCapLogged_ = false;
                lastChangeAt_ = parts_.clock->now();
            }
        } catch (const std::exception&) {
            // A failed read leaves an already pending re-tap in place; only the status changes.
            lastStatus_ = CaptureStatus::systemChannelUnavailable(kUnreadableOutput);
            kept.push_back(lastStatus_);
        }
        if (pendingUID_) {
            start = startTickerLocked();
        }
    }
    if (start) {
        startTicker();
    }
    publish(kept);
}

void AudioDeviceWatcher::noteOutputFormatMayHaveChanged() {
    bool start = false;
    {
        std::lock_guard guard(lock_);
        if (stopped_) {
            return;
        }
        // The signature is not read here. The flush compares it once the changes have settled, so
        // a burst of notifications costs one check.
        formatCheckPending_ = true;
        lastChangeAt_ = parts_.clock->now();
        start = startTickerLocked();
    }
    if (start) {
        startTicker();
    }
}

void AudioDeviceWatcher::flushDebounce() {
    Statuses statuses;
    bool attempted = false;
    {
        std::lock_guard guard(lock_);
        const double now = parts_.clock->now();
        // With a change at 10.0 s, a tick at 10.25 returns here and one at 10.5 goes on. Another
        // change at 10.4 would move the earliest flush to 10.9.
        if ((!pendingUID_ && !formatCheckPending_) || now - lastChangeAt_ < debounceSeconds) {
            return;
        }
        const int attemptsBefore = rebuildAttempts_;
        // The format check must come first: it may set pendingUID_, which the re-tap then consumes
        // in the same tick.
        statuses = resolveFormatCheckLocked();
        const Statuses retap = flushRetapLocked();
        statuses.insert(statuses.end(), retap.begin(), retap.end());
        // Counts failed attempts too, so the listener is also retargeted after a rebuild that
        // threw.
        attempted = rebuildAttempts_ != attemptsBefore;
    }
    if (attempted && parts_.formatListener) {
        settleSignatureAfterAttempt();
    }
    parts_.ticker->stop();
    bool restart = false;
    {
        std::lock_guard guard(lock_);
        // A notification that arrived during the flush saw tickerRunning_ still true and did not
        // start the ticker itself, so its pending work must be picked up here or it would wait for
        // the next notification.
        restart = (pendingUID_ || formatCheckPending_) && !stopped_;
        tickerRunning_ = restart;
    }
    if (restart) {
        startTicker();
    }
    if (attempted && parts_.eventLog) {
        parts_.eventLog->record(LogEvent::deviceChanged(LogEvent::DeviceKind::output));
    }
    publish(statuses);
}

void AudioDeviceWatcher::settleSignatureAfterAttempt() {
    parts_.formatListener->retarget();
    const OutputFormatSignature signature = parts_.formatListener->signature();
    std::lock_guard guard(lock_);
    // After a failed attempt there is no new tap rate to compare, so the signature is kept as it
    // is and the count of format re-taps stays.
    if (lastStatus_ != CaptureStatus::running()) {
        tappedSignature_ = signature;
        return;
    }
    const auto tappedRate = lastTapFormat_ ? std::optional<double>(lastTapFormat_->sampleRate) : std::nullopt;
    // Only a matching format ends the run of format re-taps. On a mismatch the count stays and the
    // check left pending makes flushDebounce restart the ticker.
    if (adoptSignatureLocked(signature, tappedRate)) {
        consecutiveFormatRebuilds_ = 0;
    }
}

AudioDeviceWatcher::Statuses AudioDeviceWatcher::resolveFormatCheckLocked() {
    // The flag is consumed whatever the outcome, so after a failed UID read below the check is not
    // repeated until something asks for it again.
    if (!std::exchange(formatCheckPending_, false)) {
        return {};
    }
    if (pendingUID_ || !parts_.formatListener) {
        return {};  // an owed re-tap covers the format change
    }
    const OutputFormatSignature signature = parts_.formatListener->signature();
    // An empty tappedSignature_ counts as changed, which is how a rate mismatch leads to a re-tap.
    if (tappedSignature_ && *tappedSignature_ == signature) {
        return {};
    }
    // If the rates never agree, checks one to three each owe a re-tap of the current device; the
    // fourth logs and owes none. Later checks stay silent until a change of default output clears
    // the flag.
    if (consecutiveFormatRebuilds_ < maxConsecutiveFormatRebuilds) {
        try {
            pendingUID_ = parts_.enumerator->defaultOutputDeviceUID();
        } catch (const std::exception&) {
            lastStatus_ = CaptureStatus::systemChannelUnavailable(kUnreadableOutput);
            return {lastStatus_};
        }
        ++consecutiveFormatRebuilds_;
    } else if (!std::exchange(formatRebuildCapLogged_, true)) {
        ++formatRebuildCapLogCount_;
        log_.error(fmt::format(
            "output format still moving after {} re-taps in a row; not re-tapping again on this device",
            maxConsecutiveFormatRebuilds));
    }
    return {};
}

AudioDeviceWatcher::Statuses AudioDeviceWatcher::flushRetapLocked() {
    if (!pendingUID_) {
        return {};
    }
    // Taken out before the steps run, so a failure does not leave the same re-tap pending for each
    // following tick.
    std::string uid = *std::exchange(pendingUID_, std::nullopt);
    ++rebuildAttempts_;
    std::vector<TapRebuildStep> completed;
    for (const TapRebuildStep step : allCases<TapRebuildStep>()) {
        try {
            parts_.rebuilder->perform(step);
        } catch (const std::exception&) {
            // The capture has torn down what it built; the next device notification tries again.
            lastSteps_ = std::move(completed);
            lastStatus_ = CaptureStatus::systemChannelUnavailable(kRetapFailed);
            // With no last UID, the next notification counts as a change even if it names the same
            // device.
            lastUID_.reset();
            return {CaptureStatus::retappingOutputDevice(), lastStatus_};
        }
        completed.push_back(step);
    }
    lastUID_ = std::move(uid);
    lastSteps_ = std::move(completed);
    ++rebuildCount_;
    lastTapFormat_ = parts_.rebuilder->currentTapFormat();
    lastStatus_ = CaptureStatus::running();
    return {CaptureStatus::retappingOutputDevice(), CaptureStatus::running()};
}

void AudioDeviceWatcher::publish(const Statuses& statuses) {
    if (statuses.empty()) {
        return;
    }
    // The observer is copied and then called without the lock, so it may call the getters, which
    // would otherwise deadlock on this non-recursive mutex.
    StatusObserver observer;
    {
        std::lock_guard guard(lock_);
        observer = statusObserver_;
    }
    if (!observer) {
        return;
    }
    for (const auto& status : statuses) {
        observer(status);
    }
}

// The getters return copies taken under the lock. They wait while a rebuild runs, because the
// flush holds the lock through its steps.
std::optional<std::string> AudioDeviceWatcher::lastUID() const {
    std::lock_guard guard(lock_);
    return lastUID_;
}

int AudioDeviceWatcher::formatRebuildCapLogCount() const {
    std::lock_guard guard(lock_);
    return formatRebuildCapLogCount_;
}

CaptureStatus AudioDeviceWatcher::lastStatus() const {
    std::lock_guard guard(lock_);
    return lastStatus_;
}

int AudioDeviceWatcher::rebuildCount() const {
    std::lock_guard guard(lock_);
    return rebuildCount_;
}

std::vector<TapRebuildStep> AudioDeviceWatcher::lastSteps() const {
    std::lock_guard guard(lock_);
    return lastSteps_;
}

std::optional<CaptureFormat> AudioDeviceWatcher::lastTapFormat() const {
    std::lock_guard guard(lock_);
    return lastTapFormat_;
}

}  // namespace ruzovired
