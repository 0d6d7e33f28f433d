#pragma once

#include <map>
#include <mutex>

#include "auth/CredentialStore.h"
#include "auth/doubles/InMemoryCredentialStore.h"

namespace ruzovired {

// A credential store in memory that counts the calls it receives and can be told to fail one
// operation on one item, as a locked or unreachable keyring would. Safe from any thread.
class CountingCredentialStore final : public CredentialStore {
  public:
    enum class Operation { save, load, deleteItem };

    void save(CredentialItem item, std::string_view value) override;
    std::optional<std::string> load(CredentialItem item) override;
    void deleteItem(CredentialItem item) override;

    // Calls of `operation` received so far, failed ones included.
    int calls(Operation operation) const;
    // `operation` on `item` throws `error` until told nothing.
    void setFailure(Operation operation, CredentialItem item, std::optional<CredentialStoreError> error);
    // The stored value, read without counting.
    std::optional<std::string> peek(CredentialItem item);

  private:
    void count(Operation operation, CredentialItem item);

    mutable std::mutex mutex_;
    std::map<Operation, int> calls_;
    std::map<std::pair<Operation, CredentialItem>, CredentialStoreError> failures_;
    InMemoryCredentialStore items_;
};

}  // namespace ruzovired
