#pragma once

#include <string>
#include <vector>

namespace ruzovired::testing {

// One entry of a tar.gz that a test builds with libarchive.
struct UpdateTestEntry {
    enum class Kind { file, folder, symlink, hardLink, characterDevice, fifo };
    std::string path;
    Kind kind = Kind::file;
    // A file's bytes; the target of a symlink or hard link.
    std::string content;
    int mode = 0644;
};

// The tar.gz bytes of the entries, in order, owned by user and group 4321.
std::string makeUpdateTestArchive(const std::vector<UpdateTestEntry>& entries);

// A build as the package target lays it out: bin/OrvikRuzovired (a shell script that writes
// "relaunched <build>" into a file named "relaunched" three folders above itself, the root of a
// folder install) and share/orvik-ruzovired/Info.plist with that build and bundle id.
std::vector<UpdateTestEntry> updateTestBuild(const std::string& build,
                                             const std::string& bundleIdentifier = "ai.brenvale.ruzovired");

// An Info.plist with the bundle id and build.
std::string updateTestInfoPlist(const std::string& build, const std::string& bundleIdentifier);

}  // namespace ruzovired::testing
