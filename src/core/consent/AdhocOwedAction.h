#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "support/RawValue.h"

namespace ruzovired {

// How an ad-hoc meeting is to be retired on the server: cancelled, or closed as ended.
enum class AdhocOwedAction { cancel, close };

template <>
struct RawValues<AdhocOwedAction> {
    static constexpr auto entries = std::to_array<std::pair<AdhocOwedAction, std::string_view>>({
        {AdhocOwedAction::cancel, "cancel"},
        {AdhocOwedAction::close, "close"},
    });
};

}  // namespace ruzovired
