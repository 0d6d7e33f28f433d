#pragma once

#include <string_view>

#include "InfoPlist.h"

namespace ruzovired {

// Tells a test build, which runs without the updater, from a release build.
namespace UpdateChannel {

inline constexpr std::string_view infoKey = InfoPlistKey::updateChannel;
inline constexpr std::string_view devValue = "dev";
inline constexpr std::string_view testBuildLine = "Test build \u00b7 updates come from the Orvik team";

// True exactly when the channel entry is the text "dev" as written; an absent dictionary is a
// release build.
bool isTestBuild(const PlistDictionary* info);

}  // namespace UpdateChannel

}  // namespace ruzovired
