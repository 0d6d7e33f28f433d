#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Small owners and builders of OpenSSL keys and certificates for the loopback servers. Every
// function throws std::runtime_error naming the step that failed; none touches the disk.
namespace ruzovired::testing::x509 {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

// One extension in OpenSSL's configuration syntax, such as {NID_subject_alt_name, "IP:127.0.0.1"}.
using Extension = std::pair<int, std::string>;

// A fresh P-256 key.
Key newKey();

// A version 3 certificate of `key` named `commonName`, valid from an hour ago for `lifetime`, with
// the extensions in order, signed by the issuer's key (by `key` itself, self-signed, when the
// issuer is null).
Certificate newCertificate(EVP_PKEY* key, const std::string& commonName,
                           const std::vector<Extension>& extensions, std::chrono::seconds lifetime,
                           X509* issuer = nullptr, EVP_PKEY* issuerKey = nullptr);

std::string certificatePem(X509* certificate);
std::string privateKeyPem(EVP_PKEY* key);

}  // namespace ruzovired::testing::x509
