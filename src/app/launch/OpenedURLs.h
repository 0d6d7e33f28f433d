#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ruzovired {

// Which command-line arguments are URLs opened with the application (the desktop file passes one
// with "%u"), and the scheme test for the sign-in callback. Plain functions.
namespace OpenedURLs {

inline constexpr std::string_view callbackScheme = "orvik";

// The arguments after the program's name that are absolute URLs, in order; every other argument
// is left to whoever reads it.
std::vector<std::string> fromArguments(const std::vector<std::string>& arguments);

// Whether the URL's text, as written, has the scheme "orvik": letter case counts, so "ORVIK:" does
// not. Tested on the raw text, before any parsing could normalise it.
bool hasCallbackScheme(std::string_view url);

}  // namespace OpenedURLs

}  // namespace ruzovired
