#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

#include "meetings/feed/Whisper.h"

namespace ruzovired {

// Acting on the workspace item behind a whisper: marking it done or snoozing it, optionally naming
// the meeting it was shown for. Each call blocks until the server answered and throws what the
// server access layer threw.
class ItemActing {
  public:
    virtual ~ItemActing() = default;

    virtual void done(const Whisper::Ref& ref, const std::optional<std::string>& meetingExternalId,
                      std::stop_token stop) const = 0;
    virtual void snooze(const Whisper::Ref& ref, std::chrono::system_clock::time_point until,
                        const std::optional<std::string>& meetingExternalId, std::stop_token stop) const = 0;
};

}  // namespace ruzovired
