#pragma once

#include <optional>
#include <string>

namespace ruzovired {

// What became of one classification send.
class ClassificationOutcome {
  public:
    enum class Kind {
        rateLimited,    // 429; retryAfter
        ok,             // the server confirmed this revision
        notFound,       // 404
        cancelled,      // 409 "cancelled"
        staleRevision,  // 409 "stale_revision"
        invalid,        // 400
        authPaused,     // a new sign-in is needed, recording is disabled or the seat is read-only
        transient,      // anything else
    };

    static ClassificationOutcome rateLimited(std::optional<double> retryAfter) {
        return ClassificationOutcome(Kind::rateLimited, retryAfter);
    }
    static ClassificationOutcome ok() { return ClassificationOutcome(Kind::ok); }
    static ClassificationOutcome notFound() { return ClassificationOutcome(Kind::notFound); }
    static ClassificationOutcome cancelled() { return ClassificationOutcome(Kind::cancelled); }
    static ClassificationOutcome staleRevision() { return ClassificationOutcome(Kind::staleRevision); }
    static ClassificationOutcome invalid() { return ClassificationOutcome(Kind::invalid); }
    static ClassificationOutcome authPaused() { return ClassificationOutcome(Kind::authPaused); }
    static ClassificationOutcome transient() { return ClassificationOutcome(Kind::transient); }

    Kind kind() const { return kind_; }
    // Only rateLimited carries one.
    std::optional<double> retryAfter() const { return retryAfter_; }

    // "ok", "staleRevision", "rateLimited(retryAfter: 120)", "rateLimited(retryAfter: nil)", ...
    std::string description() const;

    friend bool operator==(const ClassificationOutcome&, const ClassificationOutcome&) = default;

  private:
    explicit ClassificationOutcome(Kind kind, std::optional<double> retryAfter = std::nullopt)
        : kind_(kind), retryAfter_(retryAfter) {}

    Kind kind_;
    std::optional<double> retryAfter_;
};

}  // namespace ruzovired
