/*
 * Stores a server certificate, its key and its authority's certificate as PEM files, and hands the
 * first two back to a later run if the three still belong together. reuse() judges the set as a
 * whole, so a single unusable file means that nothing is reused.
 */
#include "servers/dev/DevTlsFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "servers/X509Certificates.h"
#include "support/AtomicFile.h"

namespace ruzovired::testing {
namespace {

void makePrivateFolder(const std::filesystem::path& folder) {
    // Makes the last folder of the path only; its parent must exist.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot make " + folder.string());
    }
    struct stat status {};
    // lstat() sees a link itself where stat() would follow it. The test comes before chmod(),
    // which would change the link's target.
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid()) {
        throw std::runtime_error(folder.string() + " is not a folder of this user");
    }
    if (chmod(folder.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot make " + folder.string() + " private");
    }
}

std::optional<std::string> readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::unique_ptr<BIO, BioFree> memoryBio(const std::string& text) {
    // The BIO reads the string's own memory without copying it, so the text must outlive the BIO.
    return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

x509::Certificate readCertificate(const std::string& pem) {
    const auto bio = memoryBio(pem);
    // Reads the first certificate in the text, so in a chain the server's own has to come first.
    // Unreadable PEM gives null, which stillServes() tests for.
    return x509::Certificate(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Whether the key is the certificate's, the authority signed the certificate, and the certificate
// runs for at least another day.
bool stillServes(const std::string& authorityPem, const std::string& certificatePem,
                 const std::string& keyPem) {
    const auto keyBio = memoryBio(keyPem);
    const auto authority = readCertificate(authorityPem);
    const auto certificate = readCertificate(certificatePem);
    const x509::Key key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr) : nullptr);
    // Both OpenSSL checks can also return negative values for errors, hence the comparison with 1.
    if (!authority || !certificate || !key || X509_check_private_key(certificate.get(), key.get()) != 1 ||
        X509_verify(certificate.get(), X509_get0_pubkey(authority.get())) != 1) {
        return false;
    }
    std::time_t tomorrow = std::time(nullptr) + 24 * 3600;
    // The result is negative for an end at or before tomorrow and 0 for an unreadable time, so
    // both refuse: 23 hours left fails, 25 pass.
    return X509_cmp_time(X509_get0_notAfter(certificate.get()), &tomorrow) > 0;
}

}  // namespace

std::optional<LoopbackCertificate> DevTlsFolder::reuse(const std::filesystem::path& folder) {
    const auto authority = readText(folder / authorityFile);
    auto certificate = readText(folder / certificateFile);
    auto key = readText(folder / keyFile);
    if (!authority || !certificate || !key || !stillServes(*authority, *certificate, *key)) {
        return std::nullopt;
    }
    return LoopbackCertificate{std::move(*certificate), std::move(*key)};
}

void DevTlsFolder::write(const std::filesystem::path& folder, const std::string& authorityPem,
                         const LoopbackCertificate& server) {
    makePrivateFolder(folder);
    // Each file is replaced on its own. Should a run stop in between, the new key does not fit the
    // old certificate, or the old authority did not sign the new one, and reuse() turns the
    // mixture down.
    writeFileAtomically(folder / keyFile, server.keyPem, 0600);
    writeFileAtomically(folder / certificateFile, server.certificatePem, 0644);
    writeFileAtomically(folder / authorityFile, authorityPem, 0644);
}

}  // namespace ruzovired::testing
