#include "support/secretservice/SecretServiceFailure.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <array>

namespace ruzovired::secretservice {
namespace {

// Nothing owns the Secret Service's bus name, it could not be started, or the bus went away.
constexpr std::array kUnreachableCodes = {
    G_DBUS_ERROR_SERVICE_UNKNOWN,
    G_DBUS_ERROR_NAME_HAS_NO_OWNER,
    G_DBUS_ERROR_NO_REPLY,
    G_DBUS_ERROR_NO_SERVER,
    G_DBUS_ERROR_TIMEOUT,
    G_DBUS_ERROR_TIMED_OUT,
    G_DBUS_ERROR_DISCONNECTED,
    G_DBUS_ERROR_NO_NETWORK,
    G_DBUS_ERROR_BAD_ADDRESS,
    G_DBUS_ERROR_FILE_NOT_FOUND,
    G_DBUS_ERROR_SPAWN_EXEC_FAILED,
    G_DBUS_ERROR_SPAWN_FORK_FAILED,
    G_DBUS_ERROR_SPAWN_CHILD_EXITED,
    G_DBUS_ERROR_SPAWN_CHILD_SIGNALED,
    G_DBUS_ERROR_SPAWN_FAILED,
    G_DBUS_ERROR_SPAWN_SERVICE_INVALID,
    G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND,
    G_DBUS_ERROR_SPAWN_NO_MEMORY,
};

// A dismissed unlock prompt comes back as a cancellation: the keyring stayed locked.
bool meansLocked(const GError& error) {
    return (error.domain == SECRET_ERROR && error.code == SECRET_ERROR_IS_LOCKED) ||
           (error.domain == G_IO_ERROR && error.code == G_IO_ERROR_CANCELLED);
}

// GIO reports a bus connection that broke or never came up in its own domain.
bool meansUnreachable(const GError& error) {
    if (error.domain == G_IO_ERROR) {
        return error.code != G_IO_ERROR_CANCELLED;
    }
    return error.domain == G_DBUS_ERROR &&
           std::ranges::find(kUnreachableCodes, static_cast<GDBusError>(error.code)) !=
               kUnreachableCodes.end();
}

}  // namespace

SecretServiceFailure classify(const GError& error) {
    if (meansLocked(error)) {
        return SecretServiceFailure::locked;
    }
    if (meansUnreachable(error)) {
        return SecretServiceFailure::unreachable;
    }
    return SecretServiceFailure::failed;
}

}  // namespace ruzovired::secretservice
