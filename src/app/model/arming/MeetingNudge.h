#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "halo/HaloSurface.h"
#include "meetings/RuzoviredMeeting.h"
#include "notifications/rows/UpcomingMeetingRow.h"
#include "support/Url.h"

namespace ruzovired {

class MeetingNudgeModel;

// The nudge of the promoted meeting and its corner card: due from two minutes before the start until
// the end (an hour after the start without one) while the meeting is armed and its card was neither
// answered nor, unless asked, dismissed; the card's answers (join, record, dismiss) and the memory of
// the meetings answered, dismissed and joined, kept as long as the model. Main thread only, owned by
// the central model, which outlives it; never throws.
class MeetingNudge final {
  public:
    using Instant = std::chrono::system_clock::time_point;

    explicit MeetingNudge(MeetingNudgeModel& model) : model_(model) {}

    std::optional<HaloNudge> candidate(Instant now, const std::optional<UpcomingMeetingRow>& promoted,
                                       bool includingDismissed) const;
    // The card of a meeting; `meeting` null: the last poll's meeting with that id.
    HaloNudge cornerCardModel(const std::string& meetingExternalId, const std::string& title,
                              std::optional<Instant> startsAt, std::optional<Instant> endsAt, Instant now,
                              const RuzoviredMeeting* meeting = nullptr) const;
    // An http or https link only, the scheme compared without case.
    std::optional<Url> joinURL(const std::string& meetingExternalId) const;
    // The card the Halo shows now for that meeting, as a nudge, a consent or a countdown.
    std::optional<HaloNudge> cornerCard(const std::string& meetingExternalId) const;

    // The card's answers.
    void join();
    void record();
    void dismissCard();
    void answer();
    void dismiss();

    bool answered(const std::string& meetingExternalId) const {
        return answeredIds_.contains(meetingExternalId);
    }
    void markAnswered(const std::string& meetingExternalId) { answeredIds_.insert(meetingExternalId); }
    bool dismissed(const std::string& meetingExternalId) const {
        return dismissedIds_.contains(meetingExternalId);
    }
    void markDismissed(const std::string& meetingExternalId) { dismissedIds_.insert(meetingExternalId); }
    void forgetDismissal(const std::string& meetingExternalId) { dismissedIds_.erase(meetingExternalId); }
    bool joined(const std::string& meetingExternalId) const { return joinedIds_.contains(meetingExternalId); }
    void noteJoined(const std::string& meetingExternalId) { joinedIds_.insert(meetingExternalId); }

  private:
    const HaloNudge* shownNudge() const;

    MeetingNudgeModel& model_;
    std::set<std::string> answeredIds_;
    std::set<std::string> dismissedIds_;
    std::set<std::string> joinedIds_;
};

}  // namespace ruzovired
