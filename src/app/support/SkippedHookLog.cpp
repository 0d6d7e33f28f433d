/*
 * Writes a notice for each skipped hook through one log, built on first use.
 */
#include "support/SkippedHookLog.h"

#include <string>

#include "support/SystemLog.h"

namespace ruzovired {

void logSkippedHook(std::string_view what) {
    static const SystemLog log("pairing");
    log.notice("not installed, skipped: " + std::string(what));
}

}  // namespace ruzovired
