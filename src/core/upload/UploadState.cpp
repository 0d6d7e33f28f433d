#include "upload/UploadState.h"

namespace ruzovired {
namespace {

void encodeChannel(strictjson::ObjectWriter& out, std::string_view key,
                   const std::optional<ChannelUpload>& channel) {
    if (channel) {
        out.object(key, [&](strictjson::ObjectWriter& inner) { channel->encode(inner); });
    }
}

std::optional<ChannelUpload> decodeChannel(const strictjson::ObjectReader& in, std::string_view key) {
    auto object = in.optionalObject(key);
    return object ? std::optional(ChannelUpload::decode(*object)) : std::nullopt;
}

}  // namespace

void UploadState::encode(strictjson::ObjectWriter& out) const {
    out.enumeration("phase", phase);
    encodeChannel(out, "me", me);
    encodeChannel(out, "them", them);
    out.integer("attempt", attempt);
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
