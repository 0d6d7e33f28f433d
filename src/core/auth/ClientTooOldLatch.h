#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "auth/ClientTooOld.h"

namespace ruzovired {

// Holds the first client-too-old refusal of the process; it never unlatches (a newer build takes
// effect by relaunching). Shared by both API clients and the central model.
class ClientTooOldLatch {
  public:
    using OnFirstLatch = std::function<void(const ClientTooOld&)>;

    explicit ClientTooOldLatch(OnFirstLatch onFirstLatch = {});
    ClientTooOldLatch(const ClientTooOldLatch&) = delete;
    ClientTooOldLatch& operator=(const ClientTooOldLatch&) = delete;

    // True when this call latched the refusal; false when one was latched before (that one stays).
    // The callback runs after unlocking, on the calling thread, once per latch.
    bool latch(const ClientTooOld& refusal);
    bool isLatched() const;
    std::optional<ClientTooOld> refusal() const;

  private:
    mutable std::mutex lock_;
    std::optional<ClientTooOld> latched_;
    OnFirstLatch onFirstLatch_;
};

}  // namespace ruzovired
