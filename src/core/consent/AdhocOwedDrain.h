#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "auth/PairingIdentity.h"
#include "consent/AdhocOwedAction.h"
#include "consent/AdhocOwedClassification.h"
#include "consent/AdhocOwedStore.h"
#include "consent/ClassificationOutcome.h"
#include "consent/DiscardMarkOwedStore.h"
#include "consent/RevocationOwedStore.h"
#include "support/SystemLog.h"
#include "support/Uuid.h"

namespace ruzovired {

class AdhocMeetingClient;
class AuthorizationClient;

// Replays the three durable queues of owed server requests: discard revocations, discard marks,
// ad-hoc retirements and classifications. A run blocks its calling thread; runs may overlap on
// different threads, and the in-flight keys keep them from sending one record twice at once. No
// lock is held across a send, and the drain keeps no state between runs besides its store paths.
class AdhocOwedDrain {
  public:
    using Instant = std::chrono::system_clock::time_point;

    // The age limit of every owed record, counted from its `writtenAt`.
    static constexpr std::chrono::seconds ttl{2'592'000};
    // The wait after the first, second, ... fifth and every later failed send.
    static constexpr std::array<std::chrono::seconds, 5> backoff{
        std::chrono::seconds{60}, std::chrono::seconds{300}, std::chrono::seconds{1'800},
        std::chrono::seconds{7'200}, std::chrono::seconds{21'600}};
    // The wait after a refusal saying recording is off for the organisation or the seat.
    static constexpr std::chrono::seconds parkSeconds{21'600};
    // Refusal codes after which an owed discard mark can never succeed.
    static const std::set<std::string, std::less<>>& markFinalCodes();

    // What becomes of a record after its send.
    class Disposition {
      public:
        enum class Kind {
            retry,    // keep it, due again at notBefore, one more attempt counted
            settled,  // remove it from its queue
            pause,    // leave it untouched and stop sending for now
        };

        static Disposition retry(Instant notBefore) { return Disposition(Kind::retry, notBefore); }
        static Disposition settled() { return Disposition(Kind::settled, std::nullopt); }
        static Disposition pause() { return Disposition(Kind::pause, std::nullopt); }

        Kind kind() const { return kind_; }
        // Present for retry only.
        std::optional<Instant> notBefore() const { return notBefore_; }

        friend bool operator==(const Disposition&, const Disposition&) = default;

      private:
        Disposition(Kind kind, std::optional<Instant> notBefore) : kind_(kind), notBefore_(notBefore) {}

        Kind kind_;
        std::optional<Instant> notBefore_;
    };

    // What becomes of an owed classification after its send.
    class ClassificationFate {
      public:
        enum class Kind {
            markSynced,  // the server took this revision
            reowe,       // the server called the revision stale: owe it again at the next one
            drop,        // it can never be taken
            retry,       // keep it, due again at notBefore
            pause,       // stop sending classifications for this run
        };

        static ClassificationFate markSynced() { return ClassificationFate(Kind::markSynced, std::nullopt); }
        static ClassificationFate reowe() { return ClassificationFate(Kind::reowe, std::nullopt); }
        static ClassificationFate drop() { return ClassificationFate(Kind::drop, std::nullopt); }
        static ClassificationFate retry(Instant notBefore) {
            return ClassificationFate(Kind::retry, notBefore);
        }
        static ClassificationFate pause() { return ClassificationFate(Kind::pause, std::nullopt); }

        Kind kind() const { return kind_; }
        std::optional<Instant> notBefore() const { return notBefore_; }

        friend bool operator==(const ClassificationFate&, const ClassificationFate&) = default;

      private:
        ClassificationFate(Kind kind, std::optional<Instant> notBefore)
            : kind_(kind), notBefore_(notBefore) {}

        Kind kind_;
        std::optional<Instant> notBefore_;
    };

    // Which records one run lets through.
    class Scope {
      public:
        enum class Kind {
            only,                // one ad-hoc meeting's retirement (even unstored) and stored revocation
            onlyDiscard,         // one ad-hoc meeting's retirement and revocation, each even unstored
            onlyClassification,  // one meeting's stored, unsynced classification
            onlyMark,            // one meeting's stored discard mark
            launch,              // every stored record, due or not
            poll,                // every stored record that is due
        };

        static Scope only(std::string externalId, AdhocOwedAction action) {
            return Scope(Kind::only, std::move(externalId), action);
        }
        static Scope onlyDiscard(std::string externalId, AdhocOwedAction action) {
            return Scope(Kind::onlyDiscard, std::move(externalId), action);
        }
        static Scope onlyClassification(std::string externalId) {
            return Scope(Kind::onlyClassification, std::move(externalId), std::nullopt);
        }
        static Scope onlyMark(std::string externalId) {
            return Scope(Kind::onlyMark, std::move(externalId), std::nullopt);
        }
        static Scope launch() { return Scope(Kind::launch, std::nullopt, std::nullopt); }
        static Scope poll() { return Scope(Kind::poll, std::nullopt, std::nullopt); }

        Kind kind() const { return kind_; }
        // The meeting of the four single-meeting scopes.
        const std::optional<std::string>& externalId() const { return externalId_; }
        // The retirement of only and onlyDiscard.
        std::optional<AdhocOwedAction> action() const { return action_; }

        friend bool operator==(const Scope&, const Scope&) = default;

      private:
        Scope(Kind kind, std::optional<std::string> externalId, std::optional<AdhocOwedAction> action)
            : kind_(kind), externalId_(std::move(externalId)), action_(action) {}

        Kind kind_;
        std::optional<std::string> externalId_;
        std::optional<AdhocOwedAction> action_;
    };

    // One send of a retirement. `error` is null when the send succeeded.
    struct Attempt {
        std::string externalId;
        AdhocOwedAction action;
        std::exception_ptr error;
    };

    struct ClassificationAttempt {
        std::string externalId;
        std::int64_t revision;
        ClassificationOutcome outcome;
    };

    // One send of a discard revocation. `error` is null when the send succeeded.
    struct RevocationAttempt {
        std::string externalId;
        std::exception_ptr error;
    };

    // One send of a discard mark. `error` is null when the send succeeded.
    struct MarkAttempt {
        std::string externalId;
        Uuid discardId;
        std::exception_ptr error;
    };

    // Every send of one run, per queue in sending order. Records dropped by age, skipped or settled
    // unsent have no attempt.
    struct Report {
        std::vector<Attempt> retirements;
        std::vector<ClassificationAttempt> classifications;
        std::vector<RevocationAttempt> revocations;
        std::vector<MarkAttempt> marks;
    };

    // Absent stores are built beside `store`'s file ("revocation-owed.json",
    // "discard-mark-owed.json"). Nothing is read or written.
    explicit AdhocOwedDrain(AdhocOwedStore store,
                            std::optional<RevocationOwedStore> revocations = std::nullopt,
                            std::optional<DiscardMarkOwedStore> marks = std::nullopt);
    AdhocOwedDrain(const AdhocOwedDrain&) = delete;
    AdhocOwedDrain& operator=(const AdhocOwedDrain&) = delete;

    // The stores, through which the caller owes new records.
    const AdhocOwedStore& store() const { return store_; }
    const RevocationOwedStore& revocations() const { return revocations_; }
    const DiscardMarkOwedStore& marks() const { return marks_; }

    // One run over the queues in the order revocations, marks, retirements, classifications. Without
    // an authorization client no revocation or mark is sent. `stop` is tested before every candidate
    // and aborts a send in flight. Never throws.
    Report drain(const AdhocMeetingClient& client, Instant now, const Scope& scope,
                 const AuthorizationClient* authorization, const PairingIdentity& identity,
                 std::stop_token stop = {});

    // The decisions after a send: `error` null means it succeeded; `attempts` counts the failed
    // sends before this one.
    static Disposition markDisposition(const std::exception_ptr& error, std::int64_t attempts, Instant now);
    static Disposition revocationDisposition(const std::exception_ptr& error, std::int64_t attempts,
                                             Instant now);
    // Ad-hoc retirements (close or cancel).
    static Disposition disposition(const std::exception_ptr& error, std::int64_t attempts, Instant now);
    static ClassificationFate classificationFate(const ClassificationOutcome& outcome, std::int64_t attempts,
                                                 Instant now);

  private:
    // Whether a queue goes on after a send, and for revocations and marks the whole run.
    enum class Next { carryOn, pause };
    // How the one drain loop reads, checks and sends one queue's kind of record.
    template <class Record>
    struct OwedQueue;

    // Sweeps the queue of records past their age, then sends each candidate the scope lets through.
    template <class Record>
    Next drainQueue(const OwedQueue<Record>& queue, Instant now, const Scope& scope, std::stop_token stop);
    // Each appends its sends to `attempts`.
    Next drainRevocations(const AuthorizationClient* authorization, const PairingIdentity& identity,
                          Instant now, const Scope& scope, std::stop_token stop,
                          std::vector<RevocationAttempt>& attempts);
    Next drainMarks(const AuthorizationClient* authorization, const PairingIdentity& identity, Instant now,
                    const Scope& scope, std::stop_token stop, std::vector<MarkAttempt>& attempts);
    Next drainRetirements(const AdhocMeetingClient& client, Instant now, const Scope& scope,
                          std::stop_token stop, std::vector<Attempt>& attempts);
    Next drainClassifications(const AdhocMeetingClient& client, Instant now, const Scope& scope,
                              std::stop_token stop, std::vector<ClassificationAttempt>& attempts);

    // Carries out a disposition: `settled()` removes the record, `reschedule(notBefore)` keeps it.
    template <class Settled, class Reschedule>
    static Next follow(const Disposition& disposition, Settled settled, Reschedule reschedule);
    // The same for a revocation or mark, whose stores settle and reschedule alike; `logSettling()`
    // runs before a settle.
    template <class Store, class Record, class LogSettling>
    static Next followDiscard(const Store& store, const Record& record, const Disposition& disposition,
                              LogSettling logSettling);
    Next followFate(const ClassificationFate& fate, const AdhocOwedClassification& record, Instant now);

    // Takes the key for this run; false when another run holds it.
    bool claim(const std::string& key);
    void release(const std::string& key);

    AdhocOwedStore store_;
    RevocationOwedStore revocations_;
    DiscardMarkOwedStore marks_;
    SystemLog log_{"adhoc-owed"};

    std::mutex mutex_;
    std::set<std::string> inFlight_;
};

}  // namespace ruzovired
