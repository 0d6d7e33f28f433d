/*
 * Drives a finished recording from its stored record to a Resolution. resolve() registers the
 * flight and runs resolveCore(), which acts on a role already stored or else enters
 * reportUntilDecided(), where reports and waits alternate until settle() gives an end. The store
 * carries progress from one flight to the next: a stored role spares a new report, and a parking
 * time keeps the recording out of replays. withdraw() reaches a running flight through the map of
 * flights. replayUnreported() rebinds, clears repair blocks and then resolves what isOwed()
 * accepts, one recording after another.
 */
#include "recordings/ElectionLoop.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "storage/RecordingItem.h"
#include "storage/RecordingStore.h"
#include "support/Sleeper.h"
#include "support/SystemLog.h"
#include "support/SystemSleeper.h"

namespace ruzovired {
namespace {

using ReportKind = AvailabilityReporter::Outcome::Kind;

// A function-local static is built at the first call, and C++ makes that safe when several threads
// arrive together.
const SystemLog& electionLog() {
    static const SystemLog log("election");
    return log;
}

// A write of the election's bookkeeping; a recording deleted meanwhile must not stop the flight.
template <class Write>
void electionWriteIgnoringFailure(Write&& write) {
    try {
        write();
    } catch (const std::exception&) {
        // Nothing to do: the next flight or replay reads the record afresh.
    }
}

// The server's wait when it named one above 0, else the fallback; always within the bounds, so a
// wait no clock can express never reaches the sleeper.
double electionWait(std::optional<double> asked) {
    // An asked wait of 0, a negative one or NaN fails the comparison and gives 60 s. After
    // clamping, 0.2 becomes 1 and 200000 becomes 86400.
    const double wait = asked && *asked > 0 ? *asked : ElectionLoop::fallbackRetrySeconds;
    return std::clamp(wait, ElectionLoop::shortestWaitSeconds, ElectionLoop::longestWaitSeconds);
}

// No upload record means that the upload has not begun, so it is still to come. Phases other than
// the three below count as over.
bool uploadMayStillRun(const std::optional<UploadState>& upload) {
    if (!upload) {
        return true;
    }
    return upload->phase == UploadPhase::pending || upload->phase == UploadPhase::uploading ||
           upload->phase == UploadPhase::awaitingReupload;
}

}  // namespace

// An empty clock or sleeper is replaced here. upload and cancelUpload have no substitute and must
// be callable, since calling an empty std::function throws.
ElectionLoop::ElectionLoop(std::shared_ptr<RecordingStore> store, AvailabilityReporter reporter,
                           Upload upload, CancelUpload cancelUpload, Clock wallNow,
                           std::shared_ptr<Sleeper> sleeper, std::optional<AuthorizationStore> ledger)
    : store_(std::move(store)),
      reporter_(std::move(reporter)),
      upload_(std::move(upload)),
      cancelUpload_(std::move(cancelUpload)),
      wallNow_(wallNow ? std::move(wallNow) : Clock([] { return std::chrono::system_clock::now(); })),
      sleeper_(sleeper ? std::move(sleeper) : std::make_shared<SystemSleeper>()),
      ledger_(std::move(ledger)) {}

ElectionLoop::Resolution ElectionLoop::resolve(const Uuid& itemId, std::stop_token stop) {
    std::promise<Resolution> ended;
    // Copies of a stop_source and of a shared_future share their state, so the copy in the map and
    // the one withdraw() takes act on this very flight.
    Flight flight{std::stop_source(), ended.get_future().share()};
    {
        std::lock_guard lock(mutex_);
        // emplace leaves an existing entry alone and reports false, so the lookup and the
        // registration are one step under the lock.
        if (!resolving_.emplace(itemId, flight).second) {
            return Resolution::alreadyResolving;
        }
    }
    const auto leave = [&] {
        std::lock_guard lock(mutex_);
        resolving_.erase(itemId);
    };
    Resolution result = Resolution::cancelled;
    try {
        // Passes the caller's stop on to the flight's own source, which withdraw() can stop as
        // well. If the caller's token is already stopped, the callback runs during this
        // construction and the flight begins stopped.
        const std::stop_callback follow(std::move(stop),
                                        [source = flight.stop]() mutable { source.request_stop(); });
        result = resolveCore(itemId, flight.stop.get_token());
    } catch (...) {
        // The promise dies unset, which still wakes every waiter.
        leave();
        throw;
    }
    // The entry goes before the promise is fulfilled. A thread woken in withdraw() can thus call
    // resolve() for the recording at once without meeting the old flight.
    leave();
    ended.set_value(result);
    return result;
}

// Must not be called from the flight's own thread, for instance inside the upload callback: it
// would wait for a flight that cannot end until it returns.
bool ElectionLoop::withdraw(const Uuid& itemId) {
    std::optional<Flight> flight;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = resolving_.find(itemId); found != resolving_.end()) {
            // Copied out so that the lock is released before the wait. The flight needs the same
            // mutex to leave the map, so waiting under it would deadlock.
            flight = found->second;
        }
    }
    if (!flight) {
        return false;
    }
    // The stop comes before the transfers are cancelled, so the flight already sees it when its
    // upload returns and ends as cancelled.
    flight->stop.request_stop();
    cancelUpload_(itemId);
    // wait() returns for a broken promise too and does not throw, so a flight that ended by an
    // exception also lets the caller go on.
    flight->ended.wait();
    return true;
}

// Reads the record afresh and does not ask isOwed(), so a direct resolve() also takes up a parked
// recording.
ElectionLoop::Resolution ElectionLoop::resolveCore(const Uuid& itemId, const std::stop_token& stop) {
    std::optional<RecordingItem> item;
    try {
        item = store_->item(itemId);
    } catch (const std::exception&) {
        return Resolution::notReportable;
    }
    if (!item->isFinalized || item->discardedAt) {
        return Resolution::notReportable;
    }
    // The role was decided in an earlier flight. An elected recording goes straight to the upload,
    // and the other two roles end here without asking the server.
    if (item->role) {
        switch (*item->role) {
            case RecordingRole::elected:
                return uploadElected(itemId, stop);
            case RecordingRole::observer:
                return Resolution::observer;
            case RecordingRole::standDown:
                return Resolution::standDown;
        }
    }
    const auto body = reporter_.body(*item);
    if (!body) {
        // Zero attempts leaves the stored count as it was, because park() takes the larger number.
        park(itemId, 0);
        return Resolution::notReportable;
    }
    return reportUntilDecided(itemId, *body, stop);
}

ElectionLoop::Resolution ElectionLoop::reportUntilDecided(const Uuid& itemId,
                                                          const nlohmann::ordered_json& body,
                                                          const std::stop_token& stop) {
    // The body is built once per flight and sent unchanged. The counter starts at 0, so attempt 7
    // is the eighth and last report.
    for (int attempt = 0;; ++attempt) {
        const auto outcome = reporter_.report(body, stop);
        if (auto settled = settle(itemId, outcome, attempt, stop)) {
            return *settled;
        }
        // Stays empty for a transient failure and for an answer without a wait; electionWait()
        // then uses the fallback.
        std::optional<double> asked;
        if (outcome.kind() == ReportKind::pending && outcome.pendingRetryAfterSeconds()) {
            asked = static_cast<double>(*outcome.pendingRetryAfterSeconds());
        } else if (outcome.kind() == ReportKind::rateLimited) {
            asked = outcome.rateLimitedRetryAfterSeconds();
        }
        // False means the wait was stopped. This also ends a flight whose report was cancelled, as
        // that comes back as a transient outcome and settle() lets it pass to here.
        if (!sleeper_->sleep(electionWait(asked), stop)) {
            return Resolution::cancelled;
        }
        if (attempt == maxAttempts - 1) {
            park(itemId, maxAttempts);
            return Resolution::parkedQuiet;
        }
    }
}

std::optional<ElectionLoop::Resolution> ElectionLoop::settle(const Uuid& itemId,
                                                             const AvailabilityReporter::Outcome& outcome,
                                                             int attempt, const std::stop_token& stop) {
    // The stored count is the number of reports in this flight, so attempt 2 is written as 3.
    const int reports = attempt + 1;
    switch (outcome.kind()) {
        // The server has answered, so the report time is stored, an earlier parking is lifted and
        // a send block is removed. The flight goes on all the same.
        case ReportKind::pending:
            electionWriteIgnoringFailure([&] {
                store_->setReportState(AvailabilityReportState{wallNow_(), reports, std::nullopt}, itemId);
            });
            electionWriteIgnoringFailure([&] { store_->setSendBlocked(std::nullopt, itemId); });
            return std::nullopt;
        // Nothing is stored for this kind or for transient, but the report still uses up one of
        // the flight's attempts.
        case ReportKind::rateLimited:
            return std::nullopt;
        case ReportKind::transient:
            electionLog().notice("election: transient (" + outcome.text() + ") \u2014 will retry");
            return std::nullopt;
        // The role is stored before the upload starts. If the flight is cut short during the
        // upload, the next one finds the role and uploads without a new report.
        case ReportKind::recorder:
            electionWriteIgnoringFailure([&] { store_->setRole(RecordingRole::elected, itemId); });
            recordReported(itemId, reports);
            return uploadElected(itemId, stop);
        case ReportKind::observer:
            electionWriteIgnoringFailure([&] { store_->setRole(RecordingRole::observer, itemId); });
            recordReported(itemId, reports);
            return Resolution::observer;
        case ReportKind::standDown:
            electionWriteIgnoringFailure([&] { store_->setRole(RecordingRole::standDown, itemId); });
            // Parking makes isOwed() false on its own, so replays leave the recording alone even
            // if the role write above failed.
            park(itemId, reports);
            return Resolution::standDown;
        case ReportKind::unknownRole:
            electionLog().notice("election: unknown role '" + outcome.text() + "' \u2014 parking quiet");
            park(itemId, reports);
            return Resolution::parkedQuiet;
        case ReportKind::refused:
            electionLog().notice("election: refused (" + outcome.text() + ") \u2014 parking quiet");
            park(itemId, reports);
            return Resolution::parkedQuiet;
        case ReportKind::suppressed:
            break;
    }
    // Records the block without parking. isOwed() does not look at the block, so a later replay
    // can take the recording up again.
    electionWriteIgnoringFailure([&] {
        store_->setSendBlocked(SendBlock{wallNow_(), *outcome.suppressedReason()}, itemId);
    });
    return Resolution::suppressed;
}

ElectionLoop::Resolution ElectionLoop::uploadElected(const Uuid& itemId, const std::stop_token& stop) {
    const auto outcome = upload_(itemId, stop);
    // A stop requested during the upload counts as cancelled whatever the upload returned. Its
    // other outcomes, failures included, resolve to elected, because this value tells who sends
    // and not how the transfer went.
    if (outcome == AudioUploader::Outcome::cancelled() || stop.stop_requested()) {
        return Resolution::cancelled;
    }
    return Resolution::elected;
}

void ElectionLoop::recordReported(const Uuid& itemId, int attempts) {
    electionWriteIgnoringFailure([&] {
        store_->setReportState(AvailabilityReportState{wallNow_(), attempts, std::nullopt}, itemId);
    });
    electionWriteIgnoringFailure([&] { store_->setSendBlocked(std::nullopt, itemId); });
}

// Keeps the last report time and never lowers the stored count: with 5 stored, park(0) keeps 5 and
// park(8) writes 8. The parking time is what isOwed() checks.
void ElectionLoop::park(const Uuid& itemId, int attempts) {
    std::optional<AvailabilityReportState> stored;
    try {
        stored = store_->item(itemId).report;
    } catch (const std::exception&) {
        // An unreadable record parks as if it had never been reported.
    }
    const AvailabilityReportState parked{stored ? stored->lastReportedAt : std::nullopt,
                                         std::max<std::int64_t>(attempts, stored ? stored->attempts : 0),
                                         wallNow_()};
    electionWriteIgnoringFailure([&] { store_->setReportState(parked, itemId); });
    electionWriteIgnoringFailure([&] { store_->setSendBlocked(std::nullopt, itemId); });
}

// Parking is checked before the role, so an elected recording that is parked is not owed either.
bool ElectionLoop::isOwed(const RecordingItem& item) {
    if (!item.isFinalized || !item.meetingId || item.discardedAt) {
        return false;
    }
    if (item.report && item.report->parkedQuietAt) {
        return false;
    }
    if (!item.role) {
        return true;
    }
    return *item.role == RecordingRole::elected && uploadMayStillRun(item.upload);
}

bool ElectionLoop::hasDueRedrive(Instant now) const {
    std::vector<RecordingItem> items;
    try {
        items = store_->list().items;
    } catch (const std::exception&) {
        return false;
    }
    return std::any_of(items.begin(), items.end(), [&](const RecordingItem& item) {
        if (!isOwed(item)) {
            return false;
        }
        // An owed recording without an upload record has no time to wait for and is due at once.
        if (!item.upload) {
            return true;
        }
        // An upload in the uploading phase is owed but not due, as it is taken to be under way.
        // The moment notBefore itself counts as due.
        const bool waiting =
            item.upload->phase == UploadPhase::pending || item.upload->phase == UploadPhase::awaitingReupload;
        return waiting && (!item.upload->notBefore || now >= *item.upload->notBefore);
    });
}

int ElectionLoop::replayUnreported(std::stop_token stop) {
    {
        std::lock_guard lock(mutex_);
        // Only the call that set the flag goes on to finishReplay(), so a turned-away call cannot
        // clear the flag of the running replay.
        if (replaying_) {
            return 0;
        }
        replaying_ = true;
    }
    int resolved = 0;
    try {
        std::vector<RecordingItem> items = store_->list().items;
        // The listing is a snapshot. Without a second one, recordings just bound would still
        // appear without a meeting id and isOwed() would pass them over.
        if (rebindStranded(items) > 0) {
            try {
                items = store_->list().items;
            } catch (const std::exception&) {
                // The first listing still names every recording.
            }
        }
        // Comes before the flights, so a block that a flight sets in this replay is not wiped by
        // it.
        clearRepairBlocks(items);
        for (const auto& item : items) {
            // After a stop the remaining recordings are passed over and not counted.
            if (!isOwed(item) || stop.stop_requested()) {
                continue;
            }
            resolve(item.id, stop);
            // Counts whatever resolve() returned, alreadyResolving and cancelled included.
            ++resolved;
        }
    } catch (const std::exception&) {
        // An unlistable store leaves nothing to replay.
    }
    finishReplay();
    return resolved;
}

void ElectionLoop::finishReplay() {
    std::lock_guard lock(mutex_);
    replaying_ = false;
}

void ElectionLoop::clearRepairBlocks(const std::vector<RecordingItem>& items) {
    for (const auto& item : items) {
        // Blocks for recordingDisabled stay. If the repair is still needed, the next report sets
        // the block again.
        if (item.sendBlocked && item.sendBlocked->reason == SendBlock::Reason::repairRequired) {
            electionWriteIgnoringFailure([&] { store_->setSendBlocked(std::nullopt, item.id); });
        }
    }
}

int ElectionLoop::rebindStranded(const std::vector<RecordingItem>& items) {
    if (!ledger_) {
        return 0;
    }
    long bound = 0;
    long revoked = 0;
    long unbound = 0;
    for (const auto& item : items) {
        // Stranded means finished and not discarded, with an external meeting id to look up but no
        // server meeting id yet.
        if (!item.isFinalized || item.meetingId || item.discardedAt || item.meetingExternalId.empty()) {
            continue;
        }
        // The usable authorization is tried first; a superseded record matters only when there is
        // none. A failed binding counts as unbound and does not keep the other recordings from
        // their turn.
        if (const auto authorization = ledger_->usableAuthorization(item.meetingExternalId)) {
            try {
                store_->bindAuthorization(item.id, authorization->authorizationId, authorization->meetingId,
                                          authorization->attendeeSetHash);
                ++bound;
            } catch (const std::exception&) {
                ++unbound;
            }
        } else if (ledger_->supersededRecord(item.meetingExternalId)) {
            ++revoked;
        } else {
            ++unbound;
        }
    }
    // Silent when no recording was stranded. Three stranded ones, of which one was bound and one
    // superseded, log "rebind: bound=1 revoked=1 unbound=1".
    if (bound + revoked + unbound > 0) {
        electionLog().info("rebind: bound=" + std::to_string(bound) + " revoked=" + std::to_string(revoked) +
                           " unbound=" + std::to_string(unbound));
    }
    return static_cast<int>(bound);
}

}  // namespace ruzovired
