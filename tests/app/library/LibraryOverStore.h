#pragma once

#include <filesystem>
#include <memory>

#include "library/RecordingLibrary.h"
#include "library/RecordingPlayback.h"
#include "library/doubles/ScriptedRecordingAudioPlayerFactory.h"
#include "library/model/LibraryStoreAccess.h"
#include "storage/RecordingStore.h"

namespace ruzovired::testing {

// What the library window opens over one store a test already holds: its library (a 40 GB
// threshold) and playback through scripted players.
inline LibraryStoreAccess libraryOverStore(const std::filesystem::path& root,
                                           std::shared_ptr<RecordingStore> store,
                                           std::shared_ptr<ScriptedRecordingAudioPlayerFactory> players =
                                               std::make_shared<ScriptedRecordingAudioPlayerFactory>()) {
    return LibraryStoreAccess{.root = root,
                              .library = std::make_shared<RecordingLibrary>(store, 40'000'000'000),
                              .playback = std::make_shared<RecordingPlayback>(store, std::move(players))};
}

}  // namespace ruzovired::testing
