/*
 * Counts of 2 or more keep their number and the plural; anything lower reads as one recording.
 */
#include "notifications/notices/StuckUploadCopy.h"

namespace ruzovired::StuckUploadCopy {

std::string headline(std::int64_t failedCount) {
    const bool several = failedCount >= 2;
    return "Orvik couldn't send " + std::to_string(several ? failedCount : 1) + " recording" +
           (several ? "s" : "");
}

}  // namespace ruzovired::StuckUploadCopy
