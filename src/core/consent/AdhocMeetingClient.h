#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "consent/AdhocMeeting.h"
#include "consent/AdhocMeetingError.h"
#include "consent/AdhocMeetingType.h"
#include "consent/ClassificationOutcome.h"
#include "support/Uuid.h"

namespace ruzovired {

class APIError;
class OrvikAPIClient;

// The five calls of the server's ad-hoc meeting endpoint. Keeps no state of its own: copies share
// the API client, and calls may run at the same time from any thread. The throwing calls fail with
// AdhocMeetingError, or with a failure that is not the API client's own (CancellationError when
// `stop` is requested) unchanged.
class AdhocMeetingClient {
  public:
    explicit AdhocMeetingClient(std::shared_ptr<OrvikAPIClient> api) : api_(std::move(api)) {}

    const std::shared_ptr<OrvikAPIClient>& api() const { return api_; }

    // Creates the meeting for a recording about to start; passes the request spacing at once and
    // is tried only once.
    AdhocMeeting mint(const Uuid& captureToken, const std::optional<std::string>& title,
                      std::stop_token stop = {}) const;
    // With `end` the server marks the meeting ended.
    void close(const std::string& externalId, const std::optional<std::string>& title, bool end,
               std::stop_token stop = {}) const;
    void cancel(const std::string& externalId, std::stop_token stop = {}) const;
    void abort(const std::string& externalId, std::stop_token stop = {}) const;
    // Never fails; every answer and failure becomes an outcome, which is logged.
    ClassificationOutcome classify(const std::string& externalId, std::int64_t revision,
                                   const std::optional<std::string>& title, AdhocMeetingType type,
                                   const std::optional<std::string>& dealId, std::stop_token stop = {}) const;

    static AdhocMeetingError translate(const APIError& error);
    static ClassificationOutcome outcome(const AdhocMeetingError& error);

  private:
    std::shared_ptr<OrvikAPIClient> api_;
};

}  // namespace ruzovired
