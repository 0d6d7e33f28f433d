#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "halo/HaloSurface.h"
#include "health/ChannelReading.h"
#include "health/PanelState.h"
#include "meetings/calls/ConferencingPlatform.h"
#include "notifications/rows/UpcomingMeetingRow.h"

namespace ruzovired {

class ClassifyCard;

// What the recording pill reads of the central model and the one thing it changes, the Halo's
// surface: the panel, the meters and the elapsed-time preference it mirrors into the live values,
// and the session, the meeting, the list's rows, the stored answers and the call behind an ad-hoc
// meeting it builds the pill from. Called on the main thread only; nothing throws.
class RecordingPillModel {
  public:
    using Instant = std::chrono::system_clock::time_point;
    virtual ~RecordingPillModel() = default;

    virtual PanelState panel() const = 0;
    virtual std::optional<VUMeterReadings> meters() const = 0;
    // The elapsed-time preference.
    virtual bool showElapsed() const = 0;
    // A recording session is built and runs.
    virtual bool sessionRunning() const = 0;
    virtual std::optional<std::string> recordingMeetingId() const = 0;
    virtual std::vector<UpcomingMeetingRow> meetingRows() const = 0;
    // An automatic stop waits for its undo window.
    virtual bool autoStopPending() const = 0;
    // The classify card waiting for the recording to end; null: none.
    virtual std::shared_ptr<ClassifyCard> pendingClassification() const = 0;
    // When the user acknowledged recording the meeting; nothing: no stored record answer.
    virtual std::optional<Instant> acknowledgedAt(const std::string& meetingExternalId) const = 0;
    // The platform of the call the meeting records, when the call flows saw one for it.
    virtual std::optional<ConferencingPlatform> callPlatform(const std::string& meetingExternalId) const = 0;
    virtual std::optional<HaloSurface> haloSurface() const = 0;
    virtual void setHaloSurface(std::optional<HaloSurface> surface) = 0;
};

}  // namespace ruzovired
