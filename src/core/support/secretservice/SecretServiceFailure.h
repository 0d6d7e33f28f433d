#pragma once

// GLib's error record, declared the way GLib declares it, so that this header pulls in none of
// GLib's or libsecret's headers.
struct _GError;
using GError = _GError;

namespace ruzovired::secretservice {

// What a failed Secret Service call means for whoever asked, the same for every keyring adapter:
// the keyring is there but locked (also when the user dismissed the unlock prompt), no Secret
// Service answered on the session bus, or any other failure. None of them means "no item".
enum class SecretServiceFailure {
    locked,
    unreachable,
    failed,
};

// Pure and safe from any thread; `error` stays the caller's.
SecretServiceFailure classify(const GError& error);

}  // namespace ruzovired::secretservice
