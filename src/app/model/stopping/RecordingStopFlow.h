#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "capture/CaptureStopReason.h"
#include "model/stopping/CaptureStopsUnderWay.h"
#include "support/Uuid.h"

namespace ruzovired {

class CaptureSessionControl;
class Executor;
class RecordingHealthRuntime;
class RecordingStopModel;

// The recording's stop, kept or discarded: the session's stop runs on a worker, since sealing the
// recording can take seconds, and the model changes only once it has ended. A kept recording goes
// to the election and an ad-hoc meeting is closed on the server; a discarded one is owed to the
// server before capture ends, its meeting answered as skipped and its audio deleted. One stop at a
// time: a second one meanwhile is ignored, and work queued behind the stop runs once it has ended.
// Lives on the main thread, owned through a shared pointer by the central model; a stop that ends
// after the flow is gone still ends its count of stops under way and changes nothing else. Never
// throws past the constructor.
class RecordingStopFlow final : public std::enable_shared_from_this<RecordingStopFlow> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<Executor> background;
        std::function<Instant()> now;
        // Told when a session that was running has ended; nothing: no health runtime runs.
        std::shared_ptr<RecordingHealthRuntime> healthRuntime;
    };

    // Throws std::invalid_argument without either executor or the clock. The model must outlive
    // the flow.
    RecordingStopFlow(Dependencies dependencies, RecordingStopModel& model);

    // Stops capture and keeps the recording: finalized, handed to the election, the ad-hoc meeting
    // closed on the server.
    void stopAndKeep(CaptureStopReason reason);
    // Stops capture and deletes the recording; what the server is owed is written first.
    void stopAndDiscard();
    bool isFinalized(const Uuid& itemId) const;

    // Runs `work` on the main thread once no stop is under way: at once when none is.
    void afterStops(std::function<void()> work);
    bool underWay() const { return stopping_; }
    // Shared with the quit, which waits on its own thread until the recording is sealed.
    const std::shared_ptr<CaptureStopsUnderWay>& stopsUnderWay() const { return stops_; }
    // Whether a discard owed the revocation of this ad-hoc meeting; the answer is given once.
    bool takeDiscardRevocation(const std::string& meetingId);

  private:
    using Stopped = std::function<void(RecordingStopFlow&, const std::optional<std::string>& thrownType)>;
    // The recording a stop is about to end, as it stands when the stop is asked for.
    struct Ending {
        std::shared_ptr<CaptureSessionControl> session;
        std::optional<Uuid> itemId;
        std::optional<std::string> meetingId;
        // An idle session has nothing to stop: a kill switch with nothing recording changes nothing.
        bool hasCaptureToStop() const;
    };
    // What a kept stop remembers from its start for its end.
    struct KeptStop {
        std::optional<Uuid> itemId;
        std::optional<std::string> meetingId;
        Instant at;
        std::optional<Instant> recordedAt;
    };

    // Nothing while another stop is under way.
    std::optional<Ending> ending() const;
    void stopOnWorker(std::shared_ptr<CaptureSessionControl> session, CaptureStopReason reason, Stopped then);
    void stopEnded(bool wasRunning, const std::optional<std::string>& thrown, const Stopped& then);
    void runAfterStops();
    void finishKeptStop(const KeptStop& stopped, const std::optional<std::string>& thrown);
    void startAdhocClose(const std::string& meetingId);
    void finishDiscard(const std::optional<Uuid>& itemId, const std::optional<std::string>& meetingId,
                       bool markOwed);
    bool deleteDiscarded(const Uuid& itemId);
    void oweDiscardRevocation(const std::string& meetingId);
    bool oweDiscardMark(const std::string& meetingId);

    Dependencies deps_;
    RecordingStopModel& model_;
    bool stopping_ = false;
    std::vector<std::function<void()>> afterStops_;
    std::shared_ptr<CaptureStopsUnderWay> stops_ = std::make_shared<CaptureStopsUnderWay>();
    std::set<std::string> discardRevocations_;
};

}  // namespace ruzovired
