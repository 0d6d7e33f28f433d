#pragma once

#include <chrono>
#include <vector>

#include "upload/PollSnapshot.h"

namespace ruzovired {

// What the upload outcome sweep hands each poll's ready notes to. `announce` tells the user once per
// meeting and returns how many notices it placed; it never throws and blocks its caller while it
// works. Implementations say which threads may call them.
class NotesReadyAnnouncing {
  public:
    virtual ~NotesReadyAnnouncing() = default;

    virtual int announce(const std::vector<PollSnapshot::NotesReady>& notes,
                         std::chrono::system_clock::time_point now) = 0;
};

}  // namespace ruzovired
