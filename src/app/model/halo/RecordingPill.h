#pragma once

#include <optional>
#include <vector>

#include "halo/live/HaloLiveValues.h"
#include "health/HealthReason.h"
#include "health/SilentChannelAlert.h"

namespace ruzovired {

class RecordingPillModel;

// The Halo's recording pill: follows the panel while a session runs (the meeting's title, the
// silent channel, the first red reason, the acknowledgement and the call's platform), keeps the
// automatic stop's note through its undo window, gives way to a classify card waiting for the
// recording when it ends, and mirrors the elapsed time, the meters and the pause into the live
// values the pill's view follows. Owns those values; needs nothing but the model, which must
// outlive it. Main thread only; never throws.
class RecordingPill final {
  public:
    explicit RecordingPill(RecordingPillModel& model);
    RecordingPill(const RecordingPill&) = delete;
    RecordingPill& operator=(const RecordingPill&) = delete;

    // What the pill's view reads on every tick of the clock or the meters.
    HaloLiveValues& live() { return live_; }
    // Copies the panel's elapsed time, the meters and the pause into the live values.
    void syncLive();
    // The elapsed seconds the menu bar and the pill show: nothing while hidden or not recording.
    std::optional<int> displayedElapsedSeconds() const;
    // Shows, refreshes or takes down the pill after a change of the panel, the session or the note.
    void updateSurface();

    // The silent channel the pill flags: the call's before the microphone's.
    static std::optional<SilentChannelAlert::Channel> silentChannel(const std::vector<HealthReason>& reasons);
    // The first red reason, or a re-tap of the output device.
    static std::optional<HealthReason> degradedReason(const std::vector<HealthReason>& reasons);

  private:
    RecordingPillModel& model_;
    HaloLiveValues live_;
};

}  // namespace ruzovired
