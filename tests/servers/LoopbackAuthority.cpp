/*
 * Builds a root certificate in memory and signs loopback server certificates with it. make()
 * creates the key and the root together, and issueLoopbackLeaf() hands both over as the issuer of
 * a new leaf. A client that trusts certificatePem() can then verify the chain that comes with the
 * leaf.
 */
#include "servers/LoopbackAuthority.h"

#include <openssl/objects.h>

#include <chrono>
#include <utility>

namespace ruzovired::testing {
namespace {

constexpr std::chrono::hours authorityLifetime{24 * 7};

}  // namespace

LoopbackAuthority::LoopbackAuthority(x509::Key key, x509::Certificate certificate)
    : key_(std::move(key)), certificate_(std::move(certificate)) {}

LoopbackAuthority LoopbackAuthority::make() {
    auto key = x509::newKey();
    // pathlen:0 lets this authority sign server certificates but no further authority beneath it.
    auto certificate = x509::newCertificate(key.get(), "Orvik development authority",
                                            {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                                             {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                             {NID_subject_key_identifier, "hash"}},
                                            authorityLifetime);
    return LoopbackAuthority(std::move(key), std::move(certificate));
}

std::string LoopbackAuthority::certificatePem() const {
    return x509::certificatePem(certificate_.get());
}

LoopbackCertificate LoopbackAuthority::issueLoopbackLeaf() const {
    const auto key = x509::newKey();
    // Clients match an IP host against the subject alternative name, so the address must stand
    // there and not just as the common name.
    const auto leaf = x509::newCertificate(key.get(), "127.0.0.1",
                                           {{NID_basic_constraints, "critical,CA:FALSE"},
                                            {NID_key_usage, "critical,digitalSignature"},
                                            {NID_ext_key_usage, "serverAuth"},
                                            {NID_subject_key_identifier, "hash"},
                                            {NID_authority_key_identifier, "keyid"},
                                            {NID_subject_alt_name, "IP:127.0.0.1"}},
                                           authorityLifetime, certificate_.get(), key_.get());
    // TLS expects the server's own certificate first, then its issuer; the key returned is the
    // leaf's, not the authority's.
    return {x509::certificatePem(leaf.get()) + certificatePem(), x509::privateKeyPem(key.get())};
}

}  // namespace ruzovired::testing
