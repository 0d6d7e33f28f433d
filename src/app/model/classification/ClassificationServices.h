#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "auth/PairingIdentity.h"
#include "consent/AdhocOwedAction.h"
#include "consent/AdhocOwedDrain.h"
#include "health/PanelState.h"
#include "support/Uuid.h"

namespace ruzovired {

class AdhocMeetingClient;
class AuthorizationClient;
class ClassifyCard;
class ElectionLoop;
class RecordingStore;
class RuzoviredDealsClient;

// What the classification of an ad-hoc recording needs from the central model: the card it
// publishes and the error it shows, the clients and stores of the current build (each nothing while
// signed out), its task table and owed requests, and when the recording began as the model saw it.
// Called on the main thread only; nothing throws.
class ClassificationServices {
  public:
    using Instant = std::chrono::system_clock::time_point;
    using OnAttempts = std::function<void(const std::vector<AdhocOwedDrain::Attempt>&)>;

    virtual ~ClassificationServices() = default;

    virtual std::shared_ptr<ClassifyCard> pendingCard() const = 0;
    // Publishes the card, or none, and lets the Halo follow it.
    virtual void publishCard(std::shared_ptr<ClassifyCard> card) = 0;
    virtual void showError(const std::string& sentence) = 0;

    virtual std::shared_ptr<RuzoviredDealsClient> dealsClient() const = 0;
    virtual std::shared_ptr<AdhocMeetingClient> adhocClient() const = 0;
    virtual std::shared_ptr<AdhocOwedDrain> owedDrain() const = 0;
    virtual std::shared_ptr<AuthorizationClient> authorizationClient() const = 0;
    virtual PairingIdentity identity() const = 0;
    virtual std::shared_ptr<RecordingStore> recordingStore() const = 0;
    virtual std::shared_ptr<ElectionLoop> electionLoop() const = 0;

    // Runs `work` on a worker as tracked follow-up work of the build, then `then` on the main
    // thread while the model is there.
    virtual Uuid track(std::function<void(std::stop_token)> work, std::function<void()> then) = 0;
    virtual void oweAdhoc(const std::string& externalId, AdhocOwedAction action) = 0;
    // Owes the retirement and sends it, or sends it once without an owed drain; the task sending
    // it, nothing when nothing is sent.
    virtual std::optional<Uuid> retireAdhocMeeting(const std::string& externalId, AdhocOwedAction action,
                                                   OnAttempts onAttempts) = 0;

    // When the user agreed to record the meeting; nothing when unknown.
    virtual std::optional<Instant> acknowledgedAt(const std::string& meetingExternalId) const = 0;
    virtual PanelState panel() const = 0;
};

}  // namespace ruzovired
