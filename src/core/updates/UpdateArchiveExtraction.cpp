#include "updates/UpdateArchiveExtraction.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "updates/UpdateInstallError.h"

namespace ruzovired {
namespace {

using EntryProblem = UpdateInstallError::EntryProblem;

struct ArchiveReaderDeleter {
    void operator()(archive* reader) const { archive_read_free(reader); }
};
struct ArchiveWriterDeleter {
    void operator()(archive* writer) const { archive_write_free(writer); }
};

// Owners are left out (the files become this user's); timestamps are kept. Absolute paths cannot
// be refused by the writer itself, since every entry is written by its absolute place inside the
// staging folder: the entry's own path is checked for that before it is placed.
constexpr int kUpdateExtractFlags =
    ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS;

[[noreturn]] void refuseEntry(std::string path, EntryProblem problem) {
    throw UpdateInstallError(UpdateInstallError::RefusedEntry{std::move(path), problem});
}

[[noreturn]] void failUnpacking(archive* handle) {
    const char* text = archive_error_string(handle);
    throw UpdateInstallError(UpdateInstallError::Unreadable{text != nullptr ? text : "unknown error"});
}

// The entry's path inside the staging folder, "./" prefixes dropped; nothing for the top folder
// itself. Refuses absolute paths and any ".." step.
std::optional<std::filesystem::path> stagedRelativePath(const std::string& name) {
    const std::filesystem::path path(name);
    if (path.is_absolute()) {
        refuseEntry(name, EntryProblem::absolutePath);
    }
    std::filesystem::path relative;
    for (const auto& part : path) {
        if (part == "..") {
            refuseEntry(name, EntryProblem::climbsOut);
        }
        if (!part.empty() && part != ".") {
            relative /= part;
        }
    }
    if (relative.empty()) {
        return std::nullopt;
    }
    return relative;
}

// A link may climb with leading ".." steps no higher than the staging folder, then only descend:
// a ".." after a name could climb out of a folder reached through another link.
bool linkStaysInside(const std::filesystem::path& entry, const std::string& target) {
    const std::filesystem::path path(target);
    if (target.empty() || path.is_absolute()) {
        return false;
    }
    auto depth = static_cast<long>(std::distance(entry.begin(), entry.end())) - 1;
    bool descending = false;
    for (const auto& part : path) {
        if (part == "..") {
            if (descending || --depth < 0) {
                return false;
            }
        } else if (!part.empty() && part != ".") {
            descending = true;
        }
    }
    return true;
}

void checkEntryKind(archive_entry* entry, const std::string& name, const std::filesystem::path& relative) {
    if (archive_entry_hardlink(entry) != nullptr) {
        refuseEntry(name, EntryProblem::hardLink);
    }
    switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
        case AE_IFDIR:
            return;
        case AE_IFLNK: {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !linkStaysInside(relative, target)) {
                refuseEntry(name, EntryProblem::linkLeadsOut);
            }
            return;
        }
        default:
            refuseEntry(name, EntryProblem::notFileFolderOrLink);
    }
}

void copyEntryData(archive* reader, archive* writer) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) {
            return;
        }
        if (status < ARCHIVE_WARN) {
            failUnpacking(reader);
        }
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) {
            failUnpacking(writer);
        }
    }
}

void writeEntry(archive* reader, archive* writer, archive_entry* entry,
                const std::filesystem::path& staging) {
    const char* rawName = archive_entry_pathname(entry);
    if (rawName == nullptr || *rawName == '\0') {
        refuseEntry(rawName == nullptr ? std::string() : rawName, EntryProblem::unnamed);
    }
    const std::string name(rawName);
    const auto relative = stagedRelativePath(name);
    checkEntryKind(entry, name, relative.value_or(std::filesystem::path(".")));
    if (!relative) {
        return;  // the archive's own top folder: the staging folder stands for it
    }
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
    archive_entry_set_pathname(entry, (staging / *relative).c_str());
    if (archive_write_header(writer, entry) < ARCHIVE_WARN) {
        failUnpacking(writer);
    }
    if (archive_entry_filetype(entry) == AE_IFREG) {
        copyEntryData(reader, writer);
    }
    if (archive_write_finish_entry(writer) < ARCHIVE_WARN) {
        failUnpacking(writer);
    }
}

}  // namespace

void extractUpdateArchive(const UpdateArchiveFile& file, const std::filesystem::path& staging) {
    const std::unique_ptr<archive, ArchiveReaderDeleter> reader(archive_read_new());
    const std::unique_ptr<archive, ArchiveWriterDeleter> writer(archive_write_disk_new());
    if (!reader || !writer) {
        throw UpdateInstallError(UpdateInstallError::Unreadable{"libarchive could not start"});
    }
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_gzip(reader.get());
    archive_write_disk_set_options(writer.get(), kUpdateExtractFlags);
    if (lseek(file.descriptor(), 0, SEEK_SET) != 0 ||
        archive_read_open_fd(reader.get(), file.descriptor(), 64 * 1024) != ARCHIVE_OK) {
        failUnpacking(reader.get());
    }
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        if (status < ARCHIVE_WARN) {
            failUnpacking(reader.get());
        }
        writeEntry(reader.get(), writer.get(), entry, staging);
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
        failUnpacking(writer.get());
    }
}

}  // namespace ruzovired
