#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Uuid.h"

namespace ruzovired {

// The server's account of delivered uploads, as the recordings poll answers it: the channel uploads
// it wants pushed again, the staged uploads it gave up, and the meetings whose notes are ready.
// Plain values, compared field by field.
struct PollSnapshot {
    using Instant = std::chrono::system_clock::time_point;

    // One channel upload the server wants pushed again.
    struct Reupload {
        Uuid uploadId;
        // "me" or "them" when meaningful; any text is kept.
        std::string channel;
        // The earliest the server takes the push; none when not given or not a date.
        std::optional<Instant> notBeforeAt;

        bool operator==(const Reupload&) const = default;
    };

    // One staged upload the server gave up.
    struct Abandoned {
        Uuid uploadId;
        std::string channel;

        bool operator==(const Abandoned&) const = default;
    };

    // One meeting's ready notes.
    struct NotesReady {
        // The server's id of the meeting, as recordings carry it.
        std::string meetingId;
        Instant readyAt;
        std::int64_t decisions = 0;
        std::int64_t followUps = 0;
        bool hasSummary = false;
        // The server's text, passed on unchanged: nothing here opens or resolves it.
        std::string url;

        // No summary, no decision, no follow-up.
        bool isEmpty() const { return !hasSummary && decisions == 0 && followUps == 0; }
        bool operator==(const NotesReady&) const = default;
    };

    std::vector<Reupload> reuploads;
    std::vector<Abandoned> abandoned;
    // The server cut its lists short; carried, not acted on.
    bool truncated = false;
    std::vector<NotesReady> notes;

    // The answer's body decoded. Throws strictjson::DecodingError when it is not JSON, not an object,
    // lacks "reuploads", or holds a value of the wrong type where the whole answer is strict: the
    // re-upload and abandoned lists, their elements, "truncated", the notes list itself. Elements
    // that fail alone are dropped: a re-upload or abandoned upload whose id is not a UUID, a note
    // that does not read, has no readable "readyAt" or a negative count.
    static PollSnapshot decode(std::string_view body);

    bool operator==(const PollSnapshot&) const = default;
};

}  // namespace ruzovired
