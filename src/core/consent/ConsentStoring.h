#pragma once

#include <optional>
#include <string>

#include "consent/ConsentDecision.h"

namespace ruzovired {

// Where the user's per-meeting answers are kept, keyed by meeting external id. Safe to use from
// any thread.
class ConsentStoring {
  public:
    virtual ~ConsentStoring() = default;

    // Nothing when the meeting has no answer or the answers cannot be read.
    virtual std::optional<ConsentDecision> decision(const std::string& meetingExternalId) const = 0;
    // Replaces any earlier answer for the decision's meeting. Throws when the answers cannot be
    // written; they then stay as they were.
    virtual void save(const ConsentDecision& decision) = 0;
    // Throws when the answers cannot be written; they then stay as they were.
    virtual void forget(const std::string& meetingExternalId) = 0;
    // Never fails.
    virtual void deleteAll() = 0;
};

}  // namespace ruzovired
