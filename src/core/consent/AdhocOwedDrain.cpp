#include "consent/AdhocOwedDrain.h"

#include <utility>

#include "consent/AdhocMeetingClient.h"
#include "consent/AuthorizationClient.h"
#include "consent/AuthorizationError.h"
#include "consent/ConsentRejection.h"
#include "consent/RevocationReason.h"
#include "meetings/MeetingTimestamp.h"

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

}  // namespace

AdhocOwedDrain::AdhocOwedDrain(AdhocOwedStore store, std::optional<RevocationOwedStore> revocations,
                               std::optional<DiscardMarkOwedStore> marks)
    : store_(std::move(store)),
      revocations_(revocations
                       ? std::move(*revocations)
                       : RevocationOwedStore(RevocationOwedStore::url(store_.fileURL().parent_path()))),
      marks_(marks ? std::move(*marks)
                   : DiscardMarkOwedStore(DiscardMarkOwedStore::url(store_.fileURL().parent_path()))) {}

AdhocOwedDrain::Report AdhocOwedDrain::drain(const AdhocMeetingClient& client, Instant now,
                                             const Scope& scope, const AuthorizationClient* authorization,
                                             const PairingIdentity& identity, std::stop_token stop) {
    Report report;
    auto revocationStep = drainRevocations(authorization, identity, now, scope, stop);
    report.revocations = std::move(revocationStep.attempts);
    if (revocationStep.stop) {
        return report;
    }
    auto markStep = drainMarks(authorization, identity, now, scope, stop);
    report.marks = std::move(markStep.attempts);
    if (markStep.stop) {
        return report;
    }
    report.retirements = drainRetirements(client, now, scope, stop);
    report.classifications = drainClassifications(client, now, scope, stop);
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

AdhocOwedDrain::RevocationStep AdhocOwedDrain::drainRevocations(const AuthorizationClient* authorization,
                                                                const PairingIdentity& identity, Instant now,
                                                                const Scope& scope, std::stop_token stop) {
    for (const auto& record : readOrEmpty([&] { return revocations_.all(); })) {
        if (isExpired(record.writtenAt, now)) {
            log_.notice("revocation-owed: dropping a discard revoke owed since " +
                        describe(record.writtenAt) + " (TTL)");
            ignoringErrors([&] { revocations_.settle(record.externalId); });
        }
    }
    RevocationStep step;
    if (authorization == nullptr) {
        return step;
    }

    const bool mayStandIn = scope.kind() == ScopeKind::onlyDiscard;
    std::vector<RevocationOwedRecord> candidates;
    if (scope.kind() == ScopeKind::only || mayStandIn) {
        candidates = single(readOrEmpty([&] { return revocations_.record(*scope.externalId()); }));
        if (candidates.empty() && mayStandIn) {
            candidates.emplace_back(*scope.externalId(), 0, now, now, identity);
        }
    } else {
        candidates = whole(readOrEmpty([&] { return revocations_.all(); }), scope, now);
    }

    for (const auto& candidate : candidates) {
        if (stop.stop_requested()) {
            break;
        }
        const std::string key = "revoke:" + candidate.externalId;
        if (!claim(key)) {
            continue;
        }
        const OnExit releaseKey([&] { release(key); });
        if (!stillOwed(reread([&] { return revocations_.record(candidate.externalId); }), candidate,
                       mayStandIn)) {
            continue;
        }
        const auto match = identity.match(candidate.owner());
        if (match == PairingIdentity::OwnerMatch::other) {
            log_.notice("revocation-owed: discard owed by another pairing identity \u2014 LOST, not sent");
            ignoringErrors([&] { revocations_.settle(candidate.externalId); });
            continue;
        }
        if (match == PairingIdentity::OwnerMatch::unknown) {
            continue;
        }

        const auto error =
            errorOf([&] { authorization->revoke(candidate.externalId, RevocationReason::discard, stop); });
        step.attempts.push_back(RevocationAttempt{candidate.externalId, error});
        const auto disposition = revocationDisposition(error, candidate.attempts, now);
        switch (disposition.kind()) {
            case DispositionKind::settled:
                if (error) {
                    log_.notice("revocation-owed: settling a discard revoke on " + describe(error));
                }
                ignoringErrors([&] { revocations_.settle(candidate.externalId); });
                break;
            case DispositionKind::retry:
                ignoringErrors([&] {
                    revocations_.reschedule(candidate.externalId, candidate.attempts + 1,
                                            *disposition.notBefore());
                });
                break;
            case DispositionKind::pause:
                step.stop = true;
                return step;
        }
    }
    return step;
}

AdhocOwedDrain::MarkStep AdhocOwedDrain::drainMarks(const AuthorizationClient* authorization,
                                                    const PairingIdentity& identity, Instant now,
                                                    const Scope& scope, std::stop_token stop) {
    for (const auto& record : readOrEmpty([&] { return marks_.all(); })) {
        if (isExpired(record.writtenAt, now)) {
            log_.notice("discard-mark-owed: dropping a mark owed since " + describe(record.writtenAt) +
                        " (TTL)");
            ignoringErrors([&] { marks_.settle(record.externalId); });
        }
    }
    MarkStep step;
    if (authorization == nullptr) {
        return step;
    }

    const auto candidates = scope.kind() == ScopeKind::onlyMark
                                ? single(readOrEmpty([&] { return marks_.record(*scope.externalId()); }))
                                : whole(readOrEmpty([&] { return marks_.all(); }), scope, now);
    for (const auto& candidate : candidates) {
        if (stop.stop_requested()) {
            break;
        }
        const std::string key = "mark:" + candidate.externalId;
        if (!claim(key)) {
            continue;
        }
        const OnExit releaseKey([&] { release(key); });
        if (!stillOwed(reread([&] { return marks_.record(candidate.externalId); }), candidate, false)) {
            continue;
        }
        const auto match = identity.match(candidate.owner());
        if (match == PairingIdentity::OwnerMatch::other) {
            log_.notice("discard-mark-owed: mark owed by another pairing identity \u2014 LOST, not sent");
            ignoringErrors([&] { marks_.settle(candidate.externalId); });
            continue;
        }
        if (match == PairingIdentity::OwnerMatch::unknown) {
            continue;
        }

        const auto error = errorOf([&] {
            authorization->markDiscarded(candidate.discardId, candidate.externalId, candidate.discardedAt,
                                         stop);
        });
        step.attempts.push_back(MarkAttempt{candidate.externalId, candidate.discardId, error});
        // A mark owed again under a new discard id while this one was sent is a new request of its
        // own: this result says nothing about it.
        const auto stored = reread([&] { return marks_.record(candidate.externalId); });
        if (!stored || !*stored || (*stored)->discardId != candidate.discardId) {
            continue;
        }
        const auto disposition = markDisposition(error, candidate.attempts, now);
        switch (disposition.kind()) {
            case DispositionKind::settled:
                if (error && isInvalidParamsRefusal(error)) {
                    log_.error("discard-mark-owed: settling a mark the route called invalid_params");
                } else if (error) {
                    log_.notice("discard-mark-owed: settling a mark on " + describe(error));
                }
                ignoringErrors([&] { marks_.settle(candidate.externalId); });
                break;
            case DispositionKind::retry:
                ignoringErrors([&] {
                    marks_.reschedule(candidate.externalId, candidate.attempts + 1, *disposition.notBefore());
                });
                break;
            case DispositionKind::pause:
                step.stop = true;
                return step;
        }
    }
    return step;
}

std::vector<AdhocOwedDrain::Attempt> AdhocOwedDrain::drainRetirements(const AdhocMeetingClient& client,
                                                                      Instant now, const Scope& scope,
                                                                      std::stop_token stop) {
    for (const auto& record : readOrEmpty([&] { return store_.all(); })) {
        if (isExpired(record.writtenAt, now)) {
            log_.notice("adhoc-owed: dropping a " + std::string(rawValue(record.action)) + " owed since " +
                        describe(record.writtenAt) + " (TTL)");
            ignoringErrors([&] { store_.settle(record.externalId, record.action, now); });
        }
    }

    const bool mayStandIn = scope.kind() == ScopeKind::only || scope.kind() == ScopeKind::onlyDiscard;
    std::vector<AdhocOwedRecord> candidates;
    if (mayStandIn) {
        candidates = single(readOrEmpty([&] { return store_.record(*scope.externalId()); }));
        if (candidates.empty()) {
            candidates.push_back(AdhocOwedRecord{*scope.externalId(), *scope.action(), 0, now, now});
        }
    } else {
        candidates = whole(readOrEmpty([&] { return store_.all(); }), scope, now);
    }

    std::vector<Attempt> attempts;
    for (const auto& candidate : candidates) {
        if (stop.stop_requested()) {
            break;
        }
        const std::string& key = candidate.externalId;
        if (!claim(key)) {
            continue;
        }
        const OnExit releaseKey([&] { release(key); });
        if (!stillOwed(reread([&] { return store_.record(candidate.externalId); }), candidate, mayStandIn)) {
            continue;
        }

        const auto error = errorOf([&] {
            if (candidate.action == AdhocOwedAction::close) {
                client.close(candidate.externalId, std::nullopt, true, stop);
            } else {
                client.cancel(candidate.externalId, stop);
            }
        });
        attempts.push_back(Attempt{candidate.externalId, candidate.action, error});
        const auto disposition = AdhocOwedDrain::disposition(error, candidate.attempts, now);
        switch (disposition.kind()) {
            case DispositionKind::settled:
                ignoringErrors([&] { store_.settle(candidate.externalId, candidate.action, now); });
                break;
            case DispositionKind::retry:
                ignoringErrors([&] {
                    store_.reschedule(candidate.externalId, candidate.action, candidate.attempts + 1,
                                      *disposition.notBefore(), now);
                });
                break;
            case DispositionKind::pause:
                return attempts;
        }
    }
    return attempts;
}

std::vector<AdhocOwedDrain::ClassificationAttempt> AdhocOwedDrain::drainClassifications(
    const AdhocMeetingClient& client, Instant now, const Scope& scope, std::stop_token stop) {
    for (const auto& record : readOrEmpty([&] { return store_.pendingClassifications(); })) {
        if (isExpired(record.writtenAt, now)) {
            log_.notice("adhoc-owed: dropping a classification owed since " + describe(record.writtenAt) +
                        " (TTL)");
            ignoringErrors([&] { store_.dropClassification(record.externalId, record.revision, now); });
        }
    }

    std::vector<AdhocOwedClassification> candidates;
    if (scope.kind() == ScopeKind::onlyClassification) {
        candidates = single(readOrEmpty([&] { return store_.classification(*scope.externalId()); }));
        std::erase_if(candidates, [](const AdhocOwedClassification& record) { return record.synced; });
    } else {
        candidates = whole(readOrEmpty([&] { return store_.pendingClassifications(); }), scope, now);
    }

    std::vector<ClassificationAttempt> attempts;
    for (const auto& candidate : candidates) {
        if (stop.stop_requested()) {
            break;
        }
        const std::string key = "classify:" + candidate.externalId;
        if (!claim(key)) {
            continue;
        }
        const OnExit releaseKey([&] { release(key); });
        if (!stillOwed(reread([&] { return store_.classification(candidate.externalId); }), candidate,
                       false)) {
            continue;
        }

        const auto outcome = client.classify(candidate.externalId, candidate.revision, candidate.title,
                                             candidate.type, candidate.dealId, stop);
        attempts.push_back(ClassificationAttempt{candidate.externalId, candidate.revision, outcome});
        const auto fate = classificationFate(outcome, candidate.attempts, now);
        const auto& id = candidate.externalId;
        const auto revision = candidate.revision;
        switch (fate.kind()) {
            case FateKind::markSynced:
                ignoringErrors([&] { store_.markClassificationSynced(id, revision, now); });
                break;
            case FateKind::reowe:
                ignoringErrors([&] { store_.reoweClassification(id, revision, now); });
                break;
            case FateKind::drop:
                ignoringErrors([&] { store_.dropClassification(id, revision, now); });
                break;
            case FateKind::retry:
                ignoringErrors([&] {
                    store_.rescheduleClassification(id, revision, candidate.attempts + 1, *fate.notBefore(),
                                                    now);
                });
                break;
            case FateKind::pause:
                return attempts;
        }
    }
    return attempts;
}

}  // namespace ruzovired
