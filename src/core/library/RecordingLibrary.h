#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/LibraryCutoff.h"
#include "library/LibraryCutoffPlan.h"
#include "library/LibraryDeleteResult.h"
#include "library/LibrarySnapshot.h"
#include "library/RecordingLibraryError.h"

namespace ruzovired {

class RecordingStore;
class UserDefaults;
class ZoneCalendar;

// The storage warning threshold when the user has chosen none: 40 GB.
namespace LibraryThreshold {
inline constexpr std::int64_t defaultWarningBytes = 40'000'000'000;
}

// The recordings library over one recordings folder's store: what is on disk as rows, deletes of
// recordings and their transcripts, age cut-offs and plain-audio export. Keeps nothing between
// calls; every call reads the disk afresh on the caller's thread, each store step under the
// store's own lock. Store failures of a snapshot pass through; delete and export failures are
// RecordingLibraryError.
class RecordingLibrary {
  public:
    using Instant = std::chrono::system_clock::time_point;

    RecordingLibrary(std::shared_ptr<RecordingStore> store, std::int64_t warningThresholdBytes);
    // The threshold is the user's storage warning preference, read at every snapshot.
    RecordingLibrary(std::shared_ptr<RecordingStore> store, std::shared_ptr<const UserDefaults> defaults);

    const std::shared_ptr<RecordingStore>& store() const { return store_; }
    // At least 1.
    std::int64_t warningThresholdBytes() const;

    LibrarySnapshot snapshot(Instant now, const ZoneCalendar& calendar);
    // stillRecording before anything goes when any id is still being captured; partiallyDeleted at
    // the first deletion that fails.
    LibraryDeleteResult deleteIds(const std::vector<Uuid>& ids);
    LibraryDeleteResult deleteTranscripts(const std::vector<Uuid>& ids);
    // The rows sent or written up, not in flight, created before the instant, in row order.
    static std::vector<Uuid> idsOlderThan(Instant date, const LibrarySnapshot& snapshot);
    static LibraryCutoffPlan planCutoff(LibraryCutoff cutoff, const LibrarySnapshot& snapshot, Instant now,
                                        const ZoneCalendar& calendar);
    // The files written, "me" first; never replaces a file. exportFailed on any failure, with
    // nothing left behind. The names carry the creation time in the calendar's zone.
    std::vector<std::filesystem::path> exportRecording(const Uuid& id, const std::filesystem::path& folder,
                                                       const ZoneCalendar& calendar);

  private:
    std::vector<std::string> emptiedMeetings(const std::vector<std::string>& candidates);

    std::shared_ptr<RecordingStore> store_;
    std::function<std::int64_t()> threshold_;
};

}  // namespace ruzovired
