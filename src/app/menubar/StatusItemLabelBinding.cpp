/*
 * Turns timer ticks and outside calls into updates of `refresh_`: each evaluation reads the facts
 * and the calendar afresh, decides a label, runs or stops the one-second timer to suit it, and
 * passes the label on only if it differs from the last.
 */
#include "menubar/StatusItemLabelBinding.h"

namespace ruzovired {

StatusItemLabelBinding::StatusItemLabelBinding(std::shared_ptr<const StatusLabelSource> source, Clock clock,
                                               Calendar calendar, Refresh refresh, QObject* parent)
    : QObject(parent),
      source_(std::move(source)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      refresh_(std::move(refresh)) {
    ticks_.setInterval(std::chrono::seconds(30));
    ticks_.setTimerType(Qt::CoarseTimer);
    secondTicks_.setInterval(std::chrono::seconds(1));
    connect(&ticks_, &QTimer::timeout, this, &StatusItemLabelBinding::evaluate);
    connect(&secondTicks_, &QTimer::timeout, this, &StatusItemLabelBinding::evaluate);
    ticks_.start();
    evaluate();
}

void StatusItemLabelBinding::evaluate() {
    const auto label = StatusItemLabel::decide(source_->labelFacts(clock_()), calendar_());
    const bool everySecond = label.upcoming && label.upcoming->ticksEverySecond;
    // Starting a running QTimer restarts its interval, so evaluations that come faster than once a
    // second would keep putting off the next tick.
    if (everySecond && !secondTicks_.isActive())
        secondTicks_.start();
    else if (!everySecond)
        secondTicks_.stop();
    if (last_ == label)
        return;
    // Stored before the call, so an evaluation made from within `refresh_` compares with this
    // label.
    last_ = label;
    if (refresh_)
        refresh_(label);
}

}  // namespace ruzovired
