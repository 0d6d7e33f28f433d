/*
 * Makes a one-day certificate that a loopback server can present and its client can load as the
 * trusted root.
 */
#include "servers/LoopbackCertificate.h"

#include <openssl/objects.h>

#include <fstream>

#include "servers/X509Certificates.h"

namespace ruzovired::testing {

LoopbackCertificate LoopbackCertificate::make() {
    const auto key = x509::newKey();
    const auto certificate = x509::newCertificate(
        key.get(), "127.0.0.1",
        {{NID_basic_constraints, "critical,CA:TRUE"}, {NID_subject_alt_name, "IP:127.0.0.1"}},
        std::chrono::hours(24));
    return {x509::certificatePem(certificate.get()), x509::privateKeyPem(key.get())};
}

void LoopbackCertificate::writeAuthority(const std::filesystem::path& file) const {
    std::ofstream(file, std::ios::binary) << certificatePem;
}

}  // namespace ruzovired::testing
