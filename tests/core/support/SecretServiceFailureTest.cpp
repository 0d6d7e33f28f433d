/*
 * Tests how errors from libsecret, GIO and D-Bus are sorted into three outcomes: the keyring is
 * locked, it cannot be reached, or the request failed. A table pairs an error's domain and code
 * with the expected outcome, and one test builds a real GError from each row and classifies it.
 */
#include "support/secretservice/SecretServiceFailure.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <vector>

#include "support/secretservice/SecretServiceHandles.h"

namespace ruzovired::secretservice {
namespace {

// Domain and code belong together, because each GLib error domain numbers its codes for itself.
// SECRET_ERROR_IS_LOCKED and G_DBUS_ERROR_SERVICE_UNKNOWN are both 2, yet one means locked and the
// other unreachable.
struct ErrorCase {
    const char* name;
    GQuark domain;
    gint code;
    SecretServiceFailure expected;
};

// Access denied and an unknown method come from a Secret Service that did answer: failures, not an
// unreachable keyring. Another domain's codes mean nothing here, whatever their numbers.
std::vector<ErrorCase> errorCases() {
    // Short names keep each row of the table to one line.
    const auto locked = SecretServiceFailure::locked;
    const auto unreachable = SecretServiceFailure::unreachable;
    const auto failed = SecretServiceFailure::failed;
    // GLib keeps the pointer to this string instead of copying it, so it has to be one that lasts
    // as long as the process, such as a literal.
    const GQuark unknown = g_quark_from_static_string("ruzovired-test-error");
    // A dismissed unlock prompt counts as locked, since the keyring stays closed. The last three
    // rows reuse codes that mean locked or unreachable in their own domains, so a classifier that
    // looked at the code alone would fail them.
    return {
        {"locked item", SECRET_ERROR, SECRET_ERROR_IS_LOCKED, locked},
        {"dismissed unlock prompt", G_IO_ERROR, G_IO_ERROR_CANCELLED, locked},
        {"no such object", SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT, failed},
        {"protocol error", SECRET_ERROR, SECRET_ERROR_PROTOCOL, failed},
        {"bus connection closed", G_IO_ERROR, G_IO_ERROR_CLOSED, unreachable},
        {"service unknown", G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, unreachable},
        {"name has no owner", G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, unreachable},
        {"no reply", G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, unreachable},
        {"no server", G_DBUS_ERROR, G_DBUS_ERROR_NO_SERVER, unreachable},
        {"timeout", G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT, unreachable},
        {"timed out", G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT, unreachable},
        {"disconnected", G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED, unreachable},
        {"no network", G_DBUS_ERROR, G_DBUS_ERROR_NO_NETWORK, unreachable},
        {"bad address", G_DBUS_ERROR, G_DBUS_ERROR_BAD_ADDRESS, unreachable},
        {"bus socket missing", G_DBUS_ERROR, G_DBUS_ERROR_FILE_NOT_FOUND, unreachable},
        {"spawn exec failed", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED, unreachable},
        {"spawn fork failed", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_FORK_FAILED, unreachable},
        {"spawned child exited", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED, unreachable},
        {"spawned child signaled", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_SIGNALED, unreachable},
        {"spawn failed", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_FAILED, unreachable},
        {"spawn service invalid", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_INVALID, unreachable},
        {"spawn service not found", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND, unreachable},
        {"spawn out of memory", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_NO_MEMORY, unreachable},
        {"access denied", G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, failed},
        {"unknown method", G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, failed},
        {"unknown domain with the locked code", unknown, SECRET_ERROR_IS_LOCKED, failed},
        {"unknown domain with the cancelled code", unknown, G_IO_ERROR_CANCELLED, failed},
        {"unknown domain with the service unknown code", unknown, G_DBUS_ERROR_SERVICE_UNKNOWN, failed},
    };
}

TEST(SecretServiceFailure, EveryKeyringErrorReadsAsLockedUnreachableOrFailed) {
    for (const auto& errorCase : errorCases()) {
        // The holder owns the new GError and frees it after each row. The row's name serves as the
        // message, which is copied.
        const ErrorPtr error(g_error_new_literal(errorCase.domain, errorCase.code, errorCase.name));
        EXPECT_EQ(classify(*error), errorCase.expected) << errorCase.name;
    }
}

}  // namespace
}  // namespace ruzovired::secretservice
