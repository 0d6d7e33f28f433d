#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include "menubar/StatusItemLabel.h"
#include "menubar/StatusLabelSource.h"

namespace ruzovired {

// Keeps the status item's label in step with its source: `evaluate` runs on every change of the
// source (the caller connects it), every 30 s, and every second only while the last label ticks.
// Equal labels are dropped; each new one goes to `refresh`. The timers run on the main loop; the
// clock and the calendar are injected, the calendar asked again at each evaluation so that "today"
// follows a change of the system's time zone. Destroying the binding stops every update. Main
// thread only.
class StatusItemLabelBinding : public QObject {
    Q_OBJECT

  public:
    using Clock = std::function<StatusItemLabel::Instant()>;
    using Refresh = std::function<void(const StatusItemLabel&)>;
    // The zone the label's days are told in, as it is now.
    using Calendar = std::function<ZoneCalendar()>;

    // Evaluates at once.
    StatusItemLabelBinding(std::shared_ptr<const StatusLabelSource> source, Clock clock, Calendar calendar,
                           Refresh refresh, QObject* parent = nullptr);

    void evaluate();
    bool secondTicksRunning() const { return secondTicks_.isActive(); }
    const std::optional<StatusItemLabel>& last() const { return last_; }

  private:
    std::shared_ptr<const StatusLabelSource> source_;
    Clock clock_;
    Calendar calendar_;
    Refresh refresh_;
    QTimer ticks_;
    QTimer secondTicks_;
    std::optional<StatusItemLabel> last_;
};

}  // namespace ruzovired
