#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "halo/HaloSurface.h"
#include "meetings/calls/ConferencingPlatform.h"
#include "meetings/calls/UnplannedCallDetector.h"
#include "meetings/calls/UnplannedCallEvent.h"
#include "support/Uuid.h"

namespace ruzovired {

class EventLogRelay;
class Executor;
class HaloCallDetectionSnapshot;
class UnplannedCallModel;
class UserDefaults;

// The calls nobody planned: runs the detector over the sound server's clients once asked, offers
// each call it reports on the Halo (or the promoted meeting's consent card when it is that
// meeting's call), holds the latest offer back while a surface that does not yield holds the
// panel, drops what may not be recorded, and turns an accepted offer or the record-now press into
// a consent card and then an ad-hoc meeting started on the server's clock. A dismissed or recorded
// call is never offered again. Lives on the main thread, owned through a shared pointer by the
// central model; the detector's events and the held offer's turn come through the main executor
// and do nothing once the flow is gone. Never throws past the constructor.
class UnplannedCalls final : public std::enable_shared_from_this<UnplannedCalls> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using MakeDetector = std::function<std::shared_ptr<UnplannedCallDetector>(UnplannedCallDetector::Hooks)>;

    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<EventLogRelay> eventLog;
        // Whether a session runs, the pairing, the promoted meeting and the calendar's times, read
        // by the detector off the main thread.
        std::shared_ptr<HaloCallDetectionSnapshot> callSnapshot;
        // The clock an offer is dated by against the calendar.
        std::function<Instant()> now;
        // The feature switch and the unplanned-calls preference; nothing: both on.
        std::shared_ptr<UserDefaults> defaults;
        MakeDetector makeDetector;
    };
    // Why an ad-hoc recording may not start; no sentence: busy, a recording starts or runs.
    struct AdhocRefusal {
        std::optional<std::string> sentence;
        bool operator==(const AdhocRefusal&) const = default;
    };
    // An offer held back while another surface holds the panel.
    struct DeferredOffer {
        Uuid callId;
        std::optional<ConferencingPlatform> platform;
        bool operator==(const DeferredOffer&) const = default;
    };

    // Throws std::invalid_argument without the main executor, the event log, the call snapshot,
    // the clock or the detector's factory. The model must outlive the flow.
    UnplannedCalls(Dependencies dependencies, UnplannedCallModel& model);
    ~UnplannedCalls();
    UnplannedCalls(const UnplannedCalls&) = delete;
    UnplannedCalls& operator=(const UnplannedCalls&) = delete;

    // Builds and starts the detector once, unless the feature is switched off.
    void startDetection();
    // Nothing before the detection starts or with the feature switched off.
    const std::shared_ptr<UnplannedCallDetector>& detector() const { return detector_; }
    void handle(const UnplannedCallEvent& event);

    std::optional<AdhocRefusal> adhocRefusal() const;
    // The record-now press: the shown offer's consent card, else a consent card of its own; false
    // with the refusal's sentence in `lastError` when no ad-hoc recording may start.
    bool recordNow(Instant now);
    void openConsent(Instant now);
    void recordFromConsent();
    void dismiss();

    // Every assignment of the Halo's surface: a held offer is made once the panel is free for it,
    // never within the assignment itself.
    void surfaceDidChange(const std::optional<HaloSurface>& shown);
    const std::optional<DeferredOffer>& deferredOffer() const { return deferred_; }
    bool answered(const Uuid& callId) const { return answeredIds_.contains(callId); }
    void markAnswered(const Uuid& callId) { answeredIds_.insert(callId); }

  private:
    void offer(std::optional<ConferencingPlatform> platform, const Uuid& callId);
    void offerDeferred();
    void openJoinedMeetingCard(std::optional<ConferencingPlatform> platform,
                               const std::string& meetingExternalId, const Uuid& callId);
    void callEnded(const Uuid& callId);
    bool adhocMayStart();
    HaloCallConsent consentCard(const Uuid& callId, std::optional<ConferencingPlatform> platform,
                                Instant detectedAt, bool fromOffer, bool duringMeeting) const;
    UnplannedCallDetector::Hooks detectorHooks();
    bool yieldsNow() const;

    Dependencies deps_;
    UnplannedCallModel& model_;
    std::shared_ptr<UnplannedCallDetector> detector_;
    std::set<Uuid> answeredIds_;
    std::optional<DeferredOffer> deferred_;
};

}  // namespace ruzovired
