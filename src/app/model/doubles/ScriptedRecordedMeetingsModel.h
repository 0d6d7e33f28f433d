#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "model/library/RecordedMeetingsModel.h"

namespace ruzovired {

// The model the recorded meetings publish through, as a test sets it: the store it answers with,
// and every pending-upload summary and unsendable notice published, in order. Test thread only.
class ScriptedRecordedMeetingsModel final : public RecordedMeetingsModel {
  public:
    std::shared_ptr<RecordingStore> store;
    PendingUploadSummary pending;
    std::optional<LibraryRow> notice;
    std::vector<PendingUploadSummary> summariesPublished;
    std::vector<std::optional<LibraryRow>> noticesPublished;

    std::shared_ptr<RecordingStore> recordingStore() const override { return store; }
    const PendingUploadSummary& pendingUploads() const override { return pending; }
    void setPendingUploads(PendingUploadSummary summary) override {
        pending = summary;
        summariesPublished.push_back(std::move(summary));
    }
    const std::optional<LibraryRow>& unsendableNotice() const override { return notice; }
    void setUnsendableNotice(std::optional<LibraryRow> value) override {
        notice = value;
        noticesPublished.push_back(std::move(value));
    }
};

}  // namespace ruzovired
