/*
 * Searches the regular files of a folder tree for a byte run and stops at the first hit.
 * folderContains walks the tree and turns away an empty needle before fileContains, which slides a
 * window over one file, relies on there being at least one byte.
 */
#include "storage/KeyMaterialScan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <openssl/crypto.h>

#include "support/FileDescriptor.h"

namespace ruzovired::KeyMaterialScan {
namespace {

constexpr std::size_t kBlockByteCount = 1 << 16;

// Reads the file block by block, keeping the last needle-length-minus-one bytes of each block in
// front of the next, so a run split between two reads is still seen.
bool fileContains(const std::filesystem::path& path, std::span<const std::uint8_t> needle) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) {
        return false;
    }
    // For an empty needle this would wrap around to a huge size.
    const std::size_t keep = needle.size() - 1;
    std::vector<std::uint8_t> window(keep + kBlockByteCount);
    std::size_t held = 0;
    bool found = false;
    while (!found) {
        const ssize_t got = ::read(file.get(), window.data() + held, kBlockByteCount);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        const std::size_t filled = held + static_cast<std::size_t>(got);
        const auto* begin = window.data();
        found = std::search(begin, begin + filled, needle.begin(), needle.end()) != begin + filled;
        // With a 32-byte needle, keep is 31: after a full block the last 31 bytes move to the
        // front and the next read lands behind them. A short read of 10 bytes is held whole.
        held = std::min(keep, filled);
        std::memmove(window.data(), begin + filled - held, held);
    }
    // The window may have held the key itself, so it is wiped before its memory is freed.
    OPENSSL_cleanse(window.data(), window.size());
    return found;
}

}  // namespace

bool folderContains(const std::filesystem::path& folder, std::span<const std::uint8_t> needle) {
    if (needle.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::recursive_directory_iterator entries(
        folder, std::filesystem::directory_options::skip_permission_denied, error);
    for (; !error && entries != std::filesystem::recursive_directory_iterator(); entries.increment(error)) {
        std::error_code statusError;
        if (entries->symlink_status(statusError).type() == std::filesystem::file_type::regular &&
            fileContains(entries->path(), needle)) {
            return true;
        }
    }
    return false;
}

}  // namespace ruzovired::KeyMaterialScan
