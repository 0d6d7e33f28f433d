#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace ruzovired {

class RecordingLibrary;
class RecordingPlayback;
class UserDefaults;

// The library and the player over one recordings folder's store, opened together.
struct LibraryStoreAccess {
    std::filesystem::path root;
    std::shared_ptr<RecordingLibrary> library;
    std::shared_ptr<RecordingPlayback> playback;

    // Where the recordings folder is now; throws when it cannot be told.
    using Resolver = std::function<std::filesystem::path()>;
    // Opens a store on a folder; throws when it cannot.
    using Opener = std::function<LibraryStoreAccess(const std::filesystem::path& root)>;

    // The folder the user's preference names, checked by the live probe (the default root for a
    // fallback).
    static Resolver liveResolver(std::shared_ptr<const UserDefaults> defaults);
    // A second store object on the folder with the keyring's key, the threshold from the
    // preference, and playback on the sound server.
    static Opener liveOpener(std::shared_ptr<const UserDefaults> defaults);
};

}  // namespace ruzovired
