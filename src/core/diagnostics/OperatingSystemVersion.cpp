/*
 * Builds a one-line description of the host system from the os-release text and the kernel release
 * given by uname. The overload without arguments reads the file, has osReleasePrettyName pick out
 * the name, and hands both optional parts to the two-argument overload, which touches no system
 * state. A source that yields nothing becomes an empty optional instead of an error, so the result
 * degrades one part at a time.
 */
#include "OperatingSystemVersion.h"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

namespace ruzovired {
namespace {

// os-release values follow shell quoting: a double-quoted value may escape \ " $ and ` with a
// backslash; a single-quoted value is literal.
std::string unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        return std::string(value.substr(1, value.size() - 2));
    }
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
        return std::string(value);
    }
    const std::string_view inner = value.substr(1, value.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // The backslash is dropped and the character after it taken as it stands, so a\"b gives
        // a"b. A backslash at the very end has nothing to escape and is kept.
        if (inner[i] == '\\' && i + 1 < inner.size()) {
            ++i;
        }
        text += inner[i];
    }
    return text;
}

std::optional<std::string> fileText(const char* path) {
    std::ifstream file(path);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::optional<std::string> kernelRelease() {
    utsname names{};
    if (uname(&names) != 0 || names.release[0] == '\0') {
        return std::nullopt;
    }
    return std::string(names.release);
}

}  // namespace

std::optional<std::string> osReleasePrettyName(std::string_view osRelease) {
    constexpr std::string_view key = "PRETTY_NAME=";
    std::optional<std::string> found;
    while (!osRelease.empty()) {
        const auto end = osRelease.find('\n');
        std::string_view line = osRelease.substr(0, end);
        // The last line may lack a line feed; npos + 1 would wrap to 0 and the loop would never
        // end.
        osRelease = end == std::string_view::npos ? std::string_view() : osRelease.substr(end + 1);
        // Trimmed before unquoting, because unquoted looks for the closing quote in the last
        // position.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (line.starts_with(key)) {
            // A later entry replaces an earlier one, even when the later one is empty.
            found = unquoted(line.substr(key.size()));
        }
    }
    if (!found || found->empty()) {
        return std::nullopt;
    }
    return found;
}

std::string operatingSystemVersionString(const std::optional<std::string>& prettyName,
                                         const std::optional<std::string>& kernelRelease) {
    if (prettyName && kernelRelease) {
        return *prettyName + " " + *kernelRelease;
    }
    return prettyName.value_or(kernelRelease.value_or("unknown"));
}

std::string operatingSystemVersionString() {
    auto osRelease = fileText("/etc/os-release");
    // Only a file that cannot be opened leads to the second path; one without a PRETTY_NAME does
    // not.
    if (!osRelease) {
        osRelease = fileText("/usr/lib/os-release");
    }
    return operatingSystemVersionString(osRelease ? osReleasePrettyName(*osRelease) : std::nullopt,
                                        kernelRelease());
}

}  // namespace ruzovired
