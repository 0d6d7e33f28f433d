#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "auth/CredentialStore.h"

namespace ruzovired {

// A credential store that asks the wrapped store for each item once per process and keeps the
// answer (a value or "absent") in memory; writes go through to the wrapped store and reach the
// memory only once the wrapped call succeeded. A failed load is never kept, so a locked or
// unreachable keyring is asked again next time. Changes made to the wrapped store behind this
// object's back are not seen by load; readBack always asks the wrapped store and keeps its answer,
// so a write the keyring accepted but did not keep is neither reported nor remembered as stored.
// Safe from any thread: one mutex is held across each wrapped call, so calls reach the wrapped
// store in the order they were made and the memory never lags it. Throws whatever the wrapped
// store throws; the wrapped store is shared and required.
class CachingCredentialStore final : public CredentialStore {
  public:
    explicit CachingCredentialStore(std::shared_ptr<CredentialStore> wrapped);

    void save(CredentialItem item, std::string_view value) override;
    std::optional<std::string> load(CredentialItem item) override;
    std::optional<std::string> readBack(CredentialItem item) override;
    void deleteItem(CredentialItem item) override;
    // The inherited pass deletes item by item through deleteItem, so the memory follows each
    // deletion and an item whose deletion failed keeps what it had.

  private:
    std::shared_ptr<CredentialStore> wrapped_;
    std::mutex mutex_;
    std::map<CredentialItem, std::optional<std::string>> known_;
};

}  // namespace ruzovired
