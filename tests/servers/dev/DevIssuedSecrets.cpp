#include "servers/dev/DevIssuedSecrets.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>

#include "support/PosixWrites.h"

namespace ruzovired::testing {

DevIssuedSecrets::DevIssuedSecrets(const std::filesystem::path& file)
    : file_(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    // An existing file keeps its mode through O_CREAT; secrets go only into a private one.
    if (!file_.isOpen() || ::fchmod(file_.get(), 0600) != 0) {
        throw std::runtime_error("cannot write the secrets file " + file.string());
    }
}

void DevIssuedSecrets::note(std::string_view kind, std::string_view value) {
    std::string line(kind);
    line.push_back(' ');
    line.append(value);
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    (void)writeAll(file_.get(), line);
}

}  // namespace ruzovired::testing
