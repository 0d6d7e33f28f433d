/*
 * Answers folder questions from a map of declared folders and bookmark questions from a second
 * map, logging each question before looking it up. The lambdas read the maps at call time, so
 * folders and bookmarks declared after probe() was called are seen too. One mutex guards both maps
 * and the log.
 */
#include "storage/doubles/ScriptedRecordingsFolderProbe.h"

namespace ruzovired {

void ScriptedRecordingsFolderProbe::setFolder(const std::filesystem::path& path, Folder answers) {
    std::lock_guard lock(mutex_);
    // Declaring a path again replaces its answers. Paths are compared by their parts, not
    // resolved, so "/a" and "/a/" are separate entries.
    folders_[path] = answers;
}

void ScriptedRecordingsFolderProbe::setBookmark(const std::vector<std::uint8_t>& bookmark,
                                                std::optional<std::filesystem::path> resolvesTo) {
    std::lock_guard lock(mutex_);
    bookmarks_[bookmark] = std::move(resolvesTo);
}

ScriptedRecordingsFolderProbe::Folder ScriptedRecordingsFolderProbe::answers(
    const std::string& call, const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    calls_.push_back(call + " " + path.string());
    const auto found = folders_.find(path);
    // Only isDirectory is overridden; the other fields keep the defaults of Folder.
    return found == folders_.end() ? Folder{.isDirectory = false} : found->second;
}

RecordingsFolderProbe ScriptedRecordingsFolderProbe::probe() {
    return RecordingsFolderProbe{
        .isDirectory =
            [this](const std::filesystem::path& p) { return answers("isDirectory", p).isDirectory; },
        .isWritable = [this](const std::filesystem::path& p) { return answers("isWritable", p).isWritable; },
        .isReadOnlyVolume =
            [this](const std::filesystem::path& p) {
                return answers("isReadOnlyVolume", p).isReadOnlyVolume;
            },
        .isLocalVolume =
            [this](const std::filesystem::path& p) { return answers("isLocalVolume", p).isLocalVolume; },
        .resolveBookmark =
            [this](const std::vector<std::uint8_t>& bookmark) -> std::optional<std::filesystem::path> {
            std::lock_guard lock(mutex_);
            // The log gets the bare name, without the bookmark's bytes.
            calls_.push_back("resolveBookmark");
            const auto found = bookmarks_.find(bookmark);
            // An unknown bookmark and one scripted to resolve to nothing give the same empty
            // answer.
            return found == bookmarks_.end() ? std::nullopt : found->second;
        },
    };
}

std::vector<std::string> ScriptedRecordingsFolderProbe::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace ruzovired
