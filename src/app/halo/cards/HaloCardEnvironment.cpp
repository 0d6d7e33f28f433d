/*
 * Fills the environment from live sources: the clock is read at each call and each scheduler is
 * newly built, while the calendar is taken once, when production() runs.
 */
#include "halo/cards/HaloCardEnvironment.h"

#include "halo/avatar/AvatarImageCache.h"
#include "halo/timing/DispatchHaloDelayScheduler.h"

namespace ruzovired {

HaloCardEnvironment HaloCardEnvironment::production() {
    return {[] { return std::chrono::system_clock::now(); }, ZoneCalendar::current(),
            []() -> std::shared_ptr<HaloDelayScheduler> {
                return std::make_shared<DispatchHaloDelayScheduler>();
            },
            &AvatarImageCache::shared()};
}

}  // namespace ruzovired
