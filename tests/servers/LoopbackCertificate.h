#pragma once

#include <filesystem>
#include <string>

namespace ruzovired::testing {

// A certificate for 127.0.0.1 and its key, both PEM. `make` gives a throwaway self-signed one that
// serves as its own authority.
struct LoopbackCertificate {
    std::string certificatePem;
    std::string keyPem;

    static LoopbackCertificate make();
    // Writes the certificate where a client can load it as its one trusted authority.
    void writeAuthority(const std::filesystem::path& file) const;
};

}  // namespace ruzovired::testing
