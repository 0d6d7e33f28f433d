/*
 * Builds the list's row value from one recording's stored record. The status is settled first by
 * an ordered chain of rules, because the subtitle's wording and the presence of a reason line
 * depend on it. Optional texts pass through one trimming step, so a blank value and an absent one
 * look the same to readers of the row. The current time and the calendar come from the caller, and
 * nothing is kept between calls.
 */
#include "library/LibraryRow.h"

#include "library/LibraryCopy.h"
#include "library/LibraryFormat.h"
#include "storage/RecordingItem.h"
#include "support/Text.h"

namespace ruzovired {

namespace {

std::optional<std::string> libraryRowTrimmed(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    auto trimmed = trimWhitespace(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

bool libraryRowUploadIn(const RecordingItem& item, UploadPhase phase) {
    return item.upload && item.upload->phase == phase;
}

// The enrichment's title wins over the recording's own meeting title. A blank one counts as
// missing and falls through to the next, ending at the fixed untitled text.
std::string libraryRowTitle(const RecordingItem& item) {
    if (item.enrichment) {
        if (auto title = libraryRowTrimmed(item.enrichment->title)) {
            return *title;
        }
    }
    if (auto title = libraryRowTrimmed(item.meetingTitle)) {
        return *title;
    }
    return std::string(LibraryRow::untitled);
}

std::string libraryRowSubtitle(const RecordingItem& item, LibraryRowStatus status, LibraryRow::Instant now,
                               const ZoneCalendar& calendar) {
    auto subtitle = LibraryFormat::timestamp(item.createdAt, now, calendar) + " \u00b7 " +
                    LibraryFormat::duration(item.durationSeconds);
    if (item.transcriptEncryptedBytes >= 1) {
        subtitle += status == LibraryRowStatus::analysed ? " \u00b7 transcript stored"
                                                         : " \u00b7 meeting transcript stored";
    }
    return subtitle;
}

}  // namespace

// The first matching rule wins, so the order of the tests is part of the result. A recording
// without a meeting id is unmatched even if its upload failed, and an observer's stays observer
// even with a transcript stored. The unreadable status is not among the results.
LibraryRowStatus LibraryRow::resolveStatus(const RecordingItem& item) {
    if (trimWhitespace(item.meetingExternalId).empty()) {
        return LibraryRowStatus::unmatched;
    }
    if (item.role == RecordingRole::observer) {
        return LibraryRowStatus::observer;
    }
    if (item.role == RecordingRole::standDown || item.recovery == RecoveryOutcome::unuploadable ||
        item.recovery == RecoveryOutcome::abandoned) {
        return LibraryRowStatus::standDown;
    }
    if (item.ingestSucceeded) {
        return LibraryRowStatus::analysed;
    }
    // Tested before the stored transcript, so a finalized recording whose upload ended for good
    // shows as given up even when it holds transcript bytes. An unfinalized one skips this rule.
    if (item.isFinalized && libraryRowUploadIn(item, UploadPhase::terminal)) {
        return LibraryRowStatus::uploadGivenUp;
    }
    if (item.transcriptEncryptedBytes >= 1) {
        return LibraryRowStatus::analysed;
    }
    if (item.isRetryableParked()) {
        return LibraryRowStatus::uploadGivenUp;
    }
    // Placed after the transcript and parked tests: an unfinalized recording that meets either of
    // those is not reported as capturing.
    if (!item.isFinalized) {
        return LibraryRowStatus::capturing;
    }
    if (libraryRowUploadIn(item, UploadPhase::uploaded)) {
        return LibraryRowStatus::sent;
    }
    return LibraryRowStatus::pendingUpload;
}

// A refused re-link takes precedence over the upload's own error. The last line serves the
// remaining way to the given-up status, a parked recording without a terminal upload.
std::string LibraryRow::givenUpReason(const RecordingItem& item) {
    if (item.remintRefusedAt) {
        return std::string(LibraryCopy::remintRefusedReason);
    }
    if (libraryRowUploadIn(item, UploadPhase::terminal)) {
        return LibraryCopy::givenUpReason(item.upload->lastError);
    }
    return std::string(LibraryCopy::parkedElectionReason);
}

LibraryRow LibraryRow::make(const RecordingItem& item, std::int64_t onDiskBytes, Instant now,
                            const ZoneCalendar& calendar, std::vector<std::string> attendeeNames) {
    const auto status = resolveStatus(item);
    const auto externalId = libraryRowTrimmed(item.meetingExternalId);
    const auto& enrichment = item.enrichment;
    LibraryRow row{.id = item.id};
    row.title = libraryRowTitle(item);
    row.subtitle = libraryRowSubtitle(item, status, now, calendar);
    row.sizeText = LibraryFormat::size(onDiskBytes);
    row.status = status;
    row.onDiskBytes = onDiskBytes;
    row.createdAt = item.createdAt;
    // Worked out apart from the status, and the two can differ: a recording still running without
    // a meeting id is in flight while its status is unmatched.
    row.isInFlight = !item.isFinalized && !item.recovery;
    row.transcriptBytes = item.transcriptEncryptedBytes;
    if (status == LibraryRowStatus::uploadGivenUp) {
        row.reason = givenUpReason(item);
    }
    // Set whatever the status is, since statusLabel lets it override the status text.
    row.isRemintRefused = item.remintRefusedAt.has_value();
    // An end exists only once the recording is finalized; until then endedAt stays empty and a
    // reader must cope with a start alone.
    if (item.isFinalized) {
        row.endedAt = item.createdAt + std::chrono::seconds(item.durationSeconds);
    }
    row.meetingId = libraryRowTrimmed(item.meetingId);
    row.isOffCalendar = !externalId || item.meetingExternalId.starts_with("adhoc-");
    // Without enrichment these fields keep their defaults, and the empty enrichedAt is what makes
    // hasEnrichment false.
    if (enrichment) {
        row.companyName = libraryRowTrimmed(enrichment->companyName);
        row.companyLogoURL = libraryRowTrimmed(enrichment->companyLogoURL);
        row.dealName = libraryRowTrimmed(enrichment->dealName);
        row.dealStage = libraryRowTrimmed(enrichment->dealStage);
        row.isInternal = enrichment->isInternal;
        row.enrichedAt = enrichment->refreshedAt;
        if (enrichment->sourceCalendar) {
            row.calendarId = enrichment->sourceCalendar->id;
            row.calendarName = enrichment->sourceCalendar->name;
            row.calendarColorHex = enrichment->sourceCalendar->color;
            // Set only together with a source calendar, so an owner-only meeting without one
            // leaves the flag false.
            row.calendarOnlyMe = enrichment->visibility == MeetingVisibility::owner;
        }
    }
    row.attendeeNames = std::move(attendeeNames);
    row.followUps = item.notesFollowUps;
    row.meetingExternalId = externalId;
    return row;
}

std::string LibraryRow::statusLabel() const {
    if (isRemintRefused) {
        return std::string(unsendableLabel);
    }
    return std::string(statusDetail(status));
}

}  // namespace ruzovired
