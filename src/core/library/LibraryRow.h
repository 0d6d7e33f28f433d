#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/LibraryRowStatus.h"
#include "support/Uuid.h"

namespace ruzovired {

class ZoneCalendar;
struct RecordingItem;

// The value that stands for one recording kept on this computer wherever recordings are listed: its
// shown texts, sizes, dates, the facts copied from the meeting's enrichment and its status. A plain
// value, equal when all 27 fields are; built by pure rules from a recording's record, usable from any
// thread.
struct LibraryRow {
    using Instant = std::chrono::system_clock::time_point;

    Uuid id;
    std::string title{};
    std::string subtitle{};
    std::string sizeText{};
    LibraryRowStatus status = LibraryRowStatus::pendingUpload;
    std::int64_t onDiskBytes = 0;
    std::optional<Instant> createdAt{};
    bool isInFlight = false;
    std::int64_t transcriptBytes = 0;
    std::optional<std::string> reason{};
    bool isRemintRefused = false;
    std::optional<Instant> endedAt{};
    std::optional<std::string> meetingId{};
    bool isOffCalendar = false;
    std::optional<std::string> companyName{};
    std::optional<std::string> companyLogoURL{};
    std::optional<std::string> dealName{};
    std::optional<std::string> dealStage{};
    bool isInternal = false;
    std::vector<std::string> attendeeNames{};
    std::optional<std::int64_t> followUps{};
    std::optional<Instant> enrichedAt{};
    std::optional<std::string> calendarId{};
    std::optional<std::string> calendarName{};
    std::optional<std::string> calendarColorHex{};
    bool calendarOnlyMe = false;
    std::optional<std::string> meetingExternalId{};

    static constexpr std::string_view untitled = "Untitled recording";
    static constexpr std::string_view unreadableTitle = "Unreadable recording";

    // The row of one readable recording; `now` and the calendar decide "Today" and "Yesterday".
    static LibraryRow make(const RecordingItem& item, std::int64_t onDiskBytes, Instant now,
                           const ZoneCalendar& calendar, std::vector<std::string> attendeeNames);
    static LibraryRowStatus resolveStatus(const RecordingItem& item);
    // The reason line of a row whose upload was given up.
    static std::string givenUpReason(const RecordingItem& item);

    // "Can't be sent" for a refused re-link, whatever the status; else the status's own text.
    std::string statusLabel() const;
    bool hasEnrichment() const { return enrichedAt.has_value(); }
    bool hasTranscript() const { return transcriptBytes > 0; }
    const std::optional<Instant>& startedAt() const { return createdAt; }

    bool operator==(const LibraryRow&) const = default;
};

}  // namespace ruzovired
