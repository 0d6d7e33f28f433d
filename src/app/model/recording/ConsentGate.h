#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "halo/surface/HaloConsent.h"
#include "halo/surface/HaloCountdown.h"
#include "meetings/RuzoviredMeeting.h"
#include "notifications/rows/UpcomingMeetingRow.h"

namespace ruzovired {

class ConsentGateModel;
class Executor;

// The consent cards on the Halo and the gate before a meeting records: the gate that answers the
// meeting waiting for consent confirms at once (or shows why it cannot), while a card from the nudge
// or the menu counts 3, 2, 1 on a repeating 1 s timer and commits on the third tick, as long as its
// meeting is still on offer. A gate the user closed stays closed for that meeting until another one
// waits. Lives on the main thread, owned through a shared pointer by the central model; ticks and
// confirmations posted after the flow is gone do nothing. Throws std::invalid_argument without the
// main executor or the clock; past that it never throws.
class ConsentGate final : public std::enable_shared_from_this<ConsentGate> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // Starts a repeating timer and answers how to cancel it; the tick may come on any thread.
    using ScheduleRepeating =
        std::function<std::function<void()>(double seconds, std::function<void()> tick)>;
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::function<Instant()> now;
        // Nothing: no pre-roll timer runs.
        ScheduleRepeating scheduleRepeating;
    };
    static constexpr double preRollTickSeconds = 1;
    static constexpr std::int64_t preRollCount = 3;

    // The model must outlive the gate.
    ConsentGate(Dependencies dependencies, ConsentGateModel& model);

    // The gate's card for the meeting waiting for consent.
    HaloConsent gateCard(const RuzoviredMeeting& pending) const;
    // The card offering a listed meeting; nothing when the last poll does not have it.
    std::optional<HaloConsent> offerCard(const UpcomingMeetingRow& row) const;
    // Whether the meeting a card was chosen for from the menu is still listed and unrecorded.
    bool chosenMeetingIsStillOnOffer(const std::string& meetingExternalId) const;

    // The waiting meeting changed: the escape is forgotten once another meeting (or none) waits.
    void pendingConsentChanged();
    // Shows, keeps or takes down the gate as the waiting meeting and the shown surface say.
    void sync();
    // False when that meeting no longer waits or the shown surface may not be replaced.
    bool reopen(const std::string& expecting);
    void close();
    const std::optional<std::string>& escapedId() const { return escapedId_; }
    void setEscapedId(std::optional<std::string> meetingExternalId) {
        escapedId_ = std::move(meetingExternalId);
    }

    // The shown card's record and skip answers.
    void recordFromCard(Instant now);
    void skipFromCard();
    // The waiting meeting (only when it is `expecting`) starts recording.
    void confirm(const std::optional<std::string>& expecting);

    bool preRollRunning() const { return static_cast<bool>(cancelPreRoll_); }
    void stopPreRoll();

    // Records the next meeting (only when it is `expecting`) unless it was skipped or a start runs.
    void recordNextMeeting(Instant decidedAt, const std::optional<std::string>& expecting);
    // Records a meeting chosen from the menu, taking back a skip of it.
    void recordChosenMeeting(const std::string& meetingExternalId, Instant decidedAt);

  private:
    void startPreRoll();
    void tickPreRoll();
    void commitCountdown(const HaloCountdown& countdown);

    Dependencies deps_;
    ConsentGateModel& model_;
    std::optional<std::string> escapedId_;
    std::function<void()> cancelPreRoll_;
};

}  // namespace ruzovired
