#pragma once

#include <cstdint>

namespace ruzovired {

// Counters kept in the application's files (attempts at a send, revisions of a record) grow by one
// per user action or per retry spaced minutes apart: none comes near a billion in use. A stored
// count beyond this bound, or below zero, is damage; counting saturates here instead of overflowing.
inline constexpr std::int64_t kCounterLimit = 1'000'000'000;

// One more than `count`, never beyond kCounterLimit.
constexpr std::int64_t incremented(std::int64_t count) {
    return count < kCounterLimit ? count + 1 : kCounterLimit;
}

}  // namespace ruzovired
