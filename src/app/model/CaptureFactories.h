#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "capture/RecordingSession.h"

namespace ruzovired {

class MicRecorder;
class RecordingHealthRuntime;
class RuzoviredEventLog;
class SystemAudioTap;

// The capture pieces of a recording on the sound server: the engine over the microphone and the
// call audio, one AAC encoder per channel, the channels' formats, the output watcher and the name
// of the opened microphone. The engine factory keeps the sources it built in one process-wide slot
// (replaced by the next engine, never cleared) that the other factories read, so they answer for the
// engine of the start under way. Thread-safe: the slot has its own lock; the session serialises one
// start's calls.
class CaptureFactories {
  public:
    struct Sources {
        std::shared_ptr<MicRecorder> microphone;
        std::shared_ptr<SystemAudioTap> tap;
    };

    // The preferred microphone is asked at each use; the microphone's transitions reach the health
    // runtime and the log ("capture: mic …").
    static RecordingSession::MakeEngine makeEngine(std::function<std::optional<std::string>()> preferredInput,
                                                   std::shared_ptr<RuzoviredEventLog> eventLog,
                                                   std::shared_ptr<RecordingHealthRuntime> health);
    // Throws CaptureError::notRunning while either source has no format.
    static CaptureSink::Encoders makeEncoders();
    // Empty while either source has no format.
    static CaptureSink::Formats makeFormats();
    // Nothing before the first engine.
    static RecordingSession::MakeWatcher makeWatcher(std::shared_ptr<RuzoviredEventLog> eventLog);
    static std::optional<std::string> currentInputDeviceName();

    static std::optional<Sources> pendingSources();
    static void setPendingSources(Sources sources);
};

}  // namespace ruzovired
