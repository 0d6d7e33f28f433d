#pragma once

#include <optional>
#include <string>
#include <utility>

#include "auth/APIError.h"

namespace ruzovired {

// How one drain of a server feed ended: it ran to its end with the feed's own counts, or it stopped
// early in one of the ways every feed shares. A plain value; `Counts` is the feed's tally of a drain
// that ran to its end.
template <class Counts>
class FeedDrainOutcome {
  public:
    enum class Kind {
        drained,          // ran to its end; counts()
        transient,        // a failure worth retrying later; message()
        refused,          // the server refused the request; message()
        suppressed,       // the sign-in needs repair, or recording is off for the organisation
        rateLimited,      // the server answered 429
        alreadyDraining,  // another drain of the same feed is running
        shutDown,         // the feed's loop has been shut down
    };

    static FeedDrainOutcome drained(Counts counts) { return FeedDrainOutcome(Kind::drained, {}, counts); }
    static FeedDrainOutcome transient(std::string message) {
        return FeedDrainOutcome(Kind::transient, std::move(message), std::nullopt);
    }
    static FeedDrainOutcome refused(std::string message) {
        return FeedDrainOutcome(Kind::refused, std::move(message), std::nullopt);
    }
    static FeedDrainOutcome suppressed() { return FeedDrainOutcome(Kind::suppressed, {}, std::nullopt); }
    static FeedDrainOutcome rateLimited() { return FeedDrainOutcome(Kind::rateLimited, {}, std::nullopt); }
    static FeedDrainOutcome alreadyDraining() {
        return FeedDrainOutcome(Kind::alreadyDraining, {}, std::nullopt);
    }
    static FeedDrainOutcome shutDown() { return FeedDrainOutcome(Kind::shutDown, {}, std::nullopt); }

    // What a failed feed request ends the drain with.
    static FeedDrainOutcome transportOutcome(const APIError& error) {
        switch (error.kind()) {
            case APIError::Kind::badRequest:
                return refused(error.text());
            case APIError::Kind::repairRequired:
                return suppressed();
            case APIError::Kind::unavailable:
                return transient(error.text());
            case APIError::Kind::rejected:
                return rejectedOutcome(error);
            case APIError::Kind::illegalTransition:
                return refused("pairing state machine refused the request");
        }
        return refused(error.what());
    }

    Kind kind() const { return kind_; }
    // The text of transient and refused ("" for the others).
    const std::string& message() const { return message_; }
    // Present for drained only.
    const std::optional<Counts>& counts() const { return counts_; }

    friend bool operator==(const FeedDrainOutcome&, const FeedDrainOutcome&) = default;

  private:
    FeedDrainOutcome(Kind kind, std::string message, std::optional<Counts> counts)
        : kind_(kind), message_(std::move(message)), counts_(std::move(counts)) {}

    static FeedDrainOutcome rejectedOutcome(const APIError& error) {
        if (error.status() == 429) {
            return rateLimited();
        }
        if (error.status() == 403 && error.code() == "recording_disabled") {
            return suppressed();
        }
        if (error.code()) {
            return refused(*error.code());
        }
        return refused("rejected " + std::to_string(error.status()));
    }

    Kind kind_;
    std::string message_;
    std::optional<Counts> counts_;
};

}  // namespace ruzovired
