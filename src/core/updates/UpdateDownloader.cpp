/*
 * Turns an offered candidate into a checked archive on disk. download() prepares the folder,
 * creates an empty file, streams the transfer into it, compares the length and then checks the
 * signature over a read-only mapping of the same descriptor. An UpdateArchiveFile takes the file
 * over before the first byte arrives, so an exception at a later step deletes it.
 */
#include "updates/UpdateDownloader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "support/FileError.h"
#include "support/PosixWrites.h"
#include "support/XdgPaths.h"
#include "updates/CurlUpdateFetch.h"
#include "updates/UpdateFetchError.h"

namespace ruzovired {
namespace {

// An error in creating the parents is dropped because mkdir then fails and reports its own. lstat
// does not follow links, so a symlink in the folder's place is refused, as is a folder of another
// user. The mode is compared because a folder that already existed, say with 0755, keeps its mode
// through mkdir.
void makePrivateFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw FileError(errno, "mkdir", folder);
    }
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0) {
        throw FileError(errno, "lstat", folder);
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid()) {
        throw FileError(ENOTDIR, "use as the updates folder", folder);
    }
    if ((status.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
        throw FileError(errno, "chmod", folder);
    }
}

// A file left by a run that ended mid-download is never reused: it goes, and the new one is made
// exclusively so that nothing else can be holding it.
FileDescriptor createArchiveFile(const std::filesystem::path& path) {
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw FileError(errno, "unlink", path);
    }
    // The same descriptor is written, mapped and later offered for reading, hence O_RDWR. O_EXCL
    // fails if the name reappeared after the unlink.
    FileDescriptor file(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen()) {
        throw FileError(errno, "open", path);
    }
    return file;
}

class ArchiveMapping {
  public:
    ArchiveMapping(int fd, std::size_t length, const std::filesystem::path& path) : length_(length) {
        // mmap refuses a length of zero, so nothing is mapped and bytes() gives an empty span.
        if (length_ == 0) {
            return;
        }
        address_ = mmap(nullptr, length_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (address_ == MAP_FAILED) {
            address_ = nullptr;
            throw FileError(errno, "mmap", path);
        }
    }
    ~ArchiveMapping() {
        if (address_ != nullptr) {
            munmap(address_, length_);
        }
    }
    ArchiveMapping(const ArchiveMapping&) = delete;
    ArchiveMapping& operator=(const ArchiveMapping&) = delete;

    std::span<const std::uint8_t> bytes() const {
        return {static_cast<const std::uint8_t*>(address_), length_};
    }

  private:
    void* address_ = nullptr;
    std::size_t length_;
};

}  // namespace

std::optional<std::filesystem::path> UpdateDownloader::defaultFolder() {
    const auto cache = xdg::appCacheDir();
    if (!cache) {
        return std::nullopt;
    }
    return *cache / "updates";
}

UpdateArchiveFile UpdateDownloader::download(const UpdateCandidate& candidate, std::stop_token stop) const {
    makePrivateFolder(folder_);
    const std::filesystem::path path = folder_ / (candidate.build + ".tar.gz");
    FileDescriptor descriptor = createArchiveFile(path);
    // Taken before the move below; the number stays valid while archive keeps the descriptor open.
    const int fd = descriptor.get();
    // From here the file belongs to the value, which removes it on every way out.
    UpdateArchiveFile archive(path, std::move(descriptor));
    const std::uint64_t announced = candidate.archive.length;
    int writeError = 0;
    try {
        curlUpdateFetch(
            candidate.archive.url.string(), announced,
            [fd, &writeError](std::string_view chunk) {
                writeError = writeAll(fd, chunk);
                return writeError == 0;
            },
            std::move(stop));
    } catch (const UpdateFetchError& failure) {
        // The limit given to the transfer was the announced length, so passing it means the feed
        // and the file disagree.
        if (std::holds_alternative<UpdateFetchError::TooLarge>(failure.which())) {
            throw UpdateVerificationError(UpdateVerificationError::LengthMismatch{announced});
        }
        // Non-zero only when a write failed, which tells a disk failure from a network one.
        if (writeError != 0) {
            throw FileError(writeError, "write", path);
        }
        throw;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        throw FileError(errno, "fstat", path);
    }
    // Catches a body that came up short. It must precede the mapping: reading mapped pages that
    // lie wholly past the end of a file raises SIGBUS.
    if (static_cast<std::uint64_t>(status.st_size) != announced) {
        throw UpdateVerificationError(UpdateVerificationError::LengthMismatch{announced});
    }
    const ArchiveMapping mapping(fd, static_cast<std::size_t>(announced), path);
    key_.verify(mapping.bytes(), candidate.archive.signature, UpdateVerificationError::Subject::archive);
    return archive;
}

}  // namespace ruzovired
