#pragma once

#include <cstdint>
#include <string>

namespace ruzovired {

// How the recordings library writes amounts for the user.
namespace LibraryFormat {

// Whole minutes and hours by integer division: "45 min", "2 hr", "1 hr 30 min"; a negative value
// reads "0 min".
std::string duration(std::int64_t seconds);

}  // namespace LibraryFormat

}  // namespace ruzovired
