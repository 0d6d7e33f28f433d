#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RotatingFileLog.h"

namespace ruzovired {

// The one line a dying process leaves behind: how, when and in which build. An uncaught exception
// writes it into the event log ("source=objc"); a fatal signal appends it to "crash.log"
// ("source=signal"). Breadcrumbs carry no process memory, no exception message and no user paths.
class CrashBreadcrumb {
  public:
    CrashBreadcrumb() = delete;

    // "crash.log" larger than this is emptied when the signal handlers are installed.
    static constexpr std::uintmax_t crashLogLimit = 262'144;
    // Call-stack entries an exception breadcrumb looks at.
    static constexpr std::size_t maxFrames = 32;

    // "<short version>+<build>" from the parts that are text of 1 to 40 characters after trimming;
    // one part alone when the other is dropped; "unknown" when both are.
    static std::string buildString(const std::optional<std::string>& shortVersion,
                                   const std::optional<std::string>& build);

    // The exception breadcrumb line, without a line end.
    static std::string format(std::string_view exceptionName,
                              const std::vector<std::string>& callStackSymbols, std::string_view build,
                              std::string_view os, std::chrono::system_clock::time_point now);

    // The start of a signal breadcrumb line, up to and including "sig=".
    static std::string signalPrefix(std::string_view build, std::string_view os,
                                    std::chrono::system_clock::time_point launched);

    // Points exception breadcrumbs at `log` (none: breadcrumbs are only chained) with these build and
    // operating-system texts; every call replaces them. The handler is installed once per process,
    // keeping the handler found then and calling it after ours. `wait` bounds how long a crashing
    // thread waits for its line. Returns whether a handler is in place.
    static bool installObjCHandler(
        std::shared_ptr<RotatingFileLog> log, std::string build, std::string os,
        std::chrono::steady_clock::duration wait = RotatingFileLog::breadcrumbWait);

    // Empties an oversized crash log, prepares the signal line and installs the fatal-signal
    // handlers. Returns false when the crash log cannot be opened or a handler did not install.
    static bool installSignalHandlers(const std::filesystem::path& crashLogURL, std::string_view build,
                                      std::string_view os, std::chrono::system_clock::time_point launched);
};

}  // namespace ruzovired
