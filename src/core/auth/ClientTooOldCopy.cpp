/*
 * Builds the refusal's explanation from two fixed parts with an optional build clause between
 * them; the closing part starts with a comma, so it reads on from either.
 */
#include "auth/ClientTooOldCopy.h"

namespace ruzovired {

std::string ClientTooOldCopy::body(std::optional<std::int64_t> minBuild) {
    std::string text = "Orvik no longer accepts this build";
    if (minBuild) {
        text += " \u2014 your workspace now needs build " + std::to_string(*minBuild) + " or newer";
    }
    text +=
        ", so new recordings can\u2019t start until you update, though anything already recorded keeps "
        "uploading.";
    return text;
}

}  // namespace ruzovired
