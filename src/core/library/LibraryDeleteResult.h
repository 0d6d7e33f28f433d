#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ruzovired {

// What one delete run did: how many recordings (or transcripts) went, the bytes that freed, and the
// meetings left without any recording on this computer (each once per deleted recording of it).
struct LibraryDeleteResult {
    std::int64_t deletedCount = 0;
    std::int64_t freedBytes = 0;
    std::vector<std::string> meetingExternalIds{};

    bool operator==(const LibraryDeleteResult&) const = default;
};

}  // namespace ruzovired
