#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "storage/SendBlock.h"

namespace ruzovired {

class APIError;
class OrvikAPIClient;
struct RecordingItem;

// Tells the workspace server that this computer holds a finished recording's audio and reads the
// election's answer: which computer sends the meeting. An immutable value over the shared API client;
// it keeps, writes and logs nothing, and never throws: every failure is an Outcome. Any thread.
class AvailabilityReporter {
  public:
    // What one report came to.
    class Outcome {
      public:
        enum class Kind {
            pending,      // not decided yet; ask again, after the server's wait when it gave one
            recorder,     // this computer sends the meeting
            observer,     // another computer sends it; keep the audio
            unknownRole,  // a role this build does not know
            suppressed,   // nothing may be sent until something is repaired
            rateLimited,  // slow down
            transient,    // worth retrying
            refused,      // do not retry on its own
            standDown,    // this computer must not send the meeting
        };

        static Outcome pending(std::optional<std::int64_t> retryAfterSeconds);
        static Outcome recorder(std::optional<std::string> electedDeviceId);
        static Outcome observer(std::optional<std::string> electedDeviceId);
        static Outcome unknownRole(std::string role);
        static Outcome suppressed(SendBlock::Reason reason);
        static Outcome rateLimited(std::optional<double> retryAfterSeconds);
        static Outcome transient(std::string reason);
        static Outcome refused(std::string reason);
        static Outcome standDown();

        Kind kind() const { return kind_; }
        // The wait of pending, in whole seconds.
        std::optional<std::int64_t> pendingRetryAfterSeconds() const { return pendingRetryAfter_; }
        // The wait of rateLimited.
        std::optional<double> rateLimitedRetryAfterSeconds() const { return rateLimitedRetryAfter_; }
        // The elected device of recorder and observer.
        const std::optional<std::string>& electedDeviceId() const { return electedDeviceId_; }
        // The role of unknownRole, the reason of transient and refused; "" for the others.
        const std::string& text() const { return text_; }
        // The reason of suppressed.
        std::optional<SendBlock::Reason> suppressedReason() const { return suppressedReason_; }

        // "pending(30)", "recorder(dev-2)", "refused(not_elected)", "suppressed(recordingDisabled)", ...
        std::string description() const;

        friend bool operator==(const Outcome&, const Outcome&) = default;

      private:
        explicit Outcome(Kind kind) : kind_(kind) {}
        static Outcome withDevice(Kind kind, std::optional<std::string> electedDeviceId);
        static Outcome withText(Kind kind, std::string text);

        Kind kind_;
        std::optional<std::int64_t> pendingRetryAfter_;
        std::optional<double> rateLimitedRetryAfter_;
        std::optional<std::string> electedDeviceId_;
        std::string text_;
        std::optional<SendBlock::Reason> suppressedReason_;
    };

    // Without a device id the report names none.
    AvailabilityReporter(std::shared_ptr<OrvikAPIClient> client, std::optional<std::string> deviceId);

    const std::shared_ptr<OrvikAPIClient>& client() const { return client_; }
    const std::optional<std::string>& deviceId() const { return deviceId_; }

    // {"meetingId", "durationSeconds", "channelHealth", "deviceId"?}; none unless the recording is
    // finalized and bound to a server meeting id.
    std::optional<nlohmann::ordered_json> body(const RecordingItem& item) const;
    // "coverage_pct", "coverage_me", "coverage_them": the share of each channel that trimming kept,
    // and the lower of the two, as percentages with one decimal. Empty unless both channels have
    // trim statistics with a source length above 0.
    static std::map<std::string, double> channelHealth(const RecordingItem& item);

    // POSTs the body to the recordings endpoint (the client retries transient failures) and reads
    // the election's answer. A body JSON cannot carry is refused and nothing is sent; a stop request
    // gives transient("cancelled").
    Outcome report(const nlohmann::ordered_json& body, std::stop_token stop = {}) const;
    // The outcome a server failure stands for.
    static Outcome outcome(const APIError& error);

  private:
    std::shared_ptr<OrvikAPIClient> client_;
    std::optional<std::string> deviceId_;
};

}  // namespace ruzovired
