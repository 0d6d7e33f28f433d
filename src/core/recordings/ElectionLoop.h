#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <utility>
#include <vector>

#include "consent/AuthorizationStore.h"
#include "recordings/AvailabilityReporter.h"
#include "support/RawValue.h"
#include "support/Uuid.h"
#include "upload/AudioUploader.h"

namespace ruzovired {

class RecordingStore;
class Sleeper;
struct RecordingItem;

// Decides for each finished recording whether this computer sends the meeting's audio: reports it
// to the server until a role comes back (at most eight reports a flight, waiting between them),
// stores the role, and hands an elected recording to the upload. Also binds recordings finished
// without a server meeting id to their meeting's authorization, and re-drives every recording that
// is still owed an election or an upload.
//
// resolve() runs its flight on the calling thread and blocks it; at most one flight runs per
// recording, and a second resolve() for it meanwhile returns alreadyResolving at once. A stop of
// the caller's token, or withdraw() from another thread, stops the flight: its waits, its reports
// and its upload. The map of flights and the replay flag sit under one mutex, never held across a
// report, a wait, an upload or cancelUpload. Store writes inside a flight ignore their failures.
class ElectionLoop {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using Clock = std::function<Instant()>;
    // One upload run over the recording; a stop request cancels it.
    using Upload = std::function<AudioUploader::Outcome(const Uuid&, std::stop_token)>;
    // Stops the recording's running transfers.
    using CancelUpload = std::function<void(const Uuid&)>;

    enum class Resolution {
        elected,           // this computer is the recorder and its upload ran
        observer,          // another computer records; this one keeps the audio
        standDown,         // this computer must not send the meeting
        parkedQuiet,       // given up for now; waits for the user's Retry
        suppressed,        // sending is blocked (repair required or recording disabled)
        notReportable,     // missing, unreadable, unfinished, discarded or without meeting id
        cancelled,         // the flight was stopped
        alreadyResolving,  // a flight for the recording was already running
    };

    // Reports per flight.
    static constexpr int maxAttempts = 8;
    // The wait when the server names none.
    static constexpr double fallbackRetrySeconds = 60;
    // Every wait is kept within these bounds, whatever the server asks for.
    static constexpr double shortestWaitSeconds = 1;
    static constexpr double longestWaitSeconds = 86'400;

    // Without `wallNow` the system clock; without a sleeper real waits; without a ledger nothing is
    // re-bound.
    ElectionLoop(std::shared_ptr<RecordingStore> store, AvailabilityReporter reporter, Upload upload,
                 CancelUpload cancelUpload, Clock wallNow = {}, std::shared_ptr<Sleeper> sleeper = {},
                 std::optional<AuthorizationStore> ledger = std::nullopt);
    ElectionLoop(const ElectionLoop&) = delete;
    ElectionLoop& operator=(const ElectionLoop&) = delete;

    // One flight for the recording, on this thread; alreadyResolving at once while one runs.
    Resolution resolve(const Uuid& itemId, std::stop_token stop = {});
    // Stops the recording's flight and its transfers and waits until the flight has ended; false,
    // and nothing cancelled, when none was running.
    bool withdraw(const Uuid& itemId);
    // Binds stranded recordings, clears repair blocks and resolves every owed recording in turn;
    // how many owed recordings it took up (0 while another replay runs or when the store cannot be
    // listed).
    int replayUnreported(std::stop_token stop = {});
    // Whether some owed recording is due for another attempt at `now`; false when the store cannot
    // be listed.
    bool hasDueRedrive(Instant now) const;

    // Finalized, with a meeting id, not parked, not discarded, and either without a role or elected
    // with an upload that may still run.
    static bool isOwed(const RecordingItem& item);

  private:
    struct Flight {
        std::stop_source stop;
        std::shared_future<Resolution> ended;
    };

    Resolution resolveCore(const Uuid& itemId, const std::stop_token& stop);
    Resolution reportUntilDecided(const Uuid& itemId, const nlohmann::ordered_json& body,
                                  const std::stop_token& stop);
    // The resolution an answer settles, or none when the flight waits and reports again.
    std::optional<Resolution> settle(const Uuid& itemId, const AvailabilityReporter::Outcome& outcome,
                                     int attempt, const std::stop_token& stop);
    Resolution uploadElected(const Uuid& itemId, const std::stop_token& stop);
    int rebindStranded(const std::vector<RecordingItem>& items);
    void recordReported(const Uuid& itemId, int attempts);
    void park(const Uuid& itemId, int attempts);
    void clearRepairBlocks(const std::vector<RecordingItem>& items);
    void finishReplay();

    std::shared_ptr<RecordingStore> store_;
    AvailabilityReporter reporter_;
    Upload upload_;
    CancelUpload cancelUpload_;
    Clock wallNow_;
    std::shared_ptr<Sleeper> sleeper_;
    std::optional<AuthorizationStore> ledger_;

    std::mutex mutex_;
    std::map<Uuid, Flight> resolving_;
    bool replaying_ = false;
};

template <>
struct RawValues<ElectionLoop::Resolution> {
    using R = ElectionLoop::Resolution;
    static constexpr auto entries = std::to_array<std::pair<R, std::string_view>>({
        {R::elected, "elected"},
        {R::observer, "observer"},
        {R::standDown, "standDown"},
        {R::parkedQuiet, "parkedQuiet"},
        {R::suppressed, "suppressed"},
        {R::notReportable, "notReportable"},
        {R::cancelled, "cancelled"},
        {R::alreadyResolving, "alreadyResolving"},
    });
};

}  // namespace ruzovired
