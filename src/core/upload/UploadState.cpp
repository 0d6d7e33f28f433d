/*
 * Answers whether an upload may run and what to tell the user about it, and converts its state to
 * and from JSON. The switches over the phase name each value and have no default, so a compiler
 * that warns about unhandled enumerators points here when a phase is added. Encoding and decoding
 * must stay in step: phase and attempt are written unconditionally and read as required values,
 * while the rest are omitted when absent and read as optional.
 */
#include "upload/UploadState.h"

#include <utility>

#include "upload/UploadCopy.h"

namespace ruzovired {
namespace {

void encodeChannel(strictjson::ObjectWriter& out, std::string_view key,
                   const std::optional<ChannelUpload>& channel) {
    // An absent channel writes no key at all, which decodeChannel reads back as absent.
    if (channel) {
        out.object(key, [&](strictjson::ObjectWriter& inner) { channel->encode(inner); });
    }
}

std::optional<ChannelUpload> decodeChannel(const strictjson::ObjectReader& in, std::string_view key) {
    auto object = in.optionalObject(key);
    return object ? std::optional(ChannelUpload::decode(*object)) : std::nullopt;
}

}  // namespace

bool UploadState::isDue(Instant now) const {
    switch (phase) {
        case UploadPhase::uploaded:
        case UploadPhase::awaitingRepair:
        case UploadPhase::terminal:
        case UploadPhase::standDown:
            return false;
        case UploadPhase::pending:
        case UploadPhase::uploading:
        case UploadPhase::awaitingReupload:
            break;
    }
    // Without notBefore the upload is due at once. With notBefore at 12:00:00, a now of 11:59:59
    // gives false and 12:00:00 gives true.
    return !notBefore || now >= *notBefore;
}

// The reference points into this state: it must not outlive it, and a later setChannel on the same
// channel changes what it shows.
const std::optional<ChannelUpload>& UploadState::channel(RecordingChannel which) const {
    return which == RecordingChannel::me ? me : them;
}

// Replaces the whole record without merging; passing nullopt clears the channel.
void UploadState::setChannel(RecordingChannel which, std::optional<ChannelUpload> upload) {
    (which == RecordingChannel::me ? me : them) = std::move(upload);
}

bool UploadState::allChannelsFinalized() const {
    // The expression below counts an absent channel as settled, so without this test a state with
    // no channels would pass as finalized. With me settled and them absent the answer is true.
    if (!me && !them) {
        return false;
    }
    return (!me || me->isSettled()) && (!them || them->isSettled());
}

std::optional<std::string_view> UploadState::userFacingSentence() const {
    switch (phase) {
        case UploadPhase::uploading:
            return UploadCopy::uploading;
        case UploadPhase::awaitingReupload:
            return UploadCopy::awaitingReupload;
        case UploadPhase::awaitingRepair:
            return UploadCopy::awaitingRepair;
        case UploadPhase::terminal:
            return UploadCopy::terminal;
        case UploadPhase::pending:
        case UploadPhase::uploaded:
        case UploadPhase::standDown:
            break;
    }
    return std::nullopt;
}

void UploadState::encode(strictjson::ObjectWriter& out) const {
    out.enumeration("phase", phase);
    encodeChannel(out, "me", me);
    encodeChannel(out, "them", them);
    out.integer("attempt", attempt);
    // Presence is tested, not the value: a count of 0 is still written and so stays distinct from
    // none.
    if (healAttempts) {
        out.integer("healAttempts", *healAttempts);
    }
    if (lastError) {
        out.string("lastError", *lastError);
    }
    if (notBefore) {
        out.date("notBefore", *notBefore);
    }
}

UploadState UploadState::decode(const strictjson::ObjectReader& in) {
    UploadState state;
    state.phase = in.enumeration<UploadPhase>("phase");
    state.me = decodeChannel(in, "me");
    state.them = decodeChannel(in, "them");
    state.attempt = in.integer("attempt");
    state.healAttempts = in.optionalInteger("healAttempts");
    state.lastError = in.optionalString("lastError");
    state.notBefore = in.optionalDate("notBefore");
    return state;
}

}  // namespace ruzovired
