#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "diagnostics/LogEvent.h"
#include "halo/HaloSurface.h"
#include "health/PreMeetingCheckResult.h"
#include "notifications/rows/UpcomingMeetingRow.h"
#include "support/Uuid.h"

namespace ruzovired {

class EventLogRelay;
class SurfaceChoiceModel;
class UserDefaults;

// Which surface the Halo shows and when: after every arming pass, whether what shows keeps the
// panel and otherwise the first candidate in order (a waiting classify card, the consent gate, the
// sign-in card, a missing permission, the meeting nudge, the onboarding step, the what's-new note,
// a stuck upload) or nothing; also the classify card brought back, the note's dismissal, and the
// event log's line for every newly shown kind with the reason it was shown for. Lives on the main
// thread, owned through a shared pointer by the central model, which must outlive it. Throws
// std::invalid_argument without the event log; past that it never throws.
class SurfaceChoice final {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // The promoted meeting's pre-meeting check, computed only when asked for; nothing: the model's.
    using CheckSupplier = std::function<PreMeetingCheckResult()>;
    // Whether the stuck card of that recording may show now; the Halo installs it.
    using MayShowStuckCard = std::function<bool(const Uuid& recordingId, Instant now)>;

    struct Dependencies {
        std::shared_ptr<EventLogRelay> eventLog;
        // Where the last seen what's-new version is kept; nothing: the note never shows.
        std::shared_ptr<UserDefaults> defaults;
    };

    SurfaceChoice(Dependencies dependencies, SurfaceChoiceModel& model);

    // One pass: what shows keeps the slot unless its authority lets the pass replace it.
    void update(Instant now, const std::optional<UpcomingMeetingRow>& promoted,
                const CheckSupplier& check = {});
    // The microphone (or, while armed, the call-audio grant) missing within 120 s of the promoted
    // meeting whose nudge was not answered.
    std::optional<HaloPermissionPrompt> permissionCandidate(Instant now,
                                                            const std::optional<UpcomingMeetingRow>& promoted,
                                                            const CheckSupplier& check) const;
    // The waiting classify card replaces whatever shows; without one only a classify surface goes.
    void syncClassify();
    void dismissUpdatedNote();
    // Nothing installed (no Halo yet): every stuck card may show, and the log says so.
    void setMayShowStuckCard(MayShowStuckCard hook) { mayShowStuckCard_ = std::move(hook); }

    // The decision time of a stored record answer, cached for the last meeting that had an answer.
    std::optional<Instant> acknowledgedAt(const std::string& meetingExternalId);

    // Shows the surface with that reason for its log line; the reason lives for this one
    // assignment only.
    void show(HaloSurface surface, LogEvent::HaloSurfaceReason reason);
    // Every assignment of the surface: a newly shown kind is logged, a ticking countdown or a
    // refreshed card is not.
    void surfaceDidChange(const std::optional<HaloSurface>& previous,
                          const std::optional<HaloSurface>& shown);

  private:
    // What the shown surface leaves to the rest of the pass.
    enum class Weighed { settled, questionCleared, open };
    Weighed weighShown(Instant now, const std::optional<UpcomingMeetingRow>& promoted);
    bool earlierCardHoldsSlot(Instant now, const std::optional<UpcomingMeetingRow>& promoted);
    void showFirstCandidate(Instant now, const std::optional<UpcomingMeetingRow>& promoted,
                            const CheckSupplier& check);
    std::optional<HaloConsent> chosenConsent() const;
    bool consentGateIsWaiting() const;
    // Shows the what's-new note when it is due; true while the note holds the slot.
    bool updateNoteHoldsSlot(Instant now);
    std::optional<double> secondsToNextMeeting(Instant now) const;
    std::optional<HaloStuckRecording> stuckCandidate(Instant now) const;

    struct Acknowledged {
        std::string meetingExternalId;
        std::optional<Instant> at;
    };

    Dependencies deps_;
    SurfaceChoiceModel& model_;
    MayShowStuckCard mayShowStuckCard_;
    std::optional<LogEvent::HaloSurfaceReason> reason_;
    std::optional<Acknowledged> acknowledged_;
};

}  // namespace ruzovired
