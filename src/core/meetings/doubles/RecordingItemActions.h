#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "meetings/clients/ItemActing.h"

namespace ruzovired {

// Test double of the item calls: records each call as "done <id>" or "snooze <id>" in order; once
// told to refuse, every call throws std::runtime_error after being recorded. Thread-safe.
class RecordingItemActions final : public ItemActing {
  public:
    void done(const Whisper::Ref& ref, const std::optional<std::string>& meetingExternalId,
              std::stop_token stop) const override;
    void snooze(const Whisper::Ref& ref, std::chrono::system_clock::time_point until,
                const std::optional<std::string>& meetingExternalId, std::stop_token stop) const override;

    void refuse(bool refusing);
    std::vector<std::string> calls() const;

  private:
    void record(std::string call) const;

    mutable std::mutex mutex_;
    mutable std::vector<std::string> calls_;
    bool refusing_ = false;
};

}  // namespace ruzovired
