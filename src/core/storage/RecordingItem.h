#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/encoding/ChannelFill.h"
#include "capture/encoding/ChannelPauses.h"
#include "capture/encoding/ChannelTrimStats.h"
#include "meetings/MeetingEnrichment.h"
#include "storage/AvailabilityReportState.h"
#include "storage/RecordingChannel.h"
#include "storage/RecordingCodec.h"
#include "storage/RecordingRole.h"
#include "storage/RecoveryOutcome.h"
#include "storage/SendBlock.h"
#include "support/Uuid.h"
#include "upload/UploadState.h"

namespace ruzovired {

// Everything about one recording besides its audio: identity and meeting, capture progress and the
// sizes of its sealed files, the key it was sealed with, the election, the upload, launch recovery,
// the send block, the discard and notes stamps and the meeting's details. Kept as "meta.json" in the
// recording's folder; the recording store is its only writer.
//
// JSON: one compact object, keys in the order of the fields below, absent optionals left out, dates
// "YYYY-MM-DDTHH:MM:SSZ" (whole seconds), "/" written "\/". Reading is strict: the ten fields without
// std::optional must be there and not null, every value must have its type and range, enumerations
// their known texts; unknown keys are ignored (and so vanish at the next write).
struct RecordingItem {
    using Instant = std::chrono::system_clock::time_point;

    Uuid id;
    std::string meetingExternalId{};
    std::optional<std::string> meetingTitle{};
    std::optional<Uuid> uploadId{};
    Instant createdAt{};
    std::optional<Instant> finalizedAt{};
    std::int64_t durationSeconds = 0;
    RecordingCodec codec = RecordingCodec::aacLcSpeech;
    std::int64_t meEncryptedBytes = 0;
    std::int64_t themEncryptedBytes = 0;
    std::int64_t transcriptEncryptedBytes = 0;
    bool isFinalized = false;
    bool ingestSucceeded = false;
    std::optional<std::string> keyFingerprint{};
    std::optional<RecordingRole> role{};
    std::optional<ChannelTrimStats> meTrim{};
    std::optional<ChannelTrimStats> themTrim{};
    std::optional<ChannelFill> meFill{};
    std::optional<ChannelPauses> mePauses{};
    std::optional<ChannelPauses> themPauses{};
    std::optional<std::string> authorizationId{};
    std::optional<std::string> meetingId{};
    std::optional<std::string> attendeeSetHash{};
    std::optional<UploadState> upload{};
    std::optional<AvailabilityReportState> report{};
    std::optional<RecoveryOutcome> recovery{};
    std::optional<Instant> recoveredAt{};
    std::optional<std::vector<RecordingChannel>> recoveryDroppedChannels{};
    std::optional<Instant> remintRefusedAt{};
    std::optional<SendBlock> sendBlocked{};
    std::optional<Instant> discardedAt{};
    std::optional<Instant> notesAnnouncedAt{};
    std::optional<std::int64_t> notesFollowUps{};
    std::optional<MeetingEnrichment> enrichment{};

    // Capture may still write: not finalized and not judged by launch recovery.
    bool isCaptureLive() const;
    // A finalized recording the election parked quietly that may be offered for another try.
    bool isRetryableParked() const;
    // The three byte counts added; saturates at the 64-bit limit (only a damaged record gets there).
    std::int64_t totalEncryptedBytes() const;
    bool hasAnyChannel() const;

    // strictjson::EncodingError when a side-data value holds a non-finite number.
    std::string toJson() const;
    // strictjson::DecodingError when the text is not a record by the rules above.
    static RecordingItem fromJson(std::string_view text);

    bool operator==(const RecordingItem&) const = default;
};

}  // namespace ruzovired
