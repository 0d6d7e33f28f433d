#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "library/LibraryRow.h"

namespace ruzovired {

class RecordedMeetingsModel;
class RecordingStore;
class UserDefaults;

// The meetings this computer holds a finished recording of, and the library's rows behind the
// stuck-upload card and the menu's unsendable notice. Each refresh reads the store's listing (the
// pending-upload summary is published from it) and, only while an upload failed or can never be
// sent, the library's rows, which read every recording's folder. A store or library that cannot be
// read leaves what was known. Main thread only, owned by the central model, which must outlive it.
// Throws std::invalid_argument without the clock or the library's rows; past that it never throws.
class RecordedMeetings final {
  public:
    using Instant = std::chrono::system_clock::time_point;
    // The library's rows of every recording in the store, now; throws when they cannot be read.
    using LibraryRows =
        std::function<std::vector<LibraryRow>(const std::shared_ptr<RecordingStore>& store, Instant now)>;
    struct Dependencies {
        std::function<Instant()> now;
        // Nothing: no mention is remembered, so every unsendable recording is mentioned again.
        std::shared_ptr<UserDefaults> defaults;
        LibraryRows libraryRows;
    };

    // The upper-case ids of the unsendable recordings already mentioned, as one JSON list.
    static constexpr std::string_view unsendableMentionedIdsKey = "unsendableMentionedIds";
    // The threshold the snapshot is taken with; the rows do not depend on it.
    static constexpr std::int64_t libraryRowsWarningThresholdBytes = 40'000'000'000;

    // The model must outlive the flow.
    RecordedMeetings(Dependencies dependencies, RecordedMeetingsModel& model);

    void refresh();
    // The library's rows of every recording; nothing without a store or when they cannot be read.
    std::optional<std::vector<LibraryRow>> librarySnapshotRows() const;
    // The meetings with a finalized recording, as of the last refresh.
    const std::set<std::string>& ids() const { return ids_; }
    void setIds(std::set<std::string> ids);
    // The rows whose upload was given up for another reason than a refused re-mint, oldest first.
    const std::vector<LibraryRow>& stuckUploadRows() const { return stuckUploadRows_; }
    // Remembers the published notice as mentioned and takes it away.
    void markUnsendableNoticeShown();

    // A library snapshot over the store, in the current calendar: the rows in production.
    static std::vector<LibraryRow> snapshotRows(const std::shared_ptr<RecordingStore>& store, Instant now);
    static std::optional<LibraryRow> unsendableNotice(const std::vector<LibraryRow>& rows,
                                                      const std::set<std::string>& mentioned);
    static std::vector<LibraryRow> stuckRows(const std::vector<LibraryRow>& rows);

  private:
    std::set<std::string> unsendableMentionedIds() const;

    Dependencies deps_;
    RecordedMeetingsModel& model_;
    std::set<std::string> ids_;
    std::vector<LibraryRow> stuckUploadRows_;
};

}  // namespace ruzovired
