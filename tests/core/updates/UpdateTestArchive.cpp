#include "UpdateTestArchive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <memory>
#include <stdexcept>

namespace ruzovired::testing {
namespace {

struct TestArchiveWriterDeleter {
    void operator()(struct archive* writer) const { archive_write_free(writer); }
};
struct TestArchiveEntryDeleter {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// Entries belong to a user who is nobody here, so a restored owner would show.
constexpr int kUpdateTestStranger = 4321;

void describeTestEntry(archive_entry* entry, const UpdateTestEntry& wanted) {
    using Kind = UpdateTestEntry::Kind;
    archive_entry_set_pathname(entry, wanted.path.c_str());
    archive_entry_set_perm(entry, static_cast<mode_t>(wanted.mode));
    archive_entry_set_uid(entry, kUpdateTestStranger);
    archive_entry_set_gid(entry, kUpdateTestStranger);
    switch (wanted.kind) {
        case Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(wanted.content.size()));
            break;
        case Kind::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, wanted.content.c_str());
            break;
        case Kind::hardLink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, wanted.content.c_str());
            archive_entry_set_size(entry, 0);
            break;
        case Kind::characterDevice:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        case Kind::fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
    }
}

la_ssize_t collectTestArchive(struct archive*, void* context, const void* data, size_t length) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), length);
    return static_cast<la_ssize_t>(length);
}

}  // namespace

std::string makeUpdateTestArchive(const std::vector<UpdateTestEntry>& entries) {
    std::string bytes;
    const std::unique_ptr<struct archive, TestArchiveWriterDeleter> writer(archive_write_new());
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_add_filter_gzip(writer.get());
    if (archive_write_open2(writer.get(), &bytes, nullptr, collectTestArchive, nullptr, nullptr) !=
        ARCHIVE_OK) {
        throw std::runtime_error("archive_write_open2 failed");
    }
    for (const auto& wanted : entries) {
        const std::unique_ptr<archive_entry, TestArchiveEntryDeleter> entry(archive_entry_new());
        describeTestEntry(entry.get(), wanted);
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) {
            throw std::runtime_error(std::string("archive_write_header: ") +
                                     archive_error_string(writer.get()));
        }
        if (wanted.kind == UpdateTestEntry::Kind::file && !wanted.content.empty()) {
            archive_write_data(writer.get(), wanted.content.data(), wanted.content.size());
        }
    }
    archive_write_close(writer.get());
    return bytes;
}

std::string updateTestInfoPlist(const std::string& build, const std::string& bundleIdentifier) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleIdentifier</key>\n\t<string>" +
           bundleIdentifier +
           "</string>\n"
           "\t<key>CFBundleVersion</key>\n\t<string>" +
           build + "</string>\n</dict>\n</plist>\n";
}

std::vector<UpdateTestEntry> updateTestBuild(const std::string& build, const std::string& bundleIdentifier) {
    using Kind = UpdateTestEntry::Kind;
    const std::string script =
        "#!/bin/sh\necho \"relaunched " + build + " $*\" > \"$(dirname \"$0\")/../../../relaunched\"\n";
    return {
        {"bin", Kind::folder, "", 0755},
        {"bin/OrvikRuzovired", Kind::file, script, 0755},
        {"share", Kind::folder, "", 0755},
        {"share/orvik-ruzovired", Kind::folder, "", 0755},
        {"share/orvik-ruzovired/Info.plist", Kind::file, updateTestInfoPlist(build, bundleIdentifier), 0644},
    };
}

}  // namespace ruzovired::testing
