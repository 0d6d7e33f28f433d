#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/halo/UnplannedCallModel.h"

namespace ruzovired {

// The unplanned-call flow's view of the model as a test sets it: the surface it shows (every
// assignment kept in order), `lastError`, what refuses an ad-hoc recording, the promoted meeting
// and its answers, the next meeting's consent card and the server's clock; keeps the call platform
// it is told and the meetings it is asked to start. Test thread only.
class ScriptedUnplannedCallModel final : public UnplannedCallModel {
  public:
    std::optional<HaloSurface> surface;
    std::vector<std::optional<HaloSurface>> assigned;
    std::optional<std::string> lastError;
    bool busy = false;
    bool killSwitch = false;
    bool tooOld = false;
    bool paired = true;
    std::optional<std::string> promoted;
    std::set<std::string> answeredNudges;
    std::set<std::string> joined;
    std::optional<HaloConsent> nextConsent;
    Instant now{};
    std::optional<std::pair<std::string, std::optional<ConferencingPlatform>>> callPlatform;
    std::vector<RuzoviredMeeting> started;
    int classifySyncs = 0;

    std::optional<HaloSurface> haloSurface() const override { return surface; }
    void setHaloSurface(std::optional<HaloSurface> value) override {
        surface = std::move(value);
        assigned.push_back(surface);
    }
    void showHaloSurface(HaloSurface value, LogEvent::HaloSurfaceReason) override {
        setHaloSurface(std::move(value));
    }
    void syncHaloClassify() override { ++classifySyncs; }
    void setLastError(std::optional<std::string> sentence) override { lastError = std::move(sentence); }
    bool recordingStartsOrRuns() const override { return busy; }
    bool killSwitchOn() const override { return killSwitch; }
    bool clientTooOld() const override { return tooOld; }
    bool mayMintAdhoc() const override { return paired; }
    std::optional<RuzoviredIdentity> signedInIdentity() const override { return std::nullopt; }
    std::optional<std::string> promotedMeetingId() const override { return promoted; }
    bool nudgeAnswered(const std::string& id) const override { return answeredNudges.contains(id); }
    void markNudgeAnswered(const std::string& id) override { answeredNudges.insert(id); }
    void noteMeetingJoined(const std::string& id) override { joined.insert(id); }
    std::optional<HaloConsent> nextMeetingConsent() const override { return nextConsent; }
    Instant serverNow() const override { return now; }
    void rememberCallPlatform(const std::string& meetingExternalId,
                              std::optional<ConferencingPlatform> platform) override {
        callPlatform = std::pair(meetingExternalId, platform);
    }
    void startAdhocRecording(const RuzoviredMeeting& meeting) override { started.push_back(meeting); }
};

}  // namespace ruzovired
