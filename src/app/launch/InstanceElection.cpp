/*
 * Elects through a non-blocking flock on a file in a private folder and returns an object whose
 * descriptor keeps the lock. Taking the lock makes this launch the first, finding it held makes it
 * a later one, and the other failures lead to running alone with a logged warning, so an unusable
 * runtime folder does not stop the launch.
 */
#include "launch/InstanceElection.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "support/AtomicFile.h"
#include "support/SystemLog.h"
#include "support/XdgPaths.h"

namespace ruzovired {

namespace {

std::optional<std::filesystem::path> privateInstanceFolder(const std::optional<std::filesystem::path>& home) {
    if (!home) {
        return std::nullopt;
    }
    const auto folder = *home / InstanceElection::folderName;
    try {
        createPrivateDirectories(folder, 0700);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Checked even after the creation succeeded, since a folder that already existed may have
    // another mode or owner.
    if (!xdg::isUsableRuntimeDir(folder)) {
        return std::nullopt;
    }
    return folder;
}

}  // namespace

InstanceElection::InstanceElection(Role role, std::optional<std::filesystem::path> socketPath,
                                   FileDescriptor lock)
    : role_(role), socketPath_(std::move(socketPath)), lock_(std::move(lock)) {}

InstanceElection InstanceElection::elect(const std::optional<std::filesystem::path>& runtimeHome) {
    const SystemLog log("instance");
    const auto folder = privateInstanceFolder(runtimeHome);
    if (!folder) {
        log.warning(
            "instance: no private runtime folder (0700 and ours); this launch runs without the "
            "single-instance check");
        return InstanceElection(Role::alone, std::nullopt, {});
    }
    const auto lockPath = *folder / lockName;
    // Close-on-exec matters because a flock belongs to the open file description: a child that
    // inherited it would keep the lock after this process ended. O_NOFOLLOW refuses a symbolic
    // link in place of the lock file.
    FileDescriptor lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.isOpen()) {
        log.warning(
            "instance: the instance lock could not be opened; this launch runs without the "
            "single-instance check");
        return InstanceElection(Role::alone, std::nullopt, {});
    }
    // The kernel drops the lock when its holder ends, even in a crash, so a leftover lock file
    // does not block the next launch.
    if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
        return InstanceElection(Role::first, *folder / socketName, std::move(lock));
    }
    if (errno == EWOULDBLOCK) {
        return InstanceElection(Role::later, *folder / socketName, {});
    }
    log.warning(
        "instance: the instance lock could not be taken; this launch runs without the "
        "single-instance check");
    return InstanceElection(Role::alone, std::nullopt, {});
}

InstanceElection InstanceElection::electFromEnvironment() {
    if (auto runtime = xdg::runtimeDir()) {
        return elect(runtime);
    }
    // The sign-in hand-back needs the instance check, so a session without a runtime folder gets
    // one of our own rather than none.
    const auto fallback = xdg::privateRuntimeFallback();
    if (fallback) {
        SystemLog("instance").info("instance: no usable XDG_RUNTIME_DIR; using " + fallback->string());
    }
    return elect(fallback);
}

}  // namespace ruzovired
