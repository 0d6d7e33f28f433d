#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "RotatingFileLog.h"

namespace ruzovired {

// Sets up the process's own diagnostics at launch: the event log in the logs folder, the exception
// breadcrumb and the fatal-signal breadcrumb. Nothing here stops the launch: every failure goes to
// the system log ("diagnostics") and installation goes on as far as it can.
class DiagnosticsInstaller {
  public:
    static constexpr std::int64_t logMaxBytes = 1'048'576;
    static constexpr int logMaxFiles = 5;

    struct Setup {
        // The logs folder, normally RotatingFileLog::defaultDirectory(); nothing when it could not
        // be resolved.
        std::optional<std::filesystem::path> logsDirectory;
        // The bundle's "CFBundleShortVersionString" and "CFBundleVersion", each only when it is text.
        std::optional<std::string> shortVersion;
        std::optional<std::string> bundleVersion;
        // Nothing: this machine's operatingSystemVersionString().
        std::optional<std::string> os;
        // Nothing: the time of installation.
        std::optional<std::chrono::system_clock::time_point> launched;
        // How long a thread dying of an exception waits for its breadcrumb to be written.
        std::chrono::steady_clock::duration breadcrumbWait = RotatingFileLog::breadcrumbWait;
    };

    DiagnosticsInstaller() = delete;

    // Creates the log and installs both handlers, once per process: when a log exists already it is
    // returned and nothing else happens. Gives nothing when the logs folder was not resolved.
    static std::shared_ptr<RotatingFileLog> install(const Setup& setup);

    // The log created by install(), or nothing.
    static std::shared_ptr<RotatingFileLog> diagnosticsLog();
};

}  // namespace ruzovired
