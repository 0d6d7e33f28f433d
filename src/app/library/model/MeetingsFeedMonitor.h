#pragma once

#include <QtCore/QObject>

#include "meetings/MeetingPoller.h"
#include "meetings/polling/MeetingsFeedState.h"

namespace ruzovired {

// Whether the meetings feed has ever answered in this run and whether its last verdict was a
// failure, folded from every poll outcome. Lives on the main thread; `changed` is emitted only when
// a flag actually changes, so quiet polls do not redraw the list.
class MeetingsFeedMonitor : public QObject {
    Q_OBJECT

  public:
    explicit MeetingsFeedMonitor(QObject* parent = nullptr) : QObject(parent) {}

    const MeetingsFeedState& state() const { return state_; }
    void setState(MeetingsFeedState state);
    void apply(const MeetingPoller::PollOutcome& outcome);

  signals:
    void changed();

  private:
    MeetingsFeedState state_;
};

}  // namespace ruzovired
