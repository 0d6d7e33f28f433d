#include "consent/AdhocOwedDrain.h"

#include <functional>
#include <string_view>
#include <utility>

#include "consent/AdhocMeetingClient.h"
#include "consent/AuthorizationClient.h"
#include "consent/AuthorizationError.h"
#include "consent/ConsentRejection.h"
#include "consent/RevocationReason.h"
#include "meetings/MeetingTimestamp.h"
#include "support/Counter.h"

namespace ruzovired {
namespace {

using Instant = AdhocOwedDrain::Instant;
using Scope = AdhocOwedDrain::Scope;
using ScopeKind = AdhocOwedDrain::Scope::Kind;
using DispositionKind = AdhocOwedDrain::Disposition::Kind;
using FateKind = AdhocOwedDrain::ClassificationFate::Kind;

// Runs its function when the candidate is done with, however it ends.
template <class Function>
class OnExit {
  public:
    explicit OnExit(Function function) : function_(std::move(function)) {}
    ~OnExit() { function_(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

  private:
    Function function_;
};

std::string describe(Instant instant) {
    return MeetingTimestamp::wholeString(instant);
}

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

bool isExpired(Instant writtenAt, Instant now) {
    return now - writtenAt > AdhocOwedDrain::ttl;
}

// A store write whose failure leaves the record as the file has it, for a later run to meet again.
template <class Operation>
void ignoringErrors(Operation operation) {
    try {
        operation();
    } catch (const std::exception&) {
        // Nothing to undo: the file keeps its previous contents.
    }
}

// A read that fails counts as finding nothing.
template <class Read>
auto readOrEmpty(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception&) {
        return {};
    }
}

// The fresh read of a candidate's record: nothing when the read itself failed, so the candidate is
// skipped; else the stored record or its absence.
template <class Read>
auto reread(Read read) -> std::optional<decltype(read())> {
    try {
        return read();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Whether a candidate may still be sent after its re-read: the stored record must equal it, and an
// absent one lets it through only where the scope may stand in for a missing record.
template <class Record>
bool stillOwed(const std::optional<std::optional<Record>>& stored, const Record& candidate,
               bool absentAllowed) {
    if (!stored) {
        return false;
    }
    return *stored ? **stored == candidate : absentAllowed;
}

template <class Record>
std::vector<Record> whole(std::vector<Record> records, const Scope& scope, Instant now) {
    if (scope.kind() == ScopeKind::poll) {
        std::erase_if(records, [&](const Record& record) { return record.notBefore > now; });
        return records;
    }
    if (scope.kind() == ScopeKind::launch) {
        return records;
    }
    return {};
}

template <class Record>
std::vector<Record> single(std::optional<Record> record) {
    if (!record) {
        return {};
    }
    return {std::move(*record)};
}

bool isInvalidParamsRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AuthorizationError& failure) {
        return failure.kind() == AuthorizationError::Kind::rejected &&
               failure.rejection()->kind() == ConsentRejection::Kind::invalidParams;
    } catch (...) {
        return false;
    }
}

template <class Send>
std::exception_ptr errorOf(Send send) {
    try {
        send();
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// Drops every record past the age limit, whatever the scope lets through.
template <class Queue>
void sweepExpired(const Queue& queue, Instant now) {
    for (const auto& record : readOrEmpty(queue.all)) {
        if (isExpired(record.writtenAt, now)) {
            queue.expire(record);
        }
    }
}

// The records a run tries, before each is read again under its in-flight key.
template <class Queue>
auto candidatesOf(const Queue& queue, const Scope& scope, Instant now) {
    if (!queue.picksOne) {
        return whole(readOrEmpty(queue.all), scope, now);
    }
    auto picked = single(readOrEmpty([&] { return queue.find(*scope.externalId()); }));
    if (picked.empty() && queue.standIn) {
        picked.push_back(*queue.standIn);
    }
    return picked;
}

// Logs a record past the age limit under `dropping` (e.g. "discard-mark-owed: dropping a mark") and
// removes it.
template <class Remove>
auto droppingExpired(const SystemLog& log, std::string dropping, Remove remove) {
    return [log = &log, dropping = std::move(dropping), remove](const auto& record) {
        log->notice(dropping + " owed since " + describe(record.writtenAt) + " (TTL)");
        remove(record);
    };
}

// Removes a revocation or mark from its store, leaving a failed write to a later run.
template <class Store>
auto settlingIn(const Store& store) {
    return
        [store = &store](const auto& record) { ignoringErrors([&] { store->settle(record.externalId); }); };
}

// Only the pairing identity a discard was owed under may send it: one owed under another can never
// be sent and is removed as lost; one whose owner this identity cannot tell yet waits.
template <class Remove>
auto onlyOwnedBy(const PairingIdentity& identity, const SystemLog& log, std::string lostLine, Remove remove) {
    return [identity = &identity, log = &log, lostLine = std::move(lostLine), remove](const auto& record) {
        switch (identity->match(record.owner())) {
            case PairingIdentity::OwnerMatch::same:
                return true;
            case PairingIdentity::OwnerMatch::other:
                log->notice(lostLine);
                remove(record);
                return false;
            case PairingIdentity::OwnerMatch::unknown:
                return false;
        }
        return false;
    };
}

}  // namespace

AdhocOwedDrain::AdhocOwedDrain(AdhocOwedStore store, std::optional<RevocationOwedStore> revocations,
                               std::optional<DiscardMarkOwedStore> marks)
    : store_(std::move(store)),
      revocations_(revocations
                       ? std::move(*revocations)
                       : RevocationOwedStore(RevocationOwedStore::url(store_.fileURL().parent_path()))),
      marks_(marks ? std::move(*marks)
                   : DiscardMarkOwedStore(DiscardMarkOwedStore::url(store_.fileURL().parent_path()))) {}

// The functions run on the draining thread while it holds the record's in-flight key. `all` and
// `find` may throw (the loop then reads nothing); the others leave a failed store write to a later run.
template <class Record>
struct AdhocOwedDrain::OwedQueue {
    // Put before the meeting's id for the in-flight key, so that one meeting's records in different
    // queues never hold each other up.
    std::string keyPrefix{};
    std::function<std::vector<Record>()> all{};
    // The meeting's stored record, while it is still owed.
    std::function<std::optional<Record>(const std::string& externalId)> find{};
    // Logs and removes a record past the age limit.
    std::function<void(const Record&)> expire{};
    // The scope names one meeting of this queue rather than letting the whole queue through.
    bool picksOne = false;
    // Sent in place of the named meeting's record when none is stored.
    std::optional<Record> standIn{};
    // False leaves the record unsent this run (having settled it, when it can never be sent).
    std::function<bool(const Record&)> maySend = [](const Record&) { return true; };
    // Sends the record, notes the attempt and acts on the outcome. Empty: the queue is only swept.
    std::function<Next(const Record&)> send{};
};

AdhocOwedDrain::Report AdhocOwedDrain::drain(const AdhocMeetingClient& client, Instant now,
                                             const Scope& scope, const AuthorizationClient* authorization,
                                             const PairingIdentity& identity, std::stop_token stop) {
    Report report;
    if (drainRevocations(authorization, identity, now, scope, stop, report.revocations) == Next::pause ||
        drainMarks(authorization, identity, now, scope, stop, report.marks) == Next::pause) {
        return report;
    }
    // Unlike a revocation or mark, a retirement or classification that pauses stops only its own queue.
    drainRetirements(client, now, scope, stop, report.retirements);
    drainClassifications(client, now, scope, stop, report.classifications);
    return report;
}

bool AdhocOwedDrain::claim(const std::string& key) {
    std::lock_guard lock(mutex_);
    return inFlight_.insert(key).second;
}

void AdhocOwedDrain::release(const std::string& key) {
    std::lock_guard lock(mutex_);
    inFlight_.erase(key);
}

template <class Record>
AdhocOwedDrain::Next AdhocOwedDrain::drainQueue(const OwedQueue<Record>& queue, Instant now,
                                                const Scope& scope, std::stop_token stop) {
    sweepExpired(queue, now);
    if (!queue.send) {
        return Next::carryOn;
    }
    for (const auto& candidate : candidatesOf(queue, scope, now)) {
        if (stop.stop_requested()) {
            break;
        }
        const std::string key = queue.keyPrefix + candidate.externalId;
        if (!claim(key)) {
            continue;
        }
        const OnExit releaseKey([&] { release(key); });
        const auto stored = reread([&] { return queue.find(candidate.externalId); });
        if (!stillOwed(stored, candidate, queue.standIn.has_value()) || !queue.maySend(candidate)) {
            continue;
        }
        if (queue.send(candidate) == Next::pause) {
            return Next::pause;
        }
    }
    return Next::carryOn;
}

template <class Settled, class Reschedule>
AdhocOwedDrain::Next AdhocOwedDrain::follow(const Disposition& disposition, Settled settled,
                                            Reschedule reschedule) {
    switch (disposition.kind()) {
        case DispositionKind::settled:
            settled();
            return Next::carryOn;
        case DispositionKind::retry:
            ignoringErrors([&] { reschedule(*disposition.notBefore()); });
            return Next::carryOn;
        case DispositionKind::pause:
            return Next::pause;
    }
    return Next::carryOn;
}

template <class Store, class Record, class LogSettling>
AdhocOwedDrain::Next AdhocOwedDrain::followDiscard(const Store& store, const Record& record,
                                                   const Disposition& disposition, LogSettling logSettling) {
    const auto settled = [&] {
        logSettling();
        settlingIn(store)(record);
    };
    return follow(disposition, settled, [&](Instant notBefore) {
        store.reschedule(record.externalId, incremented(record.attempts), notBefore);
    });
}

AdhocOwedDrain::Next AdhocOwedDrain::drainRevocations(const AuthorizationClient* authorization,
                                                      const PairingIdentity& identity, Instant now,
                                                      const Scope& scope, std::stop_token stop,
                                                      std::vector<RevocationAttempt>& attempts) {
    const auto send = [&](const RevocationOwedRecord& record) {
        const auto error =
            errorOf([&] { authorization->revoke(record.externalId, RevocationReason::discard, stop); });
        attempts.push_back(RevocationAttempt{record.externalId, error});
        return followDiscard(revocations_, record, revocationDisposition(error, record.attempts, now), [&] {
            if (error) {
                log_.notice("revocation-owed: settling a discard revoke on " + describe(error));
            }
        });
    };
    const bool standsIn = scope.kind() == ScopeKind::onlyDiscard;
    const OwedQueue<RevocationOwedRecord> queue{
        .keyPrefix = "revoke:",
        .all = [&] { return revocations_.all(); },
        .find = [&](const std::string& externalId) { return revocations_.record(externalId); },
        .expire =
            droppingExpired(log_, "revocation-owed: dropping a discard revoke", settlingIn(revocations_)),
        .picksOne = scope.kind() == ScopeKind::only || standsIn,
        .standIn = standsIn ? std::optional(RevocationOwedRecord(*scope.externalId(), 0, now, now, identity))
                            : std::nullopt,
        .maySend = onlyOwnedBy(
            identity, log_, "revocation-owed: discard owed by another pairing identity \u2014 LOST, not sent",
            settlingIn(revocations_)),
        .send = authorization != nullptr ? std::function(send) : nullptr,
    };
    return drainQueue(queue, now, scope, stop);
}

AdhocOwedDrain::Next AdhocOwedDrain::drainMarks(const AuthorizationClient* authorization,
                                                const PairingIdentity& identity, Instant now,
                                                const Scope& scope, std::stop_token stop,
                                                std::vector<MarkAttempt>& attempts) {
    const auto logSettling = [&](const std::exception_ptr& error) {
        if (error && isInvalidParamsRefusal(error)) {
            log_.error("discard-mark-owed: settling a mark the route called invalid_params");
        } else if (error) {
            log_.notice("discard-mark-owed: settling a mark on " + describe(error));
        }
    };
    const auto send = [&](const DiscardMarkOwedRecord& record) {
        const auto error = errorOf([&] {
            authorization->markDiscarded(record.discardId, record.externalId, record.discardedAt, stop);
        });
        attempts.push_back(MarkAttempt{record.externalId, record.discardId, error});
        // A mark owed again under a new discard id while this one was sent is a new request of its
        // own: this result says nothing about it.
        const auto stored = reread([&] { return marks_.record(record.externalId); });
        if (!stored || !*stored || (*stored)->discardId != record.discardId) {
            return Next::carryOn;
        }
        return followDiscard(marks_, record, markDisposition(error, record.attempts, now),
                             [&] { logSettling(error); });
    };
    const OwedQueue<DiscardMarkOwedRecord> queue{
        .keyPrefix = "mark:",
        .all = [&] { return marks_.all(); },
        .find = [&](const std::string& externalId) { return marks_.record(externalId); },
        .expire = droppingExpired(log_, "discard-mark-owed: dropping a mark", settlingIn(marks_)),
        .picksOne = scope.kind() == ScopeKind::onlyMark,
        .maySend = onlyOwnedBy(
            identity, log_, "discard-mark-owed: mark owed by another pairing identity \u2014 LOST, not sent",
            settlingIn(marks_)),
        .send = authorization != nullptr ? std::function(send) : nullptr,
    };
    return drainQueue(queue, now, scope, stop);
}

AdhocOwedDrain::Next AdhocOwedDrain::drainRetirements(const AdhocMeetingClient& client, Instant now,
                                                      const Scope& scope, std::stop_token stop,
                                                      std::vector<Attempt>& attempts) {
    const auto settle = [&](const AdhocOwedRecord& record) {
        ignoringErrors([&] { store_.settle(record.externalId, record.action, now); });
    };
    // A single-meeting discard retires the meeting even when nothing was owed for it yet.
    const bool picksOne = scope.kind() == ScopeKind::only || scope.kind() == ScopeKind::onlyDiscard;
    const OwedQueue<AdhocOwedRecord> queue{
        .all = [&] { return store_.all(); },
        .find = [&](const std::string& externalId) { return store_.record(externalId); },
        .expire =
            [&](const AdhocOwedRecord& record) {
                log_.notice("adhoc-owed: dropping a " + std::string(rawValue(record.action)) +
                            " owed since " + describe(record.writtenAt) + " (TTL)");
                settle(record);
            },
        .picksOne = picksOne,
        .standIn = picksOne
                       ? std::optional(AdhocOwedRecord{*scope.externalId(), *scope.action(), 0, now, now})
                       : std::nullopt,
        .send =
            [&](const AdhocOwedRecord& record) {
                const auto error = errorOf([&] {
                    if (record.action == AdhocOwedAction::close) {
                        client.close(record.externalId, std::nullopt, true, stop);
                    } else {
                        client.cancel(record.externalId, stop);
                    }
                });
                attempts.push_back(Attempt{record.externalId, record.action, error});
                return follow(
                    disposition(error, record.attempts, now), [&] { settle(record); },
                    [&](Instant notBefore) {
                        store_.reschedule(record.externalId, record.action, incremented(record.attempts),
                                          notBefore, now);
                    });
            },
    };
    return drainQueue(queue, now, scope, stop);
}

AdhocOwedDrain::Next AdhocOwedDrain::drainClassifications(const AdhocMeetingClient& client, Instant now,
                                                          const Scope& scope, std::stop_token stop,
                                                          std::vector<ClassificationAttempt>& attempts) {
    const OwedQueue<AdhocOwedClassification> queue{
        .keyPrefix = "classify:",
        .all = [&] { return store_.pendingClassifications(); },
        // A synced classification is remembered, not owed.
        .find =
            [&](const std::string& externalId) {
                auto stored = store_.classification(externalId);
                return stored && stored->synced ? std::nullopt : stored;
            },
        .expire = droppingExpired(log_, "adhoc-owed: dropping a classification",
                                  [&](const AdhocOwedClassification& record) {
                                      ignoringErrors([&] {
                                          store_.dropClassification(record.externalId, record.revision, now);
                                      });
                                  }),
        .picksOne = scope.kind() == ScopeKind::onlyClassification,
        .send =
            [&](const AdhocOwedClassification& record) {
                const auto outcome = client.classify(record.externalId, record.revision, record.title,
                                                     record.type, record.dealId, stop);
                attempts.push_back(ClassificationAttempt{record.externalId, record.revision, outcome});
                return followFate(classificationFate(outcome, record.attempts, now), record, now);
            },
    };
    return drainQueue(queue, now, scope, stop);
}

AdhocOwedDrain::Next AdhocOwedDrain::followFate(const ClassificationFate& fate,
                                                const AdhocOwedClassification& record, Instant now) {
    const auto& id = record.externalId;
    const auto revision = record.revision;
    switch (fate.kind()) {
        case FateKind::markSynced:
            ignoringErrors([&] { store_.markClassificationSynced(id, revision, now); });
            return Next::carryOn;
        case FateKind::reowe:
            ignoringErrors([&] { store_.reoweClassification(id, revision, now); });
            return Next::carryOn;
        case FateKind::drop:
            ignoringErrors([&] { store_.dropClassification(id, revision, now); });
            return Next::carryOn;
        case FateKind::retry:
            ignoringErrors([&] {
                store_.rescheduleClassification(id, revision, incremented(record.attempts), *fate.notBefore(),
                                                now);
            });
            return Next::carryOn;
        case FateKind::pause:
            return Next::pause;
    }
    return Next::carryOn;
}

}  // namespace ruzovired
