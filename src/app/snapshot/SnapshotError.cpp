/*
 * Builds the failures that end a snapshot run: each factory pairs a kind with its subject and a
 * finished message, and the private constructor hands that message to the runtime_error base for
 * what() to return.
 */
#include "snapshot/SnapshotError.h"

#include <cstring>
#include <utility>

namespace ruzovired {

SnapshotError::SnapshotError(Kind kind, std::string subject, int error, const std::string& description)
    : std::runtime_error(description), kind_(kind), subject_(std::move(subject)), error_(error) {}

SnapshotError SnapshotError::badAppearance(std::string value) {
    // The text is built before the call because value is moved into the subject there, and
    // arguments have no fixed order of evaluation; "blue" gives: --halo-appearance takes light or
    // dark, got "blue".
    const std::string description = "--halo-appearance takes light or dark, got \"" + value + "\"";
    return SnapshotError(Kind::badAppearance, std::move(value), 0, description);
}

SnapshotError SnapshotError::folderNotMade(const std::filesystem::path& folder, int error) {
    return SnapshotError(Kind::folderNotMade, folder.string(), error,
                         "could not create " + folder.string() + ": " + std::strerror(error));
}

SnapshotError SnapshotError::noPngData(std::string surface) {
    const std::string description = "no PNG data for " + surface;
    return SnapshotError(Kind::noPngData, std::move(surface), 0, description);
}

SnapshotError SnapshotError::fileNotWritten(const std::filesystem::path& file, int error) {
    return SnapshotError(Kind::fileNotWritten, file.string(), error,
                         "could not write " + file.string() + ": " + std::strerror(error));
}

}  // namespace ruzovired
