#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/arming/MeetingNudgeModel.h"

namespace ruzovired {

// The meeting nudge's view of the model as a test sets it: the health, the polled meetings, the
// skew, the surface, the pending consent and the next meeting's consent card; keeps what the nudge
// asks of it (the gate reopened, the next meeting recorded, the pre-roll stopped, links opened) as
// lines, in order, and applies the surfaces it sets. Test thread only.
class ScriptedMeetingNudgeModel final : public MeetingNudgeModel {
  public:
    bool armed = true;
    std::vector<RuzoviredMeeting> meetings;
    double skew = 0;
    std::optional<HaloSurface> surface;
    std::optional<RuzoviredMeeting> pending;
    std::optional<HaloConsent> nextConsent;
    std::vector<std::string> lines;

    bool healthArmed() const override { return armed; }
    const RuzoviredMeeting* polledMeeting(const std::string& meetingExternalId) const override {
        for (const auto& meeting : meetings) {
            if (meeting.externalId == meetingExternalId)
                return &meeting;
        }
        return nullptr;
    }
    double pollClockSkew() const override { return skew; }
    std::optional<RuzoviredIdentity> signedInIdentity() const override { return std::nullopt; }
    std::int64_t checklistOpenCount(const HaloNudge&) const override { return 0; }
    const std::optional<HaloSurface>& haloSurface() const override { return surface; }
    void setHaloSurface(std::optional<HaloSurface> value) override { surface = std::move(value); }
    const std::optional<RuzoviredMeeting>& pendingConsent() const override { return pending; }
    void reopenConsentGate() override { lines.push_back("reopen gate"); }
    std::optional<HaloConsent> nextMeetingConsent() const override { return nextConsent; }
    void recordNextMeeting() override { lines.push_back("record next"); }
    void stopPreRoll() override { lines.push_back("stop pre-roll"); }
    void openURL(const std::string& url) override { lines.push_back("open " + url); }
};

}  // namespace ruzovired
