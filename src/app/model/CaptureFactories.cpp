/*
 * Builds the parts of a recording around one pair of sources, the microphone and the system audio
 * tap. The engine closure creates the pair, wires it up and stores it in a process-wide slot, from
 * which the encoders, formats, watcher and device name are then served. The engine therefore has
 * to be made first: until then the encoders throw and the others answer empty or null. Readers
 * copy the pointers under the lock and use them after releasing it.
 */
#include "model/CaptureFactories.h"

#include <mutex>

#include "capture/AudioDeviceWatcher.h"
// Qt's `emit` keyword would otherwise rewrite the engine's member of that name.
#pragma push_macro("emit")
#undef emit
#include "capture/CaptureEngine.h"
#pragma pop_macro("emit")
#include "capture/CaptureError.h"
#include "capture/CaptureStatus.h"
#include "capture/MicRecorder.h"
#include "capture/SystemAudioTap.h"
#include "capture/encoding/AACEncoder.h"
#include "health/RecordingHealthRuntime.h"
#include "support/SystemLog.h"

namespace ruzovired {

namespace {

struct PendingSlot {
    std::mutex mutex;
    std::optional<CaptureFactories::Sources> sources;
};

PendingSlot& pendingSlot() {
    // Built on the first call, which the language makes thread-safe, so the slot does not depend
    // on the order of static initialisation.
    static PendingSlot slot;
    return slot;
}

std::string captureStatusText(const CaptureStatus& status) {
    switch (status.kind()) {
        case CaptureStatus::Kind::idle:
            return "idle";
        case CaptureStatus::Kind::running:
            return "running";
        case CaptureStatus::Kind::retappingOutputDevice:
            return "retappingOutputDevice";
        case CaptureStatus::Kind::reattachingMicrophone:
            return "reattachingMicrophone";
        case CaptureStatus::Kind::microphoneUnavailable:
            return "microphoneUnavailable";
        case CaptureStatus::Kind::systemChannelUnavailable:
            return "systemChannelUnavailable(" + std::to_string(status.status()) + ")";
        case CaptureStatus::Kind::failed:
            return "failed(" + status.message() + ")";
    }
    // Reached only by a value that matches no case. Leaving out a default lets the compiler warn
    // when a new kind has no text.
    return "unknown";
}

// Both formats, or nothing while either source has none.
std::optional<CaptureSink::Formats> deliveredFormats() {
    // One snapshot serves both formats, so they belong to the same engine even if another replaces
    // the slot meanwhile.
    const auto sources = CaptureFactories::pendingSources();
    if (!sources)
        return std::nullopt;
    const auto me = sources->microphone->captureFormat();
    const auto them = sources->tap->tapFormat();
    if (!me || !them)
        return std::nullopt;
    return CaptureSink::Formats{{AudioChunk::Channel::me, *me}, {AudioChunk::Channel::them, *them}};
}

}  // namespace

std::optional<CaptureFactories::Sources> CaptureFactories::pendingSources() {
    auto& slot = pendingSlot();
    const std::lock_guard guard(slot.mutex);
    // The copy is made before the guard unlocks, and its shared pointers keep both sources alive
    // after the slot is replaced.
    return slot.sources;
}

void CaptureFactories::setPendingSources(Sources sources) {
    auto& slot = pendingSlot();
    const std::lock_guard guard(slot.mutex);
    slot.sources = std::move(sources);
}

RecordingSession::MakeEngine CaptureFactories::makeEngine(
    std::function<std::optional<std::string>()> preferredInput, std::shared_ptr<RuzoviredEventLog> eventLog,
    std::shared_ptr<RecordingHealthRuntime> health) {
    return [preferredInput = std::move(preferredInput), eventLog = std::move(eventLog),
            health = std::move(health)] {
        // The captures are passed on without being moved out, so the closure can run again and
        // build a fresh pair each time.
        auto microphone = MicRecorder::makeSystem({}, preferredInput, eventLog);
        auto tap = SystemAudioTap::makeSystem();
        auto engine = std::make_shared<CaptureEngine>(microphone, tap);
        microphone->attach(engine);
        tap->attach(engine);
        // Without a health runtime the microphone's transitions are not logged here either, as the
        // logging closure is handed over with it.
        if (health) {
            health->attach(*microphone, [](const CaptureStatus& status) {
                SystemLog("pairing").notice("capture: mic " + captureStatusText(status));
            });
        }
        // Stored last, so no other factory reads a pair that is not yet attached to its engine;
        // the moves are the final use of both locals.
        setPendingSources(Sources{std::move(microphone), std::move(tap)});
        return engine;
    };
}

CaptureSink::Encoders CaptureFactories::makeEncoders() {
    const auto formats = deliveredFormats();
    if (!formats)
        throw CaptureError::notRunning();
    CaptureSink::Encoders encoders;
    encoders.emplace(AudioChunk::Channel::me,
                     std::make_unique<AACEncoder>(formats->at(AudioChunk::Channel::me)));
    encoders.emplace(AudioChunk::Channel::them,
                     std::make_unique<AACEncoder>(formats->at(AudioChunk::Channel::them)));
    return encoders;
}

CaptureSink::Formats CaptureFactories::makeFormats() {
    // A microphone with a format and a tap without one give an empty map, not a single entry.
    return deliveredFormats().value_or(CaptureSink::Formats{});
}

RecordingSession::MakeWatcher CaptureFactories::makeWatcher(std::shared_ptr<RuzoviredEventLog> eventLog) {
    return [eventLog = std::move(eventLog)]() -> std::shared_ptr<DeviceWatching> {
        // Read when the closure runs, not when it is made, so the watcher gets the tap of the
        // latest engine.
        const auto sources = pendingSources();
        if (!sources)
            return nullptr;
        return AudioDeviceWatcher::makeSystem(sources->tap, eventLog);
    };
}

std::optional<std::string> CaptureFactories::currentInputDeviceName() {
    const auto sources = pendingSources();
    if (!sources)
        return std::nullopt;
    const auto device = sources->microphone->openedInputDevice();
    if (!device)
        return std::nullopt;
    return device->name;
}

}  // namespace ruzovired
