/*
 * Creates the one event log of the process and connects the crash routes to it. The mutex is held
 * for the whole of install, so concurrent first calls cannot create two logs, and diagnosticsLog
 * waits until a running installation has finished. The log has to exist first, because the
 * exception handler writes to it and the signal handlers get their path from it.
 */
#include "DiagnosticsInstaller.h"

#include <mutex>

#include "CrashBreadcrumb.h"
#include "OperatingSystemVersion.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<RotatingFileLog> log;
};

Installed& installed() {
    // Never destroyed: the handlers installed with the log may run while static objects are torn down.
    static Installed* const state = new Installed();
    return *state;
}

}  // namespace

std::shared_ptr<RotatingFileLog> DiagnosticsInstaller::install(const Setup& setup) {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    if (state.log) {
        return state.log;
    }
    const SystemLog systemLog("diagnostics");
    // state.log stays empty here, so a later call with a resolved folder can still install.
    if (!setup.logsDirectory) {
        systemLog.error("diagnostics: the logs directory could not be resolved");
        return nullptr;
    }
    auto log = std::make_shared<RotatingFileLog>(*setup.logsDirectory, logMaxBytes, logMaxFiles);
    // The log is kept and returned even so, which means later calls do not try again.
    if (!log->directoryAvailable()) {
        systemLog.error("diagnostics: the logs directory could not be created");
    }
    const std::string build = CrashBreadcrumb::buildString(setup.shortVersion, setup.bundleVersion);
    const std::string os = setup.os ? *setup.os : operatingSystemVersionString();
    if (!CrashBreadcrumb::installObjCHandler(log, build, os, setup.breadcrumbWait)) {
        systemLog.error("diagnostics: the uncaught-exception handler did not install");
    }
    const auto launched = setup.launched ? *setup.launched : std::chrono::system_clock::now();
    if (!CrashBreadcrumb::installSignalHandlers(log->crashLogURL(), build, os, launched)) {
        systemLog.error("diagnostics: the fatal-signal handlers did not install");
    }
    state.log = log;
    return log;
}

std::shared_ptr<RotatingFileLog> DiagnosticsInstaller::diagnosticsLog() {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    return state.log;
}

}  // namespace ruzovired
