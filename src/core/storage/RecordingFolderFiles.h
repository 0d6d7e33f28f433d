#pragma once

#include <filesystem>
#include <string_view>

#include "storage/RecordingItem.h"

namespace ruzovired {

// What the recording store's parts (the store, its side files, staging and recovery) agree on
// about a recording's folder. Plain functions; safe from any thread.
inline constexpr std::string_view kRecordingMetaFile = "meta.json";
inline constexpr std::string_view kRecordingTranscriptFile = "transcript.aenc";
inline constexpr std::string_view kRecordingPeopleFile = "people.sealed";

// Whether anything (file, folder or symbolic link, which is not followed) stands at the path.
bool entryExists(const std::filesystem::path& path);

// Whether the record names the key its files were sealed with.
bool hasFingerprint(const RecordingItem& item);

}  // namespace ruzovired
