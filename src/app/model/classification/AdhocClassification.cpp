/*
 * Takes a stopped ad-hoc recording from the offered card to either a sent answer or a cancelled
 * meeting. Offering publishes the card and starts loading its deals. Saving takes the card down
 * and sends through the owed drain, or once directly when there is none. Discarding marks the
 * recording, takes the card down, owes the cancel, and only then withdraws and deletes. Client
 * calls run in the work half of a tracked task and leave their result in a shared object, which
 * the follow-up half reads on the main thread, where the card and the error sentence are touched.
 */
#include "model/classification/AdhocClassification.h"

#include <stdexcept>

#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocMeetingError.h"
#include "consent/AdhocOwedStore.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "meetings/clients/RuzoviredDealsClient.h"
#include "model/RequiredCollaborator.h"
#include "model/classification/ClassificationServices.h"
#include "recordings/ElectionLoop.h"
#include "storage/RecordingStore.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "support/Text.h"

namespace ruzovired {
namespace {

const SystemLog& classifyLog() {
    static const SystemLog log("pairing");
    return log;
}

constexpr const char* classifyNotSignedInSentence = "Couldn't classify the recording: not signed in.";
constexpr const char* notDiscardedSentence = "The recording could not be discarded. Try again.";
constexpr const char* discardNotDeletedPrefix = "Recording stopped, but the audio could not be deleted: ";
constexpr const char* alreadyTranscribedSentence =
    "Orvik already transcribed this recording, so it stays in Orvik. Delete it there if you don't want it.";

// An exception pointer can only be inspected by rethrowing it, and rethrowing a null one is
// undefined, so callers check that it is set first. A rejected request with status 409 and code
// "not_cancellable" gives true; a 409 with another code, or another exception type, gives false.
bool refusedAsNotCancellable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AdhocMeetingError& refusal) {
        return refusal.kind() == AdhocMeetingError::Kind::rejected && refusal.status() == 409 &&
               refusal.code() == "not_cancellable";
    } catch (...) {
        return false;
    }
}

// Leading and trailing whitespace and newlines go; nothing left is no title.
std::optional<std::string> classifyTitle(const std::string& name) {
    const std::string trimmed = trimWhitespace(name);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

// The selection goes together with the list, because save reads the selected deal from the card
// and would otherwise send one that is no longer listed.
void markDealsUnavailable(ClassifyCard& card) {
    card.setDeals({});
    card.setSelectedDeal(std::nullopt);
    card.setDealsUnavailable(true);
}

}  // namespace

AdhocClassification::AdhocClassification(std::shared_ptr<Executor> mainExecutor, std::function<Instant()> now,
                                         ClassificationServices& services)
    : main_(std::move(mainExecutor)), now_(std::move(now)), services_(services) {
    requireCollaborator("AdhocClassification", main_, "a main executor");
    requireCollaborator("AdhocClassification", now_, "a clock");
}

// The follow-up holds the flow weakly, so a long task does not keep it alive. `work` runs whether
// or not the flow still exists and must therefore capture what it needs by value, never the flow
// itself.
Uuid AdhocClassification::track(std::function<void(std::stop_token)> work,
                                std::function<void(AdhocClassification&)> then) {
    return services_.track(std::move(work), [flow = weak_from_this(), then = std::move(then)] {
        if (const auto self = flow.lock(); self && then)
            then(*self);
    });
}

std::optional<AdhocClassification::Instant> AdhocClassification::recordedAt(
    const std::optional<std::string>& meetingId, Instant now) const {
    std::optional<Instant> recordedAt;
    if (meetingId)
        recordedAt = services_.acknowledgedAt(*meetingId);
    // The acknowledged time wins; the panel is only a fallback while it is recording or paused.
    // With 90 seconds counted and a stop at 10:05:00 the start becomes 10:03:30.
    const PanelState panel = services_.panel();
    const bool counting = std::holds_alternative<PanelState::Recording>(panel.kind) ||
                          std::holds_alternative<PanelState::Paused>(panel.kind);
    // A missing count reads as 0 here and fails the comparison, so the dereference below is
    // reached only with a value. A count of zero gives no start time either.
    if (!recordedAt && counting && panel.elapsedSeconds().value_or(0) > 0)
        recordedAt = now - std::chrono::seconds(*panel.elapsedSeconds());
    return recordedAt;
}

void AdhocClassification::offer(const std::string& externalId, const std::optional<Uuid>& itemId,
                                std::optional<Instant> recordedAt, Instant stoppedAt) {
    ClassifyCard::Fields fields;
    fields.externalId = externalId;
    fields.itemId = itemId;
    fields.recordedAt = recordedAt;
    fields.stoppedAt = stoppedAt;
    auto card = std::make_shared<ClassifyCard>(std::move(fields));
    // The card has to be published for its deals to land, since the follow-up in loadDeals fills
    // only the card that is pending.
    services_.publishCard(card);
    loadDeals(card);
}

// A late answer for a card that was saved, dropped or replaced meanwhile changes nothing.
void AdhocClassification::loadDeals(const std::shared_ptr<ClassifyCard>& card) {
    const auto client = services_.dealsClient();
    if (!client) {
        markDealsUnavailable(*card);
        return;
    }
    struct Loaded {
        std::vector<RuzoviredDeal> deals;
        std::optional<std::string> error;
    };
    // Shared by both halves of the task without a lock: the follow-up reads it only once the work
    // has ended.
    auto loaded = std::make_shared<Loaded>();
    // Held weakly so that a slow request does not keep a dropped card alive.
    std::weak_ptr<ClassifyCard> weakCard = card;
    track(
        [client, loaded](std::stop_token stop) {
            try {
                loaded->deals = client->list(stop);
            } catch (const std::exception& error) {
                loaded->error = error.what();
            }
        },
        [loaded, weakCard](AdhocClassification& flow) {
            const auto card = weakCard.lock();
            // Compares the object, not the external id, so a second card offered for the same
            // recording does not receive the answer meant for the first.
            const bool current = card && flow.services_.pendingCard() == card;
            if (loaded->error) {
                // The failure is logged even when the card is gone; only the change to the card
                // depends on it being current.
                classifyLog().error("adhoc-classify: deals unavailable \u2014 " + *loaded->error);
                if (current)
                    markDealsUnavailable(*card);
                return;
            }
            if (current) {
                card->setDeals(loaded->deals);
                card->setDealsUnavailable(false);
            }
        });
}

// The answer is owed before it is sent.
void AdhocClassification::save() {
    const auto card = services_.pendingCard();
    if (!card || !card->canSave())
        return;
    const std::optional<std::string> title = classifyTitle(card->name());
    const AdhocMeetingType type = card->selectedType();
    // A deal still selected on the card while another type is chosen is not sent.
    const std::optional<std::string> dealId = type == AdhocMeetingType::deal && card->selectedDeal()
                                                  ? std::optional(card->selectedDeal()->id)
                                                  : std::nullopt;
    const std::string externalId = card->externalId();
    services_.publishCard(nullptr);
    if (!services_.adhocClient()) {
        services_.showError(classifyNotSignedInSentence);
        return;
    }
    if (!services_.owedDrain()) {
        sendOnce(externalId, title, type, dealId);
        return;
    }
    sendOwed(externalId, title, type, dealId);
}

void AdhocClassification::sendOwed(const std::string& externalId, const std::optional<std::string>& title,
                                   AdhocMeetingType type, const std::optional<std::string>& dealId) {
    const auto drain = services_.owedDrain();
    // Read here and captured by value, because the services may be called on the main thread only
    // and the drain runs on a worker.
    const PairingIdentity identity = services_.identity();
    std::int64_t revision = 0;
    try {
        // The revision returned identifies this very answer, so the attempts reported below can be
        // matched to it. If the write fails, nothing is on record to drain, and the answer is sent
        // once directly instead.
        revision = drain->store().recordClassification(externalId, title, type, dealId, now_());
    } catch (const std::exception& error) {
        classifyLog().error("adhoc-owed: could not record a classification \u2014 " +
                            std::string(error.what()));
        sendOnce(externalId, title, type, dealId);
        return;
    }
    auto paused = std::make_shared<bool>(false);
    track(
        [drain, client = services_.adhocClient(), authorization = services_.authorizationClient(), identity,
         externalId, revision, paused](std::stop_token stop) {
            const auto report = drain->drain(*client, std::chrono::system_clock::now(),
                                             AdhocOwedDrain::Scope::onlyClassification(externalId),
                                             authorization.get(), identity, stop);
            for (const auto& attempt : report.classifications) {
                // The report may hold attempts other than this one. If the store returned revision
                // 3, a paused attempt at revision 2 does not raise the sign-in error for this
                // answer.
                if (attempt.externalId == externalId && attempt.revision == revision &&
                    attempt.outcome.kind() == ClassificationOutcome::Kind::authPaused)
                    *paused = true;
            }
        },
        [paused](AdhocClassification& flow) {
            if (*paused)
                flow.services_.showError(classifyNotSignedInSentence);
        });
}

std::optional<Uuid> AdhocClassification::sendOnce(const std::string& externalId,
                                                  const std::optional<std::string>& title,
                                                  AdhocMeetingType type,
                                                  const std::optional<std::string>& dealId) {
    const auto client = services_.adhocClient();
    if (!client)
        return std::nullopt;
    auto outcome = std::make_shared<ClassificationOutcome>(ClassificationOutcome::ok());
    // The revision is fixed at 1 because no store has numbered the answer on this path.
    return track(
        [client, externalId, title, type, dealId, outcome](std::stop_token stop) {
            *outcome = client->classify(externalId, 1, title, type, dealId, stop);
        },
        [outcome](AdhocClassification& flow) {
            if (outcome->kind() == ClassificationOutcome::Kind::ok)
                return;
            // Each outcome other than ok is logged, but only a paused sign-in is shown to the
            // user.
            classifyLog().error("adhoc-classify: " + outcome->description() + " with no owed drain");
            if (outcome->kind() == ClassificationOutcome::Kind::authPaused)
                flow.services_.showError(classifyNotSignedInSentence);
        });
}

// After the mark the recording leaves this computer and the meeting is cancelled on the server.
void AdhocClassification::confirmDiscard() {
    const auto card = services_.pendingCard();
    if (!card)
        return;
    const std::optional<Uuid> itemId = card->itemId();
    // A card without an item id has no recording here to mark, so the discard goes straight on to
    // cancelling the meeting.
    if (itemId) {
        try {
            const auto store = services_.recordingStore();
            // Thrown so that a missing store takes the same path as a failed mark: the error is
            // shown, the card stays pending and nothing has been owed yet.
            if (!store)
                throw std::runtime_error("no recording store");
            store->markDiscarded(*itemId, now_());
        } catch (const std::exception&) {
            services_.showError(notDiscardedSentence);
            return;
        }
    }
    const std::string externalId = card->externalId();
    services_.publishCard(nullptr);
    // Owed before the withdrawal is started, because retireDiscarded does not run if the flow ends
    // first.
    services_.oweAdhoc(externalId, AdhocOwedAction::cancel);
    // The withdrawal waits for the election's flight and its transfers to end, so it runs on a
    // worker; the folder goes only once it has returned.
    const auto election = services_.electionLoop();
    if (itemId && election) {
        track([election, id = *itemId](std::stop_token) { election->withdraw(id); },
              [externalId, itemId](AdhocClassification& flow) { flow.retireDiscarded(externalId, itemId); });
        return;
    }
    // With nothing to withdraw, the last step goes through the main executor, holding the flow
    // weakly as track does.
    main_->post([flow = weak_from_this(), externalId, itemId] {
        if (const auto self = flow.lock())
            self->retireDiscarded(externalId, itemId);
    });
}

// Runs after any withdrawal has ended. A failed deletion is shown but does not return early, so
// the meeting is still cancelled on the server when the audio could not be removed.
void AdhocClassification::retireDiscarded(const std::string& externalId, const std::optional<Uuid>& itemId) {
    if (itemId) {
        const auto store = services_.recordingStore();
        if (!store) {
            services_.showError(std::string(discardNotDeletedPrefix) + "no recording store");
        } else {
            try {
                store->deleteItem(*itemId);
            } catch (const std::exception& error) {
                services_.showError(std::string(discardNotDeletedPrefix) + error.what());
            }
        }
    }
    services_.retireAdhocMeeting(
        externalId, AdhocOwedAction::cancel,
        [flow = weak_from_this(), externalId](const std::vector<AdhocOwedDrain::Attempt>& attempts) {
            // The flow may be gone by the time the attempts arrive, in which case the loop shows
            // nothing. Attempts for other meetings are passed over, and refusals other than
            // "not_cancellable" raise no sentence here.
            const auto self = flow.lock();
            for (const auto& attempt : attempts) {
                if (self && attempt.externalId == externalId && attempt.error &&
                    refusedAsNotCancellable(attempt.error))
                    self->services_.showError(alreadyTranscribedSentence);
            }
        });
}

// An id such as "adhoc-42" is retired, while "cal-42" only gets its `done` called. An empty `done`
// is allowed on every path.
void AdhocClassification::retireMeetingOfDeletedRecording(const std::string& externalId, Done done) {
    if (!externalId.starts_with("adhoc-")) {
        if (done)
            done();
        return;
    }
    const auto sent = services_.retireAdhocMeeting(externalId, AdhocOwedAction::cancel,
                                                   [done](const std::vector<AdhocOwedDrain::Attempt>&) {
                                                       if (done)
                                                           done();
                                                   });
    // Relies on the services returning no task exactly when the callback will not run; otherwise
    // `done` would run twice or not at all.
    if (!sent && done)
        done();
}

}  // namespace ruzovired
