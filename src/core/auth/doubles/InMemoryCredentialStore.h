#pragma once

#include <map>
#include <mutex>

#include "auth/CredentialStore.h"

namespace ruzovired {

// The credential store in memory, for tests and previews. Never throws.
class InMemoryCredentialStore final : public CredentialStore {
  public:
    void save(CredentialItem item, std::string_view value) override;
    std::optional<std::string> load(CredentialItem item) override;
    void deleteItem(CredentialItem item) override;
    void deleteAll() override;

  private:
    std::mutex mutex_;
    std::map<CredentialItem, std::string> items_;
};

}  // namespace ruzovired
