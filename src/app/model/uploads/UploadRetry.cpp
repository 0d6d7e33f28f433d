/*
 * Retries a failed upload by asking the gate for a verdict, obtaining a new authorization on the
 * background executor if the verdict calls for one, then re-arming the item in the store and
 * starting its election. Each outcome reaches the caller through done: nothing for success, a
 * sentence for a refusal. Store and ledger are used on the main thread, and only the re-mint
 * leaves it. Retrying every failed upload chains single retries, each one started from the
 * previous one's done.
 */
#include "model/uploads/UploadRetry.h"

#include <stdexcept>

#include "consent/AuthorizationStore.h"
#include "consent/RecordingAuthorization.h"
#include "model/RequiredCollaborator.h"
#include "model/uploads/UploadRetryServices.h"
#include "storage/RecordingStore.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "upload/PendingUploadSummary.h"
#include "upload/UploadRetryGate.h"

namespace ruzovired {
namespace {

const SystemLog& retryLog() {
    static const SystemLog log("pairing");
    return log;
}

constexpr std::string_view couldNotRetryPrefix = "Could not retry that upload: ";

std::string signedOutSentence() {
    return std::string(UploadRetryGate::signedOutRefusal);
}

// Nothing without a store or when it cannot be listed.
std::optional<std::vector<Uuid>> retryableFailedUploads(const std::shared_ptr<RecordingStore>& store) {
    // Nothing is different from an empty list: nothing makes retryEveryFailed report an unreadable
    // library, whereas an empty list starts a run that ends at once without refusals.
    if (!store)
        return std::nullopt;
    try {
        return PendingUploadSummary::retryableFailedIds(store->list().items);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

UploadRetry::UploadRetry(std::shared_ptr<Executor> mainExecutor, std::shared_ptr<Executor> background,
                         std::function<Instant()> now, UploadRetryServices& services)
    : main_(std::move(mainExecutor)),
      background_(std::move(background)),
      now_(std::move(now)),
      services_(services) {
    requireCollaborator("UploadRetry", main_, "a main executor");
    requireCollaborator("UploadRetry", background_, "a background executor");
    requireCollaborator("UploadRetry", now_, "a clock");
}

void UploadRetry::retry(const Uuid& itemId, Done done) {
    const auto store = services_.recordingStore();
    // One sentence answers for three conditions, store, election loop and ledger, as the retry
    // needs them all. The ledger tested here is the one afterVerdict dereferences later in the
    // same call.
    if (!store || !services_.electionRuns() || !services_.authorizations()) {
        done(signedOutSentence());
        return;
    }
    std::optional<RecordingItem> item;
    try {
        // A failed read ends the retry before the gate is asked, with the store's own message
        // behind the prefix.
        item = store->item(itemId);
    } catch (const std::exception& error) {
        done(std::string(couldNotRetryPrefix) + error.what());
        return;
    }
    afterVerdict(itemId, *item, std::move(done));
}

void UploadRetry::afterVerdict(const Uuid& itemId, const RecordingItem& item, Done done) {
    const auto ledger = services_.authorizations();
    const auto verdict = UploadRetryGate::verdict(item, ledger->usableAuthorization(item.meetingExternalId),
                                                  ledger->supersededRecord(item.meetingExternalId));
    // The verdict's text depends on its kind: for a refusal it is the sentence to show, for a
    // re-mint it is the original that the new authorization is requested from.
    switch (verdict.kind()) {
        case UploadRetryGate::Verdict::Kind::proceed:
            rearmAndElect(itemId, item, done);
            return;
        case UploadRetryGate::Verdict::Kind::refuse:
            done(verdict.text());
            return;
        case UploadRetryGate::Verdict::Kind::refuseRevoked:
            // The refusal is persisted without asking the server, and the user reads the same
            // sentence as after a refused re-mint.
            markRemintRefused(itemId, "revoked refusal");
            done(std::string(UploadRetryGate::remintRefusedSentence));
            return;
        case UploadRetryGate::Verdict::Kind::remint:
            remintThenRearm(itemId, item, verdict.text(), std::move(done));
            return;
    }
}

// The re-mint waits on the server; the re-arm afterwards uses the metadata read before it.
void UploadRetry::remintThenRearm(const Uuid& itemId, const RecordingItem& item, const std::string& original,
                                  Done done) {
    // Taken on the main thread, because the services may not be called from the worker. An empty
    // function means no re-mint is possible and is answered as lacking consent.
    auto remint = services_.remintAuthorization();
    if (!remint) {
        done(std::string(UploadRetryGate::noConsentRefusal));
        return;
    }
    background_->post([flow = weak_from_this(), main = main_, remint = std::move(remint), itemId, item,
                       original, done = std::move(done)] {
        // The exception itself is carried to the main thread beside its text, since the gate needs
        // its type to tell a final refusal from a passing failure.
        std::exception_ptr failure;
        std::string error;
        try {
            remint(item.meetingExternalId, original);
        } catch (const std::exception& thrown) {
            failure = std::current_exception();
            error = thrown.what();
        }
        main->post([flow, itemId, item, failure, error, done] {
            const auto self = flow.lock();
            // With the flow gone, done is not called and the item is not re-armed, even if the
            // re-mint succeeded.
            if (!self)
                return;
            if (failure) {
                self->remintFailed(itemId, failure, error, done);
            } else {
                self->rearmAndElect(itemId, item, done);
            }
        });
    });
}

void UploadRetry::remintFailed(const Uuid& itemId, const std::exception_ptr& failure,
                               const std::string& error, const Done& done) {
    // Without a definitive answer nothing is written, so the item stays open to another retry. A
    // definitive refusal is persisted before the sentence is given.
    if (!UploadRetryGate::isDefinitiveRemintRefusal(failure)) {
        retryLog().notice("retry: re-mint did not reach a verdict for " + itemId.string() + " \u2014 " +
                          error);
        done(std::string(UploadRetryGate::remintUnavailableSentence));
        return;
    }
    retryLog().notice("retry: re-mint refused for " + itemId.string() + " \u2014 " + error);
    markRemintRefused(itemId, "refusal");
    done(std::string(UploadRetryGate::remintRefusedSentence));
}

// A failed write is only logged; the caller still gives its refusal sentence.
void UploadRetry::markRemintRefused(const Uuid& itemId, const std::string& what) {
    const auto store = services_.recordingStore();
    if (!store)
        return;
    try {
        store->markRemintRefused(itemId, now_());
    } catch (const std::exception& error) {
        retryLog().error("retry: could not persist the " + what + " for " + itemId.string() + " \u2014 " +
                         error.what());
    }
}

// A terminal upload is re-armed as such; anything else as a parked recording. Nothing changed:
// nothing to elect.
void UploadRetry::rearmAndElect(const Uuid& itemId, const RecordingItem& item, const Done& done) {
    // Asked again although retry has tested both: after a re-mint, time has passed and the build
    // may have lost its store or its election loop.
    const auto store = services_.recordingStore();
    if (!store || !services_.electionRuns()) {
        done(signedOutSentence());
        return;
    }
    bool changed = false;
    try {
        // The phase from the item read earlier picks the call: a terminal upload goes to
        // rearmUploadForRetry, while an item with no upload or with another phase goes to
        // rearmParkedForRetry.
        changed = item.upload && item.upload->phase == UploadPhase::terminal
                      ? store->rearmUploadForRetry(itemId)
                      : store->rearmParkedForRetry(itemId);
    } catch (const std::exception& error) {
        done(std::string(couldNotRetryPrefix) + error.what());
        return;
    }
    if (changed)
        services_.startElection(itemId);
    // Also reached when the store changed nothing, so an item that needed no re-arming counts as
    // no refusal.
    done(std::nullopt);
}

// The callback runs only for a run that started; for the other two results the return value is the
// whole answer.
UploadRetry::EveryRun UploadRetry::retryEveryFailed(EveryDone done) {
    if (everyRunning_)
        return EveryRun::alreadyRunning;
    auto ids = retryableFailedUploads(services_.recordingStore());
    if (!ids)
        return EveryRun::libraryUnreadable;
    // Must be raised before retryNext, which lowers it within the same call when the list is
    // empty; raised afterwards it would stay set and block later runs.
    everyRunning_ = true;
    retryNext(std::move(*ids), 0, {}, std::move(done));
    return EveryRun::started;
}

// One retry after the other, each on the ids listed at the start.
void UploadRetry::retryNext(std::vector<Uuid> ids, std::size_t next, std::vector<std::string> refusals,
                            EveryDone done) {
    if (next >= ids.size()) {
        // Lowered before the callback, so that done may start a new run itself.
        everyRunning_ = false;
        done(std::move(refusals));
        return;
    }
    // Copied out first, because the list is moved into the callback that is passed along with it.
    const Uuid id = ids[next];
    // A refusal does not stop the chain. For ids a, b and c where only b is refused, c is still
    // tried and the final callback gets b's sentence alone. When a retry answers at once, the next
    // one starts inside this call.
    retry(id, [flow = weak_from_this(), ids = std::move(ids), next, refusals = std::move(refusals),
               done = std::move(done)](std::optional<std::string> refusal) mutable {
        const auto self = flow.lock();
        if (!self)
            return;
        if (refusal)
            refusals.push_back(std::move(*refusal));
        self->retryNext(std::move(ids), next + 1, std::move(refusals), std::move(done));
    });
}

}  // namespace ruzovired
