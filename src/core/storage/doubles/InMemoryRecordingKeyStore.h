#pragma once

#include <mutex>
#include <optional>

#include "storage/RecordingKeyStore.h"

namespace ruzovired {

// A key that lives only as long as this object: for tests and for runs on a substitute folder that
// must never touch the keyring.
class InMemoryRecordingKeyStore final : public RecordingKeyStore {
  public:
    explicit InMemoryRecordingKeyStore(std::optional<SymmetricKeyData> seed = std::nullopt);

    SymmetricKeyData loadOrCreateKey() override;
    // keyUnavailable "no key in memory store" when none is held.
    SymmetricKeyData loadKey() override;
    bool hasKey() override;
    void deleteKey() override;

  private:
    std::mutex lock_;
    std::optional<SymmetricKeyData> key_;
};

}  // namespace ruzovired
