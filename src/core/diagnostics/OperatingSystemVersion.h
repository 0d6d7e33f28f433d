#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

// The PRETTY_NAME entry of an os-release text, unquoted; nothing when it is absent or empty.
std::optional<std::string> osReleasePrettyName(std::string_view osRelease);

// The distribution's name and the kernel release joined by one space, such as
// "Debian GNU/Linux 12 (bookworm) 6.1.0-18-amd64"; either alone when the other is missing;
// "unknown" when both are.
std::string operatingSystemVersionString(const std::optional<std::string>& prettyName,
                                         const std::optional<std::string>& kernelRelease);

// The same for this machine: /etc/os-release (else /usr/lib/os-release) and uname.
std::string operatingSystemVersionString();

}  // namespace ruzovired
