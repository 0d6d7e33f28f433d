#pragma once

#include <chrono>

namespace ruzovired::testing {

// How long a test waits for what it expects to happen. A loaded machine makes a test slow, not wrong,
// so no wait gives up before CTest's timeout does: that timeout is what ends a test whose event never
// comes. A wait for something that must not happen keeps its own short window instead.
inline constexpr std::chrono::milliseconds kPatience = std::chrono::hours(1);

}  // namespace ruzovired::testing
