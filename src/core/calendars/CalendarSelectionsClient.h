#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "calendars/CalendarSelecting.h"
#include "calendars/CalendarSelectionsError.h"

namespace ruzovired {

class APIError;
class OrvikAPIClient;
struct HTTPResponse;
struct RuzoviredRequest;

// The four calendar selection calls of the server. Each is tried once (no transient retries, so a
// failing server answers at once); calendar ids reach the path only through the API client's
// path-id encoding. Keeps no state of its own: copies share the API client, and calls may run at
// the same time from any thread.
class CalendarSelectionsClient final : public CalendarSelecting {
  public:
    explicit CalendarSelectionsClient(std::shared_ptr<OrvikAPIClient> api) : api_(std::move(api)) {}

    // The elements that read, in the server's order; malformedResponse when the body is not a list.
    std::vector<CalendarSelection> list(std::stop_token stop = {}) const override;
    CalendarSelection update(const std::string& id, std::optional<bool> selected,
                             std::optional<bool> visibleToTeam, std::stop_token stop = {}) const override;
    std::vector<CalendarSelection> reset(std::stop_token stop = {}) const override;
    // malformedResponse unless the body is an object with a whole "upcoming" or "meetings".
    CalendarVisibilityImpact visibilityImpact(const std::string& id,
                                              std::stop_token stop = {}) const override;

    // A server code counts only with its own status; 429 is always a rate limit; any other refusal
    // is server(status); the API client's own failures are transport.
    static CalendarSelectionsError translate(const APIError& error);

  private:
    HTTPResponse send(const RuzoviredRequest& request, std::stop_token stop) const;

    std::shared_ptr<OrvikAPIClient> api_;
};

}  // namespace ruzovired
