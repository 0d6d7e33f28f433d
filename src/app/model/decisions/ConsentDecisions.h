#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "consent/ConsentStoring.h"

namespace ruzovired {

// The model's one way to the user's per-meeting answers. It reads and writes through the stored
// answers and remembers, for the life of the process, a skip whose save failed: every read sees
// that skip before the file, so a meeting the user skipped is never recorded because the file still
// says record. A later save or forget of the meeting that succeeds drops the remembered skip.
// Every other failed write is reported to the caller and otherwise forgotten. Safe from any thread;
// without a store nothing is kept and every read answers nothing.
class ConsentDecisions final : public ConsentStoring {
  public:
    ConsentDecisions() = default;
    explicit ConsentDecisions(std::shared_ptr<ConsentStoring> store) : store_(std::move(store)) {}

    // Follows the model's store; a change of store forgets the remembered skips.
    void setStore(std::shared_ptr<ConsentStoring> store);
    bool hasStore() const;

    std::optional<ConsentDecision> decision(const std::string& meetingExternalId) const override;
    // Throws what the store throws, after remembering a skip that could not be saved.
    void save(const ConsentDecision& decision) override;
    void forget(const std::string& meetingExternalId) override;
    void deleteAll() override;

    // The same, the failure swallowed: true when the store took the change.
    bool trySave(const ConsentDecision& decision);
    bool tryForget(const std::string& meetingExternalId);

  private:
    std::shared_ptr<ConsentStoring> currentStore() const;

    mutable std::mutex mutex_;
    std::shared_ptr<ConsentStoring> store_;
    std::map<std::string, ConsentDecision> unsavedSkips_;
};

}  // namespace ruzovired
