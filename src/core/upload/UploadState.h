#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/RecordingChannel.h"
#include "support/StrictJson.h"
#include "upload/ChannelUpload.h"
#include "upload/UploadPhase.h"

namespace ruzovired {

// The persisted progress of a recording's upload, kept in its metadata under "upload". A plain value:
// the queries below are pure and read no clock of their own.
struct UploadState {
    using Instant = std::chrono::system_clock::time_point;

    UploadPhase phase = UploadPhase::pending;
    std::optional<ChannelUpload> me{};
    std::optional<ChannelUpload> them{};
    std::int64_t attempt = 0;
    std::optional<std::int64_t> healAttempts{};
    std::optional<std::string> lastError{};
    std::optional<Instant> notBefore{};

    // Whether the upload may run at `now`: only pending, uploading and awaitingReupload ever are,
    // and then not before notBefore (exactly at it, it is due).
    bool isDue(Instant now) const;
    const std::optional<ChannelUpload>& channel(RecordingChannel which) const;
    void setChannel(RecordingChannel which, std::optional<ChannelUpload> upload);
    // Every channel record present is settled; false when there is none.
    bool allChannelsFinalized() const;
    // The phase's sentence from UploadCopy; none for pending, uploaded and standDown.
    std::optional<std::string_view> userFacingSentence() const;

    // JSON {"phase", "me"?, "them"?, "attempt", "healAttempts"?, "lastError"?, "notBefore"?};
    // absent values are left out.
    void encode(strictjson::ObjectWriter& out) const;
    static UploadState decode(const strictjson::ObjectReader& in);

    bool operator==(const UploadState&) const = default;
};

}  // namespace ruzovired
