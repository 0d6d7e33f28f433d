/*
 * Gives each conferencing application the text it is known by outside the program, as a table that
 * the RawValues template picks up by type.
 */
#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// The known conferencing applications, in search order.
enum class ConferencingPlatform { zoom, teams, facetime, webex, googleMeet, slack };

template <>
struct RawValues<ConferencingPlatform> {
    // The array length is deduced, so a new enumerator without a row here still compiles but has
    // no text.
    static constexpr auto entries = std::to_array<std::pair<ConferencingPlatform, std::string_view>>({
        {ConferencingPlatform::zoom, "zoom"},
        {ConferencingPlatform::teams, "teams"},
        {ConferencingPlatform::facetime, "facetime"},
        {ConferencingPlatform::webex, "webex"},
        {ConferencingPlatform::googleMeet, "googleMeet"},
        {ConferencingPlatform::slack, "slack"},
    });
};

}  // namespace ruzovired
