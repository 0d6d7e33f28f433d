#pragma once

#include "model/library/RecordedMeetingsModel.h"

namespace ruzovired {

class MenuBarModel;

// The central model as the recorded meetings read and publish through it. Main thread only; the
// model owns it and outlives it.
class ModelRecordedMeetings final : public RecordedMeetingsModel {
  public:
    explicit ModelRecordedMeetings(MenuBarModel& model) : model_(model) {}

    std::shared_ptr<RecordingStore> recordingStore() const override;
    const PendingUploadSummary& pendingUploads() const override;
    void setPendingUploads(PendingUploadSummary summary) override;
    const std::optional<LibraryRow>& unsendableNotice() const override;
    void setUnsendableNotice(std::optional<LibraryRow> notice) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
