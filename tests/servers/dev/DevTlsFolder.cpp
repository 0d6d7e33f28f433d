#include "servers/dev/DevTlsFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/AtomicFile.h"

namespace ruzovired::testing {
namespace {

void makePrivateFolder(const std::filesystem::path& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot make " + folder.string());
    }
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid()) {
        throw std::runtime_error(folder.string() + " is not a folder of this user");
    }
    if (chmod(folder.c_str(), 0700) != 0) {
        throw std::runtime_error("cannot make " + folder.string() + " private");
    }
}

}  // namespace

void DevTlsFolder::write(const std::filesystem::path& folder, const std::string& authorityPem,
                         const LoopbackCertificate& server) {
    makePrivateFolder(folder);
    writeFileAtomically(folder / keyFile, server.keyPem, 0600);
    writeFileAtomically(folder / certificateFile, server.certificatePem, 0644);
    writeFileAtomically(folder / authorityFile, authorityPem, 0644);
}

}  // namespace ruzovired::testing
