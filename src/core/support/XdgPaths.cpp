/*
 * Works out the user's base folders from the environment and adds the application's folder name
 * below them. Each call reads the environment again, and nothing is cached. The config, data,
 * cache and state folders are only computed, without checking or creating them. The runtime
 * folders are checked on disk for type, owner and mode, and the fallback one is also created when
 * absent.
 */
#include "support/XdgPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "support/BundleIdentifier.h"

namespace ruzovired::xdg {
namespace {

std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so it leads to the fallback too.
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    std::filesystem::path path(value);
    if (!path.is_absolute()) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> baseFolder(const char* variable, const char* belowHome) {
    if (auto fromVariable = absoluteFromEnvironment(variable)) {
        return fromVariable;
    }
    // With HOME=/home/user and no usable XDG_DATA_HOME, dataHome() gives /home/user/.local/share.
    if (auto home = absoluteFromEnvironment("HOME")) {
        return *home / belowHome;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> appFolder(const std::optional<std::filesystem::path>& base) {
    // Passes a missing base on, so callers test only the final result.
    if (!base) {
        return std::nullopt;
    }
    return *base / kBundleIdentifier;
}

}  // namespace

std::optional<std::filesystem::path> configHome() {
    return baseFolder("XDG_CONFIG_HOME", ".config");
}
std::optional<std::filesystem::path> dataHome() {
    return baseFolder("XDG_DATA_HOME", ".local/share");
}
std::optional<std::filesystem::path> cacheHome() {
    return baseFolder("XDG_CACHE_HOME", ".cache");
}
std::optional<std::filesystem::path> stateHome() {
    return baseFolder("XDG_STATE_HOME", ".local/state");
}

bool isUsableRuntimeDir(const std::filesystem::path& folder) {
    struct stat status {};
    // stat follows links, so a link to a fitting folder passes. The mask 07777 also covers the
    // set-id and sticky bits: mode 01700 is refused although its permission bits are 0700.
    return folder.is_absolute() && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == getuid() && (status.st_mode & 07777) == 0700;
}

std::optional<std::filesystem::path> runtimeDir() {
    auto path = absoluteFromEnvironment("XDG_RUNTIME_DIR");
    if (!path || !isUsableRuntimeDir(*path)) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::filesystem::path> privateRuntimeFallback(const std::filesystem::path& parent) {
    // The user id in the name gives each user a separate folder below a shared parent.
    auto folder = parent / (std::string(kBundleIdentifier) + "-" + std::to_string(getuid()));
    // mkdir fails on anything already there; lstat then judges what is there without following it.
    ::mkdir(folder.c_str(), 0700);
    struct stat status {};
    if (!parent.is_absolute() || lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != getuid() || (status.st_mode & 07777) != 0700) {
        return std::nullopt;
    }
    return folder;
}

std::optional<std::filesystem::path> appConfigDir() {
    return appFolder(configHome());
}
std::optional<std::filesystem::path> appDataDir() {
    return appFolder(dataHome());
}
std::optional<std::filesystem::path> appCacheDir() {
    return appFolder(cacheHome());
}

std::optional<std::filesystem::path> logsDir() {
    auto folder = appFolder(stateHome());
    if (!folder) {
        return std::nullopt;
    }
    // Logs go below the state folder, not the data or cache folder.
    return *folder / "Logs";
}

}  // namespace ruzovired::xdg
