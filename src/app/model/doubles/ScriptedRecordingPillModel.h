#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/halo/RecordingPillModel.h"

namespace ruzovired {

// The recording pill's view of the model as a test sets it: the panel, the meters, the preference,
// the session, its meeting and the list's rows, the pending stop and classify card, the stored
// acknowledgements and call platforms by meeting, and the surface (every assignment kept in order).
// Test thread only.
class ScriptedRecordingPillModel final : public RecordingPillModel {
  public:
    PanelState panelState;
    std::optional<VUMeterReadings> meterReadings;
    bool elapsedShown = true;
    bool running = false;
    std::optional<std::string> meetingId;
    std::vector<UpcomingMeetingRow> rows;
    bool autoStop = false;
    std::shared_ptr<ClassifyCard> classification;
    std::map<std::string, Instant> acknowledged;
    std::map<std::string, ConferencingPlatform> platforms;
    std::optional<HaloSurface> surface;
    std::vector<std::optional<HaloSurface>> assigned;

    PanelState panel() const override { return panelState; }
    std::optional<VUMeterReadings> meters() const override { return meterReadings; }
    bool showElapsed() const override { return elapsedShown; }
    bool sessionRunning() const override { return running; }
    std::optional<std::string> recordingMeetingId() const override { return meetingId; }
    std::vector<UpcomingMeetingRow> meetingRows() const override { return rows; }
    bool autoStopPending() const override { return autoStop; }
    std::shared_ptr<ClassifyCard> pendingClassification() const override { return classification; }
    std::optional<Instant> acknowledgedAt(const std::string& meetingExternalId) const override {
        const auto found = acknowledged.find(meetingExternalId);
        return found == acknowledged.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<ConferencingPlatform> callPlatform(const std::string& meetingExternalId) const override {
        const auto found = platforms.find(meetingExternalId);
        return found == platforms.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<HaloSurface> haloSurface() const override { return surface; }
    void setHaloSurface(std::optional<HaloSurface> value) override {
        surface = std::move(value);
        assigned.push_back(surface);
    }
};

}  // namespace ruzovired
