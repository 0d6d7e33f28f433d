#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>

#include <QtCore/QObject>

#include "calendars/CalendarVisibilityImpact.h"
#include "settings/calendars/VisibleCalendarsState.h"

namespace ruzovired {

class CalendarSelecting;
struct CalendarSelection;

// The visible-calendars choice of the Settings window: the list as the server holds it, a Team
// choice waiting for confirmation and one error line. Every member is used on the main thread; each
// operation asks the provider for the client there, runs the blocking call on a worker and applies
// the outcome back on the main thread. Operations never throw: a failure becomes a state or the
// error line, and an optimistic change is rolled back. Only one load runs at a time; saves may
// overlap, and of several saves of one calendar only the latest one's answer (or roll-back) is
// applied. `changed` follows every write. The fixed form shows given values and never reaches a
// server.
class VisibleCalendarsModel : public QObject {
    Q_OBJECT

  public:
    using ClientSource = std::function<std::shared_ptr<const CalendarSelecting>()>;

    static constexpr std::string_view couldntLoad = "Couldn\u2019t load your calendars.";
    static constexpr std::string_view couldntSave = "Couldn\u2019t save that change.";

    // A Team choice held until the user has seen what it exposes.
    struct TeamConfirm {
        std::string id;
        std::string name;
        CalendarVisibilityImpact impact;
        bool operator==(const TeamConfirm&) const = default;
    };

    // The live model: starts loading, asks `client` afresh at the start of every operation.
    explicit VisibleCalendarsModel(ClientSource client, QObject* parent = nullptr);
    // The fixed model: shows what it is given; its provider never gives a client.
    VisibleCalendarsModel(VisibleCalendarsState fixed, std::optional<TeamConfirm> confirming,
                          QObject* parent = nullptr);
    ~VisibleCalendarsModel() override;

    void load();
    void reset();
    void setVisible(const std::string& id, bool visible);
    void chooseSharing(const std::string& id, CalendarSharing sharing);
    void confirmTeam();

    // A server row as the list shows it, with both notes off.
    static VisibleCalendar converted(const CalendarSelection& selection);

    const VisibleCalendarsState& state() const { return state_; }
    const std::optional<TeamConfirm>& confirming() const { return confirming_; }
    const std::optional<std::string>& errorLine() const { return errorLine_; }
    // The owner's writes: a fixture's state; nothing here abandons a pending Team choice.
    void setState(VisibleCalendarsState state);
    void setConfirming(std::optional<TeamConfirm> confirming);

  signals:
    void changed();

  private:
    template <typename Result>
    using Outcome = std::variant<Result, std::exception_ptr>;

    template <typename Result>
    void ask(std::shared_ptr<const CalendarSelecting> client,
             std::function<Result(const CalendarSelecting&, std::stop_token)> call,
             std::function<void(VisibleCalendarsModel&, Outcome<Result>)> apply);
    std::shared_ptr<const CalendarSelecting> currentClient() const;
    std::optional<VisibleCalendar> calendar(const std::string& id) const;
    void replace(const VisibleCalendar& row, bool clearingNotes);
    void saveSharing(const std::string& id, CalendarSharing sharing,
                     std::shared_ptr<const CalendarSelecting> client);
    // Sends one save of a row: shows `optimistic` at once and keeps `previous` for a refusal.
    void save(VisibleCalendar previous, const VisibleCalendar& optimistic, bool clearingNotes,
              std::optional<bool> selected, std::optional<bool> visibleToTeam,
              std::shared_ptr<const CalendarSelecting> client);
    void applyList(Outcome<std::vector<CalendarSelection>> outcome);

    ClientSource client_;
    VisibleCalendarsState state_;
    std::optional<TeamConfirm> confirming_;
    std::optional<std::string> errorLine_;
    bool loading_ = false;
    // The number of the latest save of each calendar.
    std::map<std::string, std::uint64_t> saveNumbers_;
    std::stop_source stop_;
};

}  // namespace ruzovired
