/*
 * Builds the offer sentence: "2.1", "340" and "2.0" give "Orvik 2.1 (340) is available — you have
 * 2.0."
 */
#include "updates/UpdateCopy.h"

namespace ruzovired {

std::string UpdateCopy::available(std::string_view version, std::string_view build,
                                  std::string_view running) {
    return "Orvik " + std::string(version) + " (" + std::string(build) + ") is available \u2014 you have " +
           std::string(running) + ".";
}

}  // namespace ruzovired
