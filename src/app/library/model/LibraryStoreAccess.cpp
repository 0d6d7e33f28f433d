/*
 * Builds the two callbacks through which the library model finds the recordings folder and opens
 * it. Each callback shares ownership of the preferences, so it can outlive its creator.
 */
#include "library/model/LibraryStoreAccess.h"

#include "library/PulseRecordingPlayerFactory.h"
#include "library/RecordingLibrary.h"
#include "library/RecordingPlayback.h"
#include "storage/KeychainRecordingKeyStore.h"
#include "storage/RecordingStore.h"
#include "storage/RecordingsFolder.h"
#include "storage/RecordingsFolderProbe.h"

namespace ruzovired {

LibraryStoreAccess::Resolver LibraryStoreAccess::liveResolver(std::shared_ptr<const UserDefaults> defaults) {
    // The preference is read on each call, not when the resolver is made, so a changed folder
    // shows up at the next call.
    return [defaults = std::move(defaults)] {
        return RecordingsFolder::current(*defaults, RecordingsFolderProbe::live()).audioRoot();
    };
}

LibraryStoreAccess::Opener LibraryStoreAccess::liveOpener(std::shared_ptr<const UserDefaults> defaults) {
    return [defaults = std::move(defaults)](const std::filesystem::path& root) {
        // Library and playback share this one store object, which each opening creates anew.
        auto store = std::make_shared<RecordingStore>(root, KeychainRecordingKeyStore::system());
        return LibraryStoreAccess{
            .root = root,
            .library = std::make_shared<RecordingLibrary>(store, defaults),
            .playback = std::make_shared<RecordingPlayback>(store, PulseRecordingPlayerFactory::live())};
    };
}

}  // namespace ruzovired
