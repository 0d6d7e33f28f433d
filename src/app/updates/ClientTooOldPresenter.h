#pragma once

#include <functional>
#include <optional>

#include "auth/ClientTooOld.h"

namespace ruzovired {

// Decides when the client-too-old window opens: at the first refusal of the process, unless the
// first-run onboarding shows, in which case the refusal is held for it. It opens at most once per
// process. Main thread only.
class ClientTooOldPresenter {
  public:
    std::function<bool()> isFirstRunPresented = [] { return false; };
    std::function<void(const ClientTooOld&)> present;
    std::optional<ClientTooOld> held;
    bool presented = false;

    // The latch's refusal, on the main thread.
    void offer(const ClientTooOld& refusal);
};

}  // namespace ruzovired
