#pragma once

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "notifications/decisions/MeetingDecision.h"

namespace ruzovired {

// The user's answers to meeting prompts, one per meeting external id, in "meeting-decisions.json".
// A value holding only the file's location: every operation reads the file afresh under one
// process-wide lock and every change rewrites the whole file atomically (mode 0600, folder 0700),
// so any thread may call it. An answer counts only while it is younger than `retention`.
//
// Reads never fail: a missing file is no answers, an entry that does not decode is skipped and
// logged, a file that cannot be read at all is no answers. Before a change replaces such a file it
// is set aside as "meeting-decisions.json.unreadable" (".1", ... when taken). `record` and `forget`
// throw FileError when the file cannot be written or set aside (the old file then stays), or when
// it is written but cannot be excluded from backups. An empty location (no data folder) keeps
// nothing: it reads as no answers and every change throws.
class MeetingDecisionStore {
  public:
    using Instant = std::chrono::system_clock::time_point;

    static constexpr std::chrono::seconds retention{129'600};
    static constexpr std::string_view fileName = "meeting-decisions.json";

    explicit MeetingDecisionStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

    // "$XDG_DATA_HOME/ai.brenvale.ruzovired/meeting-decisions.json"; FileError when there is no data
    // folder to be had. Creates nothing.
    static std::filesystem::path defaultFileURL();

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The meetings with a live answer of either kind.
    std::set<std::string> answered(Instant now) const;
    // The meetings whose live answer is a skip.
    std::set<std::string> skipped(Instant now) const;
    // Replaces the meeting's answer and drops the answers older than `retention` at `at`.
    void record(MeetingDecision decision, const std::string& meetingId, Instant at) const;
    // Removes the meeting's answer; writes nothing when it had none.
    void forget(const std::string& meetingId) const;
    // Removes the file; never fails.
    void deleteAll() const;

  private:
    std::filesystem::path fileURL_;
};

}  // namespace ruzovired
