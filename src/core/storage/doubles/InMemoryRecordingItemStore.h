#pragma once

#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "storage/RecordingItemStore.h"

namespace ruzovired {

// Test double: remembers the recordings begun and the ids deleted, and can fail begin.
class InMemoryRecordingItemStore final : public RecordingItemStore {
  public:
    struct Begun {
        Uuid id;
        std::string meetingExternalId;
        std::optional<std::string> meetingTitle;
    };

    Uuid beginRecording(const std::string& meetingExternalId,
                        const std::optional<std::string>& meetingTitle) override;
    void deleteRecording(const Uuid& id) override;

    // The error the next beginRecording() calls throw; null: they succeed.
    void failBeginWith(std::exception_ptr error);
    // The error the next deleteRecording() calls throw (after recording the id); null: they succeed.
    void failDeleteWith(std::exception_ptr error);

    std::vector<Begun> begun() const;
    std::vector<Uuid> deleted() const;
    int beginCalls() const;

  private:
    mutable std::mutex mutex_;
    std::vector<Begun> begun_;
    std::vector<Uuid> deleted_;
    std::exception_ptr beginError_;
    std::exception_ptr deleteError_;
    int beginCalls_ = 0;
};

}  // namespace ruzovired
