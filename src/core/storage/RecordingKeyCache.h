#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "memory/LockedBuffer.h"
#include "storage/SymmetricKeyData.h"

namespace ruzovired {

// The store key once read from the keyring, kept in memory that stays out of swap and is wiped when
// it is let go. The application shares one cache among all its key stores, so the keyring is asked
// once per process; tests make their own.
class RecordingKeyCache {
  public:
    RecordingKeyCache() = default;
    RecordingKeyCache(const RecordingKeyCache&) = delete;
    RecordingKeyCache& operator=(const RecordingKeyCache&) = delete;

    static std::shared_ptr<RecordingKeyCache> processWide();

    std::optional<SymmetricKeyData> get() const;
    void set(const SymmetricKeyData& key);
    void clear();

  private:
    mutable std::mutex mutex_;
    std::optional<LockedBuffer> memory_;
    bool filled_ = false;
};

}  // namespace ruzovired
