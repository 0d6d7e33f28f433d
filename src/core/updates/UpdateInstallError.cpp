/*
 * Builds the description of a failed install from its case when the error is constructed, and
 * keeps the case beside it. A refused entry gets a sentence in two parts: describeInstallFailure
 * names the entry and entryProblemText supplies the clause after the colon.
 */
#include "updates/UpdateInstallError.h"

#include <type_traits>

namespace ruzovired {
namespace {

// Each text is a clause without a capital or full stop, as it ends a longer sentence: the path
// "../x" with climbsOut gives: The update archive's entry "../x" was refused: its path climbs out
// with "..".
std::string entryProblemText(UpdateInstallError::EntryProblem problem) {
    switch (problem) {
        case UpdateInstallError::EntryProblem::unnamed:
            return "it has no usable name";
        case UpdateInstallError::EntryProblem::absolutePath:
            return "its path is absolute";
        case UpdateInstallError::EntryProblem::climbsOut:
            return "its path climbs out with \"..\"";
        case UpdateInstallError::EntryProblem::hardLink:
            return "it is a hard link";
        case UpdateInstallError::EntryProblem::notFileFolderOrLink:
            return "it is not a file, a folder or a symlink";
        case UpdateInstallError::EntryProblem::linkLeadsOut:
            return "it is a link leading out of the build";
    }
    // Reached for a value outside the enumerators, or for a new one without a case of its own.
    return "it is not allowed";
}

std::string describeInstallFailure(const UpdateInstallError::Case& which) {
    return std::visit(
        [](const auto& failure) -> std::string {
            using Failure = std::decay_t<decltype(failure)>;
            if constexpr (std::is_same_v<Failure, UpdateInstallError::RefusedEntry>) {
                return "The update archive's entry \"" + failure.path +
                       "\" was refused: " + entryProblemText(failure.problem);
            } else if constexpr (std::is_same_v<Failure, UpdateInstallError::Unreadable>) {
                return "The update archive couldn't be unpacked: " + failure.detail;
            } else if constexpr (std::is_same_v<Failure, UpdateInstallError::Incomplete>) {
                return "The update archive holds no " + failure.missing;
            } else if constexpr (std::is_same_v<Failure, UpdateInstallError::WrongBuild>) {
                // The found build is quoted, so an empty one still shows as "" before the offered
                // 4100.
                return "The update archive holds build \"" + failure.found + "\", not the offered " +
                       failure.expected;
            } else if constexpr (std::is_same_v<Failure, UpdateInstallError::WrongBundle>) {
                return "The update archive holds \"" + failure.found + "\", not " + failure.expected;
            } else {
                // FileSystem is the case left for this branch.
                return "The update couldn't be installed: " + failure.detail;
            }
        },
        which);
}

}  // namespace

// The text has to be made before the move, which may empty the strings it is built from.
UpdateInstallError::UpdateInstallError(Case which)
    : std::runtime_error(describeInstallFailure(which)), which_(std::move(which)) {}

}  // namespace ruzovired
