#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "servers/LoopbackCertificate.h"

namespace ruzovired::testing {

// The folder where the development server leaves what its clients need: the authority a
// development build trusts ("ca.pem") and the server's own certificate chain and key ("server.pem",
// "server-key.pem"). The folder is made 0700 (an existing one must be a folder of this user, not a
// link, and is set to 0700), the key file 0600, the certificates 0644; every file is replaced
// whole. The authority's key is not among them. `write` throws std::runtime_error or FileError.
struct DevTlsFolder {
    static constexpr const char* authorityFile = "ca.pem";
    static constexpr const char* certificateFile = "server.pem";
    static constexpr const char* keyFile = "server-key.pem";

    static void write(const std::filesystem::path& folder, const std::string& authorityPem,
                      const LoopbackCertificate& server);

    // The server certificate and key a run before this one left in the folder, so that servers
    // started side by side, and the clients built to trust the folder's authority, share it; nothing
    // when any of the three files is missing or unreadable, when the key is not the certificate's,
    // when the folder's authority did not sign it, or when it has less than a day to run.
    static std::optional<LoopbackCertificate> reuse(const std::filesystem::path& folder);
};

}  // namespace ruzovired::testing
