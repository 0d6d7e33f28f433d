/*
 * Asks the user what an ad hoc recording was, then sends the answer or discards the recording.
 * offerClassification stores the card as pendingClassification_ and loads the deals for it; that
 * pointer also tells late answers whether their card is still current. Saving clears the card,
 * records the answer in the owed store when there is a drain, and sends it from there, else it is
 * sent once directly. Discarding goes in a fixed order: mark the item, owe the cancellation,
 * withdraw it from the election, delete the audio, then cancel the meeting on the server.
 */
#include "auth/CredentialStore.h"
#include "consent/AdhocMeetingClient.h"
#include "consent/AdhocMeetingError.h"
#include "consent/AdhocOwedStore.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "meetings/clients/RuzoviredDealsClient.h"
#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"
#include "recordings/ElectionLoop.h"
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

// The error must not be null, since rethrowing an empty exception pointer is undefined; the caller
// checks that first. All three conditions are needed: a 409 with another code is not taken as this
// refusal.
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

}  // namespace

// The card's start: when the user agreed to record, else the stop less the time the panel counted.
std::optional<MenuBarModel::Instant> MenuBarModel::classifyRecordedAt(
    const std::optional<std::string>& meetingId, Instant now) const {
    std::optional<Instant> recordedAt;
    if (meetingId)
        recordedAt = haloAcknowledgedAt(*meetingId);
    // The elapsed time is trusted only while the panel shows a recording or a pause.
    const bool counting = std::holds_alternative<PanelState::Recording>(panel_.kind) ||
                          std::holds_alternative<PanelState::Paused>(panel_.kind);
    // The agreement time wins when there is one. Otherwise, 90 counted seconds and a stop at
    // 10:05:00 give a start of 10:03:30; a count of zero or none gives no start at all.
    if (!recordedAt && counting && panel_.elapsedSeconds().value_or(0) > 0)
        recordedAt = now - std::chrono::seconds(*panel_.elapsedSeconds());
    return recordedAt;
}

void MenuBarModel::offerClassification(const std::string& externalId, const std::optional<Uuid>& itemId,
                                       std::optional<Instant> recordedAt, Instant stoppedAt) {
    ClassifyCard::Fields fields;
    fields.externalId = externalId;
    fields.itemId = itemId;
    fields.recordedAt = recordedAt;
    fields.stoppedAt = stoppedAt;
    auto card = std::make_shared<ClassifyCard>(std::move(fields));
    // The card must be pending before the surface is synced and the deals are requested, because
    // the deals' answer is compared with this pointer.
    setPendingClassification(card);
    deps_.flows->syncHaloClassify();
    loadClassificationDeals(card);
}

// A late answer for a card that was saved, dropped or replaced meanwhile changes nothing.
void MenuBarModel::loadClassificationDeals(const std::shared_ptr<ClassifyCard>& card) {
    // Without a client the card is marked at once, with no task started; no list and an empty list
    // are kept apart by the unavailable flag.
    if (!dealsClient_) {
        card->setDeals({});
        card->setSelectedDeal(std::nullopt);
        card->setDealsUnavailable(true);
        return;
    }
    struct Loaded {
        std::vector<RuzoviredDeal> deals;
        std::optional<std::string> error;
    };
    // The worker fills this shared result and the completion step reads it, so the card itself is
    // changed only in the step that has the model.
    auto loaded = std::make_shared<Loaded>();
    // A weak pointer keeps the request from holding a dropped card alive.
    std::weak_ptr<ClassifyCard> weakCard = card;
    startTrackedTask(
        [client = dealsClient_, loaded](std::stop_token stop) {
            try {
                loaded->deals = client->list(stop);
            } catch (const std::exception& error) {
                loaded->error = error.what();
            }
        },
        [loaded, weakCard](MenuBarModel& model) {
            const auto card = weakCard.lock();
            // Compared by identity, so a newer card for the same meeting does not receive the
            // older card's answer.
            const bool current = card && model.pendingClassification_ == card;
            // The failure is logged even for a card that is gone; only the card's own fields
            // depend on it being current.
            if (loaded->error) {
                classifyLog().error("adhoc-classify: deals unavailable \u2014 " + *loaded->error);
                if (current) {
                    card->setDeals({});
                    card->setSelectedDeal(std::nullopt);
                    card->setDealsUnavailable(true);
                }
                return;
            }
            if (current) {
                card->setDeals(loaded->deals);
                card->setDealsUnavailable(false);
            }
        });
}

// The card leaves the Halo whatever happens next; the answer is owed before it is sent.
void MenuBarModel::saveClassification() {
    const auto card = pendingClassification_;
    if (!card || !card->canSave())
        return;
    const std::optional<std::string> title = classifyTitle(card->name());
    const AdhocMeetingType type = card->selectedType();
    // A deal picked before the user switched to another type is left out; the id is sent only with
    // the deal type.
    const std::optional<std::string> dealId = type == AdhocMeetingType::deal && card->selectedDeal()
                                                  ? std::optional(card->selectedDeal()->id)
                                                  : std::nullopt;
    const std::string externalId = card->externalId();
    // Clearing first means a second save finds no card and sends nothing.
    setPendingClassification(nullptr);
    deps_.flows->syncHaloClassify();
    if (!adhocClient_) {
        setLastError(classifyNotSignedInSentence);
        return;
    }
    if (!adhocOwedDrain_) {
        sendClassificationOnce(externalId, title, type, dealId);
        return;
    }
    const PairingIdentity identity = store_ ? PairingIdentity::current(*store_) : PairingIdentity::unknown();
    // The store's revision names this very answer, so the result can be matched to it after the
    // drain.
    std::int64_t revision = 0;
    try {
        revision =
            adhocOwedDrain_->store().recordClassification(externalId, title, type, dealId, deps_.now());
    } catch (const std::exception& error) {
        classifyLog().error("adhoc-owed: could not record a classification \u2014 " +
                            std::string(error.what()));
        // An answer that could not be recorded is still sent, but only this once, since nothing on
        // disk holds it for a later drain.
        sendClassificationOnce(externalId, title, type, dealId);
        return;
    }
    // Shared between the two steps of the task: the worker sets it and the completion step turns
    // it into a message.
    auto paused = std::make_shared<bool>(false);
    startTrackedTask(
        [drain = adhocOwedDrain_, client = adhocClient_, authorization = authorizationClient_, identity,
         externalId, revision, paused](std::stop_token stop) {
            // The scope limits this drain to the one meeting's classification.
            const auto report = drain->drain(*client, std::chrono::system_clock::now(),
                                             AdhocOwedDrain::Scope::onlyClassification(externalId),
                                             authorization.get(), identity, stop);
            for (const auto& attempt : report.classifications) {
                // The revision has to match too, so a paused attempt for an earlier answer does
                // not raise the message for this one.
                if (attempt.externalId == externalId && attempt.revision == revision &&
                    attempt.outcome.kind() == ClassificationOutcome::Kind::authPaused)
                    *paused = true;
            }
        },
        [paused](MenuBarModel& model) {
            if (*paused)
                model.setLastError(classifyNotSignedInSentence);
        });
}

// Returns the task's id, or nothing when there is no client. The revision is the fixed value 1,
// because without a stored answer there is no counter to take it from.
std::optional<Uuid> MenuBarModel::sendClassificationOnce(const std::string& externalId,
                                                         const std::optional<std::string>& title,
                                                         AdhocMeetingType type,
                                                         const std::optional<std::string>& dealId) {
    if (!adhocClient_)
        return std::nullopt;
    auto outcome = std::make_shared<ClassificationOutcome>(ClassificationOutcome::ok());
    return startTrackedTask(
        [client = adhocClient_, externalId, title, type, dealId, outcome](std::stop_token stop) {
            *outcome = client->classify(externalId, 1, title, type, dealId, stop);
        },
        [outcome](MenuBarModel& model) {
            // A failure of any kind is logged, but only a sign-in problem is shown to the user.
            if (outcome->kind() == ClassificationOutcome::Kind::ok)
                return;
            classifyLog().error("adhoc-classify: " + outcome->description() + " with no owed drain");
            if (outcome->kind() == ClassificationOutcome::Kind::authPaused)
                model.setLastError(classifyNotSignedInSentence);
        });
}

// A mark that fails keeps the card for another try; after it the recording leaves this computer
// and the meeting is cancelled on the server.
void MenuBarModel::confirmDiscardClassification() {
    const auto card = pendingClassification_;
    if (!card)
        return;
    const std::optional<Uuid> itemId = card->itemId();
    // A card without an item has no audio here, so the mark and the deletion are skipped and only
    // the meeting is cancelled.
    if (itemId) {
        try {
            // Thrown inside the try so that a missing store ends like a failed mark: the message
            // is set and the card stays.
            if (!recordingStore_)
                throw std::runtime_error("no recording store");
            recordingStore_->markDiscarded(*itemId, deps_.now());
        } catch (const std::exception&) {
            setLastError(notDiscardedSentence);
            return;
        }
    }
    const std::string externalId = card->externalId();
    setPendingClassification(nullptr);
    deps_.flows->syncHaloClassify();
    // The cancellation is owed before the withdrawal starts, so it does not depend on the later
    // steps being reached.
    oweAdhoc(externalId, AdhocOwedAction::cancel);
    // A missing store or a failed deletion sets a message but does not return early; the meeting
    // is still cancelled on the server.
    auto retire = [externalId, itemId](MenuBarModel& model) {
        if (itemId) {
            if (!model.recordingStore_) {
                model.setLastError(std::string(discardNotDeletedPrefix) + "no recording store");
            } else {
                try {
                    model.recordingStore_->deleteItem(*itemId);
                } catch (const std::exception& error) {
                    model.setLastError(std::string(discardNotDeletedPrefix) + error.what());
                }
            }
        }
        // The attempts may arrive after this step has returned, so the callback holds a weak
        // pointer and tests it.
        QPointer<MenuBarModel> self(&model);
        model.retireAdhocMeeting(externalId, AdhocOwedAction::cancel,
                                 [self, externalId](const std::vector<AdhocOwedDrain::Attempt>& attempts) {
                                     for (const auto& attempt : attempts) {
                                         // Only a refusal for this meeting counts, because the
                                         // list may hold attempts for others; other errors show
                                         // nothing here.
                                         if (self && attempt.externalId == externalId && attempt.error &&
                                             refusedAsNotCancellable(attempt.error))
                                             self->setLastError(alreadyTranscribedSentence);
                                     }
                                 });
    };
    // The withdrawal waits for the election's flight and its transfers to end, so it runs on a worker;
    // the folder goes only once it has returned.
    if (itemId && electionLoop_) {
        startTrackedTask(
            [election = electionLoop_, id = *itemId](std::stop_token) { election->withdraw(id); }, retire);
    } else {
        postToMain(retire);
    }
}

void MenuBarModel::retireMeetingOfDeletedRecording(const std::string& externalId, MenuBarModel* model,
                                                   Done done) {
    // Only ids with the ad hoc prefix are cancelled: "adhoc-42" goes on, "cal-42" just calls done.
    // An empty done is allowed on each path.
    if (!model || !externalId.starts_with("adhoc-")) {
        if (done)
            done();
        return;
    }
    const auto sent = model->retireAdhocMeeting(externalId, AdhocOwedAction::cancel,
                                                [done](const std::vector<AdhocOwedDrain::Attempt>&) {
                                                    if (done)
                                                        done();
                                                });
    // When nothing was sent, the callback above is not relied on and done is called here, so the
    // caller is not left waiting.
    if (!sent && done)
        done();
}

}  // namespace ruzovired
