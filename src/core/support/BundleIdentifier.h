#pragma once

#include <string_view>

namespace ruzovired {

// The application's identifier: the name of its folders, the journal's SYSLOG_IDENTIFIER, the prefix
// of its preference keys and queue labels, and the keyring service of its credentials.
inline constexpr std::string_view kBundleIdentifier = "ai.brenvale.ruzovired";

}  // namespace ruzovired
