/*
 * Creates the starting state of a channel's upload and converts the state to and from JSON under
 * the same key names in both directions.
 */
#include "upload/ChannelUpload.h"

namespace ruzovired {

ChannelUpload ChannelUpload::fresh() {
    // The values are positional and must follow the order of the struct's fields.
    return ChannelUpload{Uuid::random(), std::nullopt, 0, std::nullopt, false, std::nullopt};
}

void ChannelUpload::encode(strictjson::ObjectWriter& out) const {
    out.uuid("uploadId", uploadId);
    if (objectKey) {
        out.string("objectKey", *objectKey);
    }
    out.integer("bytesUploaded", bytesUploaded);
    if (expectedBytes) {
        out.integer("expectedBytes", *expectedBytes);
    }
    out.boolean("isFinalized", isFinalized);
    if (skippedSilent) {
        out.boolean("skippedSilent", *skippedSilent);
    }
}

ChannelUpload ChannelUpload::decode(const strictjson::ObjectReader& in) {
    // Also positional: bytesUploaded comes before expectedBytes, as in the struct.
    return ChannelUpload{in.uuid("uploadId"),         in.optionalString("objectKey"),
                         in.integer("bytesUploaded"), in.optionalInteger("expectedBytes"),
                         in.boolean("isFinalized"),   in.optionalBoolean("skippedSilent")};
}

}  // namespace ruzovired
