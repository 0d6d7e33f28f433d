#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "calendars/CalendarSelection.h"
#include "calendars/CalendarVisibilityImpact.h"

namespace ruzovired {

// Reading and changing which calendars the server reads and shares. Each call blocks until the
// server answered; failures are CalendarSelectionsError, or a failure that is not the server
// access layer's own (CancellationError) unchanged.
class CalendarSelecting {
  public:
    virtual ~CalendarSelecting() = default;

    virtual std::vector<CalendarSelection> list(std::stop_token stop) const = 0;
    // Changes only what is given; with neither, the server is asked with an empty change.
    virtual CalendarSelection update(const std::string& id, std::optional<bool> selected,
                                     std::optional<bool> visibleToTeam, std::stop_token stop) const = 0;
    virtual std::vector<CalendarSelection> reset(std::stop_token stop) const = 0;
    virtual CalendarVisibilityImpact visibilityImpact(const std::string& id, std::stop_token stop) const = 0;
};

}  // namespace ruzovired
