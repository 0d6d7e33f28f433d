#pragma once

#include <memory>
#include <optional>

#include "library/LibraryRow.h"
#include "upload/PendingUploadSummary.h"

namespace ruzovired {

class RecordingStore;

// What the recorded meetings read from the central model and publish through it: the store of the
// current build, the pending-upload summary and the unsendable recording the menu mentions next.
// Main thread only; nothing throws.
class RecordedMeetingsModel {
  public:
    virtual ~RecordedMeetingsModel() = default;

    // Nothing while unpaired.
    virtual std::shared_ptr<RecordingStore> recordingStore() const = 0;
    virtual const PendingUploadSummary& pendingUploads() const = 0;
    virtual void setPendingUploads(PendingUploadSummary summary) = 0;
    virtual const std::optional<LibraryRow>& unsendableNotice() const = 0;
    virtual void setUnsendableNotice(std::optional<LibraryRow> notice) = 0;
};

}  // namespace ruzovired
