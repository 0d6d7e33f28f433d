/*
 * Decides which folder recordings are written to, from the saved choice, the default root and the
 * checks of a probe. A choice first becomes a candidate location, is compared with the default
 * root as text, and only then is tested. The result is one variant value that the accessors read.
 * A refused candidate is no error: it yields the default root together with the reason.
 */
#include "storage/RecordingsFolder.h"

#include <string>
#include <system_error>

#include "settings/RuzoviredSettings.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingsFolderProbe.h"

namespace ruzovired {

namespace {

// Relative to the working folder, as a file URL made from a path is; left as it is when there is none.
std::filesystem::path absolutePath(const std::filesystem::path& path) {
    // With an error code the call reports a working folder that cannot be read instead of
    // throwing.
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute;
}

// "." and ".." taken out and no trailing separator, as a standardized file URL's path.
std::string standardizedPath(const std::filesystem::path& path) {
    auto text = absolutePath(path).lexically_normal().string();
    // Stopping at one character keeps the root "/" intact; "/a/b/../c/" is normalized to "/a/c/"
    // and leaves as "/a/c".
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

std::filesystem::path candidateLocation(const RecordingsFolderChoice& choice,
                                        const RecordingsFolderProbe& probe) {
    // A bookmark counts only when the probe has a resolver and that resolver returns a location;
    // otherwise the path decides.
    if (choice.bookmark && probe.resolveBookmark) {
        if (auto resolved = probe.resolveBookmark(*choice.bookmark)) {
            return *resolved;
        }
    }
    return absolutePath(choice.path);
}

std::optional<RecordingsFolder::Unavailable> refusal(const std::filesystem::path& candidate,
                                                     const RecordingsFolderProbe& probe) {
    using Unavailable = RecordingsFolder::Unavailable;
    if (!probe.isDirectory(candidate)) {
        return Unavailable::missing;
    }
    if (!probe.isLocalVolume(candidate)) {
        return Unavailable::networkVolume;
    }
    // Asked before writability, so that a read-only volume gets its own reason rather than
    // notWritable.
    if (probe.isReadOnlyVolume(candidate)) {
        return Unavailable::readOnlyVolume;
    }
    if (probe.isWritable(candidate)) {
        return std::nullopt;
    }
    return Unavailable::notWritable;
}

}  // namespace

const std::filesystem::path& RecordingsFolder::audioRoot() const {
    if (const auto* fallback = std::get_if<Fallback>(&value_)) {
        return fallback->defaultRoot;
    }
    if (const auto* chosen = std::get_if<Chosen>(&value_)) {
        return chosen->url;
    }
    return std::get<Default>(value_).url;
}

std::optional<RecordingsFolder::Unavailable> RecordingsFolder::unavailable() const {
    if (const auto* fallback = std::get_if<Fallback>(&value_)) {
        return fallback->reason;
    }
    return std::nullopt;
}

RecordingsFolder RecordingsFolder::resolve(const std::optional<RecordingsFolderChoice>& choice,
                                           const std::filesystem::path& defaultRoot,
                                           const RecordingsFolderProbe& probe) {
    if (!choice) {
        return RecordingsFolder(Default{defaultRoot});
    }
    auto candidate = candidateLocation(*choice, probe);
    // With the default root "/a/rec", a choice of "/a/x/../rec/" ends here without touching the
    // probe. Only text is compared, so a symbolic link to the default root goes on to the checks.
    if (standardizedPath(candidate) == standardizedPath(defaultRoot)) {
        return RecordingsFolder(Default{defaultRoot});
    }
    if (const auto reason = refusal(candidate, probe)) {
        return RecordingsFolder(Fallback{defaultRoot, std::move(candidate), *reason});
    }
    return RecordingsFolder(Chosen{std::move(candidate)});
}

RecordingsFolder RecordingsFolder::current(const UserDefaults& defaults, const RecordingsFolderProbe& probe) {
    const auto settings = RuzoviredSettings::load(defaults);
    return resolve(settings.recordingsFolder, RecordingStore::defaultRoot(), probe);
}

}  // namespace ruzovired
