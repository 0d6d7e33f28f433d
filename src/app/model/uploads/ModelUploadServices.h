#pragma once

#include "model/uploads/UploadRetryServices.h"

namespace ruzovired {

class MenuBarModel;

// The central model's build as a retry of an upload sees it: its store, ledger, election loop and
// re-mint, and its task table for the election. Main thread only; the model owns it and outlives it.
class ModelUploadServices final : public UploadRetryServices {
  public:
    explicit ModelUploadServices(MenuBarModel& model) : model_(model) {}

    std::shared_ptr<RecordingStore> recordingStore() const override;
    std::shared_ptr<AuthorizationStore> authorizations() const override;
    bool electionRuns() const override;
    RemintAuthorization remintAuthorization() const override;
    void startElection(const Uuid& itemId) override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
