#pragma once

#include "model/folder/CapturePipelineControl.h"

namespace ruzovired {

class MenuBarModel;

// The central model's capture pipeline as the recordings-folder flow sees it: the session, the
// store and the upload transports the model holds, and its stop and build of the stack. Main
// thread only; the model owns it and outlives it.
class ModelCapturePipeline final : public CapturePipelineControl {
  public:
    explicit ModelCapturePipeline(MenuBarModel& model) : model_(model) {}

    bool recordingRuns() const override;
    bool uploadsInFlight() const override;
    std::optional<std::filesystem::path> storeRoot() const override;
    void stopCapturePipeline() override;
    void rebuildCapturePipeline() override;

  private:
    MenuBarModel& model_;
};

}  // namespace ruzovired
