#pragma once

#include <optional>
#include <string>

#include <QtCore/QObject>

#include "calendars/CalendarVisibilityImpact.h"
#include "settings/calendars/VisibleCalendarsState.h"

namespace ruzovired {

// The visible-calendars choice of the Settings window: the list as the server holds it, a Team
// choice waiting for confirmation and one error line. Main thread only; `changed` follows every
// write. The fixed form shows given values and never reaches a server.
class VisibleCalendarsModel : public QObject {
    Q_OBJECT

  public:
    // A Team choice held until the user has seen what it exposes.
    struct TeamConfirm {
        std::string id;
        std::string name;
        CalendarVisibilityImpact impact;
        bool operator==(const TeamConfirm&) const = default;
    };

    VisibleCalendarsModel(VisibleCalendarsState fixed, std::optional<TeamConfirm> confirming,
                          QObject* parent = nullptr);

    const VisibleCalendarsState& state() const { return state_; }
    const std::optional<TeamConfirm>& confirming() const { return confirming_; }
    const std::optional<std::string>& errorLine() const { return errorLine_; }
    void setState(VisibleCalendarsState state);
    void setConfirming(std::optional<TeamConfirm> confirming);

  signals:
    void changed();

  private:
    VisibleCalendarsState state_;
    std::optional<TeamConfirm> confirming_;
    std::optional<std::string> errorLine_;
};

}  // namespace ruzovired
