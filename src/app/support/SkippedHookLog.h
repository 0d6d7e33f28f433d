#pragma once

#include <string_view>

namespace ruzovired {

// Logs that `what` was skipped because the hook that does it is not installed (yet): the notices
// before they start, the Halo's hooks without a Halo. Any thread.
void logSkippedHook(std::string_view what);

// Whether `hook` is installed; a missing one is logged as skipping `what`.
template <typename Hook>
bool hookInstalledOrLogged(const Hook& hook, std::string_view what) {
    if (!hook)
        logSkippedHook(what);
    return static_cast<bool>(hook);
}

}  // namespace ruzovired
