#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calendars/CalendarSelecting.h"
#include "calendars/CalendarSelectionsError.h"

namespace ruzovired {

// Test double of the calendar-selection calls, answering like a small server: `list` gives the
// calendars it holds, `update` changes the named one and gives it back, `reset` gives the reset
// list (and holds it from then on), `visibilityImpact` the impact set. Every call is recorded and
// decided as it arrives, in order: a failure set with `failWith` refuses it (and changes nothing).
// While holding, each call's answer waits until the test releases it by its index, so answers can
// come back in any order; a held call whose work is stopped ends with `transport`. Thread-safe.
class ScriptedCalendarSelections final : public CalendarSelecting {
  public:
    struct Call {
        enum class Operation { list, update, reset, visibilityImpact };

        Operation operation;
        // The calendar of an update or an impact; "" for the list and the reset.
        std::string id{};
        std::optional<bool> selected{};
        std::optional<bool> visibleToTeam{};

        bool operator==(const Call&) const = default;
    };

    std::vector<CalendarSelection> list(std::stop_token stop = {}) const override;
    CalendarSelection update(const std::string& id, std::optional<bool> selected,
                             std::optional<bool> visibleToTeam, std::stop_token stop = {}) const override;
    std::vector<CalendarSelection> reset(std::stop_token stop = {}) const override;
    CalendarVisibilityImpact visibilityImpact(const std::string& id,
                                              std::stop_token stop = {}) const override;

    void setCalendars(std::vector<CalendarSelection> calendars);
    void answerResetWith(std::vector<CalendarSelection> calendars);
    void answerImpactWith(CalendarVisibilityImpact impact);
    void failWith(std::optional<CalendarSelectionsError> failure);

    // From now on each call waits for its release.
    void hold();
    // Lets the call with that index (counted from 0 over all calls) answer.
    void release(std::size_t index);

    // What the server holds now.
    std::vector<CalendarSelection> calendars() const;
    std::vector<Call> calls() const;
    std::size_t callCount() const;

  private:
    // Records and decides the call, then, while holding, waits for its release.
    template <typename Result, typename Decide>
    Result answer(Call call, Decide decide, const std::stop_token& stop) const;

    mutable std::mutex mutex_;
    mutable std::condition_variable_any released_;
    mutable std::vector<Call> calls_;
    mutable std::vector<CalendarSelection> calendars_;
    std::optional<std::vector<CalendarSelection>> resetAnswer_;
    CalendarVisibilityImpact impact_{};
    std::optional<CalendarSelectionsError> failure_;
    bool holding_ = false;
    std::set<std::size_t> releases_;
};

}  // namespace ruzovired
