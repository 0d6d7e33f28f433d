#pragma once

#include <filesystem>
#include <string>

#include "servers/LoopbackCertificate.h"

namespace ruzovired::testing {

// The folder where the development server leaves what its clients need: the authority a
// development build trusts ("ca.pem") and the server's own certificate chain and key ("server.pem",
// "server-key.pem"). The folder is made 0700 (an existing one must be a folder of this user, not a
// link, and is set to 0700), the key file 0600, the certificates 0644; every file is replaced
// whole. The authority's key is not among them. Throws std::runtime_error or FileError.
struct DevTlsFolder {
    static constexpr const char* authorityFile = "ca.pem";
    static constexpr const char* certificateFile = "server.pem";
    static constexpr const char* keyFile = "server-key.pem";

    static void write(const std::filesystem::path& folder, const std::string& authorityPem,
                      const LoopbackCertificate& server);
};

}  // namespace ruzovired::testing
