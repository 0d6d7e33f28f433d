#pragma once

#include <optional>
#include <string>

#include "support/Uuid.h"

namespace ruzovired {

// The two operations the recording session needs of the recording store: open a new recording for
// a meeting, and remove one whose start failed.
class RecordingItemStore {
  public:
    virtual ~RecordingItemStore() = default;

    // Creates the recording (its folder and metadata record) and returns its id; throws the file
    // system's error when that fails.
    virtual Uuid beginRecording(const std::string& meetingExternalId,
                                const std::optional<std::string>& meetingTitle) = 0;
    // Removes the recording; throws on failure.
    virtual void deleteRecording(const Uuid& id) = 0;
};

}  // namespace ruzovired
