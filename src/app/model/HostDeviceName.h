#pragma once

#include <optional>
#include <string>

namespace ruzovired {

// This computer's name for its device registration: the desktop's pretty host name
// (org.freedesktop.hostname1) when one is set, else the kernel's host name. Plain functions; `read`
// blocks on the system bus and may run on any thread.
namespace HostDeviceName {

// The first of the two that holds more than white space; nothing when neither does.
std::optional<std::string> choose(const std::optional<std::string>& pretty,
                                  const std::optional<std::string>& host);

// Nothing when neither name can be had.
std::optional<std::string> read();

}  // namespace HostDeviceName
}  // namespace ruzovired
