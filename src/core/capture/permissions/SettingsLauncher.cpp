/*
 * Finds a desktop settings program on the search path and starts it on the wanted page. The public
 * finders pass an ordered candidate list to findFirst, which has findExecutable search the folders
 * for each program in turn. The overloads without an argument use the process's PATH. launch then
 * spawns the program found and leaves a background thread to collect its exit.
 */
#include "capture/permissions/SettingsLauncher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace ruzovired {
namespace {

struct Candidate {
    const char* program;
    std::vector<std::string> arguments;
};

// Tries folders from left to right. For "/usr/bin:bin:/opt/bin", it looks in /usr/bin, skips bin,
// then looks in /opt/bin.
std::optional<std::filesystem::path> findExecutable(std::string_view searchPath, std::string_view program) {
    while (true) {
        const auto separator = searchPath.find(':');
        const std::filesystem::path folder(std::string(searchPath.substr(0, separator)));
        // Only absolute folders: an empty or relative entry would mean the working folder.
        if (folder.is_absolute()) {
            const auto candidate = folder / program;
            std::error_code ignored;
            // The error code overload makes an unreadable folder a plain miss instead of an
            // exception. The file type is checked too, since a directory can also pass X_OK.
            if (std::filesystem::is_regular_file(candidate, ignored) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        // Tested after the lookup so that the last folder, which has no separator behind it, is
        // still searched.
        if (separator == std::string_view::npos) {
            return std::nullopt;
        }
        searchPath.remove_prefix(separator + 1);
    }
}

// Candidate order outranks folder order: an earlier candidate in the last folder wins over a later
// one in the first.
std::optional<SettingsLauncher> findFirst(std::string_view searchPath,
                                          const std::vector<Candidate>& candidates) {
    for (const auto& candidate : candidates) {
        if (auto program = findExecutable(searchPath, candidate.program)) {
            return SettingsLauncher{std::move(*program), candidate.arguments};
        }
    }
    return std::nullopt;
}

// The view points into the environment itself, so it must be used before PATH is changed.
std::string_view processSearchPath() {
    const char* path = std::getenv("PATH");
    return path != nullptr ? path : "";
}

}  // namespace

std::optional<SettingsLauncher> SettingsLauncher::findSoundSettings(std::string_view searchPath) {
    return findFirst(searchPath, {
                                     {"gnome-control-center", {"sound"}},
                                     {"systemsettings", {"kcm_pulseaudio"}},
                                     {"pavucontrol", {}},
                                 });
}

std::optional<SettingsLauncher> SettingsLauncher::findSoundSettings() {
    return findSoundSettings(processSearchPath());
}

std::optional<SettingsLauncher> SettingsLauncher::findNotificationSettings(std::string_view searchPath) {
    return findFirst(searchPath, {
                                     {"gnome-control-center", {"notifications"}},
                                     {"systemsettings", {"kcm_notifications"}},
                                 });
}

std::optional<SettingsLauncher> SettingsLauncher::findNotificationSettings() {
    return findNotificationSettings(processSearchPath());
}

// True means the process was started, not that a window opened or the program succeeded.
bool SettingsLauncher::launch() const {
    std::string programText = program.string();
    std::vector<char*> argv{programText.data()};
    // posix_spawn takes non-const pointers, so argv points into these local copies; neither may be
    // resized or destroyed before the call.
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    // The argument list must end in a null pointer.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, programText.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    // Reaped in the background so the settings window never leaves a zombie behind.
    std::thread([child] {
        int status = 0;
        // A signal can interrupt the wait before the child exits, so only EINTR is retried.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace ruzovired
