#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/CaptureSink.h"
#include "capture/CaptureStopReason.h"
#include "capture/ChannelStream.h"
#include "capture/WriteStopReason.h"
#include "capture/encoding/AudioChunk.h"
#include "capture/encoding/CaptureFormat.h"
#include "support/Clocks.h"
#include "support/Uuid.h"

namespace ruzovired {

class AuthorizationLedger;
class CaptureEngine;
class CaptureSinkStore;
class CaptureStatusSource;
class DeviceWatching;
class RecordingHealthRuntime;
class RecordingItemStore;
class RuzoviredEventLog;
class Sleeper;
struct RuzoviredMeeting;

// The one object through which the application records a meeting, one recording at a time: start
// checks the authorization, opens the store item and starts capture with two pumps (one thread per
// channel) that feed the sink and the health runtime; stop drains them for at most the drain
// timeout, finishes the sink and returns the upload identifier. Create it with make(): the pumps
// hold it weakly.
class RecordingSession : public std::enable_shared_from_this<RecordingSession> {
  public:
    static constexpr double drainTimeoutSeconds = 5;
    static constexpr int repeatedFailuresToStop = 50;

    class StartRefusal : public std::runtime_error {
      public:
        enum class Kind {
            notAuthorized,   // the meeting has no usable recording authorization
            alreadyRunning,  // a recording is running
        };
        explicit StartRefusal(Kind kind);
        Kind kind() const { return kind_; }

      private:
        Kind kind_;
    };

    using MakeEngine = std::function<std::shared_ptr<CaptureEngine>()>;
    using MakeEncoders = std::function<CaptureSink::Encoders()>;
    using MakeFormats = std::function<CaptureSink::Formats()>;
    using MakeWatcher = std::function<std::shared_ptr<DeviceWatching>()>;
    using CurrentInputDeviceName = std::function<std::optional<std::string>()>;
    using WriteFailureObserver = std::function<void(WriteStopReason)>;

    struct Dependencies {
        std::shared_ptr<AuthorizationLedger> authorizations;
        std::shared_ptr<RecordingItemStore> store;
        // Where sinks write; none: the store, which must then also be a CaptureSinkStore.
        std::shared_ptr<CaptureSinkStore> sinkStore;
        std::shared_ptr<RecordingHealthRuntime> health;
        std::shared_ptr<const CaptureClock> clock;
        MakeEngine makeEngine;
        MakeEncoders makeEncoders;
        MakeFormats makeFormats;
        // Optional.
        MakeWatcher makeWatcher;
        CurrentInputDeviceName currentInputDeviceName;
        // Optional.
        std::shared_ptr<RuzoviredEventLog> eventLog;
        // Waits for the pumps to drain at stop: a wait cut short when they have all ended.
        std::shared_ptr<Sleeper> drainWait;
        double drainTimeout = drainTimeoutSeconds;
    };

    static std::shared_ptr<RecordingSession> make(Dependencies dependencies);
    ~RecordingSession();
    RecordingSession(const RecordingSession&) = delete;
    RecordingSession& operator=(const RecordingSession&) = delete;

    // Throws StartRefusal, the store's error or a capture error; a failed start leaves nothing
    // behind.
    void start(const RuzoviredMeeting& meeting);
    void pause();
    void resume();
    // The upload identifier, or nothing when no recording was running. Throws what finalizing
    // throws; the session is idle again either way.
    std::optional<Uuid> stop(CaptureStopReason reason);

    std::optional<Uuid> itemId() const;
    bool isRunning() const;
    bool isPaused() const;
    // While running, the microphone open now, else the one open at start; nothing while idle.
    std::optional<std::string> inputDeviceName() const;

    // Called at most once per recording, on a pump thread, when writing has to stop.
    void setOnWriteFailureStop(WriteFailureObserver observer);
    WriteFailureObserver onWriteFailureStop() const;

    // The watcher's statuses reach the health monitor.
    void attach(CaptureStatusSource& watcher);

  private:
    class PumpGroup;
    struct ChannelLevel {
        float peak = 0;
        std::optional<double> lastChunkAt;
    };
    struct Running;

    explicit RecordingSession(Dependencies dependencies);

    Running open(const RuzoviredMeeting& meeting);
    void launchPumps(std::map<AudioChunk::Channel, ChannelStream> streams,
                     const CaptureSink::Formats& formats, const std::shared_ptr<CaptureSink>& sink);
    void startWatcher();
    static void pump(std::stop_token stop, std::weak_ptr<RecordingSession> session, ChannelStream stream,
                     std::shared_ptr<CaptureSink> sink, std::optional<CaptureFormat> format,
                     std::shared_ptr<PumpGroup> group);
    void consume(const AudioChunk& chunk, const std::shared_ptr<CaptureSink>& sink,
                 const std::optional<CaptureFormat>& format);
    void noteWriteFailure(const std::exception_ptr& error, AudioChunk::Channel channel,
                          const std::shared_ptr<CaptureSink>& sink);
    bool drain(const std::shared_ptr<PumpGroup>& group) const;
    void logStop(const CaptureSink& sink, CaptureStopReason reason, bool saved) const;

    const Dependencies deps_;

    std::mutex transitionMutex_;
    mutable std::mutex mutex_;
    std::shared_ptr<CaptureEngine> engine_;
    std::shared_ptr<DeviceWatching> watcher_;
    std::shared_ptr<CaptureSink> sink_;
    std::vector<std::jthread> pumps_;
    std::shared_ptr<PumpGroup> pumpGroup_;
    double startedAt_ = 0;
    std::optional<Uuid> itemId_;
    std::optional<std::string> inputDeviceNameAtStart_;
    ChannelLevel me_;
    ChannelLevel them_;
    std::uint32_t themBytesPerFrame_ = 0;
    std::optional<double> pausedAt_;
    double pausedTotal_ = 0;
    std::map<AudioChunk::Channel, int> consecutiveWriteFailures_;
    bool writeStopSignalled_ = false;
    WriteFailureObserver writeFailureObserver_;
};

}  // namespace ruzovired
