#pragma once

#include "model/ModelDependencies.h"

namespace ruzovired {

// One-shot timers on this computer's wall clock: each scheduled action has its own timerfd on
// CLOCK_REALTIME armed with an absolute time, watched by a QSocketNotifier of the calling (main)
// thread. Time spent suspended counts, and a timer never fires before its time on the wall clock.
// An instant already past fires on the next turn of the loop. When no timerfd can be had the
// action is never run and the failure is logged. Main thread only.
class TimerFdScheduleAt {
  public:
    static ModelDependencies::ScheduleAt schedule();
};

}  // namespace ruzovired
