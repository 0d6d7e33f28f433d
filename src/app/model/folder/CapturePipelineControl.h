#pragma once

#include <filesystem>
#include <optional>

namespace ruzovired {

// What a recordings-folder change asks of the capture pipeline that writes into the folder: whether
// anything is live, where the current store writes, and to stop or build the pipeline again. Called
// on the main thread only; nothing throws.
class CapturePipelineControl {
  public:
    virtual ~CapturePipelineControl() = default;
    virtual bool recordingRuns() const = 0;
    // Whether a transfer is in flight on the upload transports.
    virtual bool uploadsInFlight() const = 0;
    // The folder the current store writes into; nothing before the first build or without a
    // configuration to build with.
    virtual std::optional<std::filesystem::path> storeRoot() const = 0;
    virtual void stopCapturePipeline() = 0;
    // Stops the pipeline and builds it again over the folder now chosen; without a configuration
    // to build with it does nothing.
    virtual void rebuildCapturePipeline() = 0;
};

}  // namespace ruzovired
