/*
 * Builds EC keys and signed X.509 certificates in memory and turns them into PEM text. A new
 * certificate is filled field by field, then given its extensions, and signed last, because the
 * signature covers everything set before it. Fallible steps pass through one check that throws,
 * while owning pointers release whatever was already allocated.
 */
#include "servers/X509Certificates.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace ruzovired::testing::x509 {
namespace {

struct BioFree {
    void operator()(BIO* bio) const { BIO_free_all(bio); }
};
struct ExtensionFree {
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
};

void requireOpenSsl(bool ok, const char* step) {
    if (!ok) {
        throw std::runtime_error(std::string("making a loopback certificate failed at ") + step);
    }
}

void addExtension(X509* certificate, X509* issuer, const Extension& extension) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Extensions derived from a certificate, such as key identifiers, read the issuer and subject
    // from this context, so the names and public key must be set beforehand.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, ExtensionFree> made(
        X509V3_EXT_conf_nid(nullptr, &context, extension.first, extension.second.c_str()));
    // X509_add_ext stores a copy, so `made` still frees its own; -1 appends, which keeps the
    // caller's order.
    requireOpenSsl(made != nullptr && X509_add_ext(certificate, made.get(), -1) == 1, "extension");
}

void setRandomSerial(X509* certificate) {
    unsigned char serial[8];
    requireOpenSsl(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit keeps the number from turning negative where long has 64 bits: a first
    // byte of 0xff becomes 0x7f.
    serial[0] &= 0x7f;
    long serialNumber = 0;
    for (const unsigned char byte : serial) {
        serialNumber = (serialNumber << 8) | byte;
    }
    requireOpenSsl(ASN1_INTEGER_set(X509_get_serialNumber(certificate), serialNumber) == 1, "serial");
}

template <typename Write>
std::string pemText(Write write) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    requireOpenSsl(bio != nullptr && write(bio.get()) == 1, "PEM");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The bytes belong to the BIO, so they are copied into the string before it is freed.
    return {data, static_cast<std::size_t>(length)};
}

}  // namespace

Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    requireOpenSsl(key != nullptr, "key");
    return key;
}

Certificate newCertificate(EVP_PKEY* key, const std::string& commonName,
                           const std::vector<Extension>& extensions, std::chrono::seconds lifetime,
                           X509* issuer, EVP_PKEY* issuerKey) {
    Certificate certificate(X509_new());
    requireOpenSsl(certificate != nullptr, "certificate");
    X509* x = certificate.get();
    // The field counts from zero, so 2 means version 3, which extensions require.
    requireOpenSsl(X509_set_version(x, 2) == 1, "version");
    setRandomSerial(x);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    // Counted from now, not from notBefore: a lifetime of 7200 seconds gives a window of three
    // hours.
    X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(lifetime.count()));
    requireOpenSsl(X509_set_pubkey(x, key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(x);
    requireOpenSsl(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                              reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                              -1, 0) == 1,
                   "subject");
    X509* signer = issuer != nullptr ? issuer : x;
    requireOpenSsl(X509_set_issuer_name(x, X509_get_subject_name(signer)) == 1, "issuer");
    for (const auto& extension : extensions) {
        addExtension(x, signer, extension);
    }
    // X509_sign returns the signature's length, hence the test for more than zero.
    requireOpenSsl(X509_sign(x, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return certificate;
}

std::string certificatePem(X509* certificate) {
    return pemText([certificate](BIO* bio) { return PEM_write_bio_X509(bio, certificate); });
}

std::string privateKeyPem(EVP_PKEY* key) {
    return pemText([key](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

}  // namespace ruzovired::testing::x509
