#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "consent/AdhocMeetingType.h"
#include "support/Uuid.h"

namespace ruzovired {

class ClassificationServices;
class ClassifyCard;
class Executor;

// The classify card of an ad-hoc recording that just stopped, and the retirement of ad-hoc
// meetings whose recording goes: offers the card with its deals loading on a worker, saves the
// answer as owed before sending it, and on a discard marks, withdraws and deletes the recording and
// cancels the meeting on the server. Lives on the main thread, owned through a shared pointer by
// the central model; an answer arriving once the flow is gone, or for a card that was saved,
// dropped or replaced meanwhile, changes nothing. Failures become the model's error sentence or a
// log line; nothing throws past the constructor.
class AdhocClassification final : public std::enable_shared_from_this<AdhocClassification> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using Done = std::function<void()>;

    // Throws std::invalid_argument without the main executor or the clock. The services must
    // outlive the flow.
    AdhocClassification(std::shared_ptr<Executor> mainExecutor, std::function<Instant()> now,
                        ClassificationServices& services);

    // When the card says the recording began: when the user agreed to record, else the stop less
    // the time the panel counted.
    std::optional<Instant> recordedAt(const std::optional<std::string>& meetingId, Instant now) const;
    // Publishes the card, shows it and loads its deals.
    void offer(const std::string& externalId, const std::optional<Uuid>& itemId,
               std::optional<Instant> recordedAt, Instant stoppedAt);
    void loadDeals(const std::shared_ptr<ClassifyCard>& card);
    // The card leaves the Halo whatever happens next.
    void save();
    // Without an owed drain: sent once at revision 1, a failure only logged.
    std::optional<Uuid> sendOnce(const std::string& externalId, const std::optional<std::string>& title,
                                 AdhocMeetingType type, const std::optional<std::string>& dealId);
    // A mark that fails keeps the card for another try.
    void confirmDiscard();
    // After the library deleted a meeting's last recording: an ad-hoc meeting is cancelled; `done`
    // runs on the main thread once the cancel was sent (at once when nothing is sent).
    void retireMeetingOfDeletedRecording(const std::string& externalId, Done done);

  private:
    void sendOwed(const std::string& externalId, const std::optional<std::string>& title,
                  AdhocMeetingType type, const std::optional<std::string>& dealId);
    void retireDiscarded(const std::string& externalId, const std::optional<Uuid>& itemId);
    // Runs `then` on the main thread once `work` ended on a worker, while the flow is there.
    Uuid track(std::function<void(std::stop_token)> work, std::function<void(AdhocClassification&)> then);

    std::shared_ptr<Executor> main_;
    std::function<Instant()> now_;
    ClassificationServices& services_;
};

}  // namespace ruzovired
