/*
 * Converts a recording's record to and from JSON and derives a few answers from its fields.
 * `toJson` runs three encoders one after another on the same object, and `fromJson` first builds
 * an item from the basic keys, then fills in the later, optional ones. Optional fields without a
 * value are left out of the text. Reading and writing name their keys separately, so a key must be
 * spelled the same on both sides. The state questions at the end read the fields and change
 * nothing.
 */
#include "storage/RecordingItem.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "capture/encoding/SideDataDecodingError.h"

namespace ruzovired {
namespace {

using strictjson::ObjectReader;
using strictjson::ObjectWriter;

// Addition can only overflow when both numbers have the same sign, so the sign of `b` tells which
// limit was passed: the maximum plus 1 stays the maximum.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// An absent value writes no key at all, not a null. The other `put` helpers do the same.
template <class T>
void putText(ObjectWriter& out, std::string_view key, const std::optional<T>& value) {
    if (value) {
        out.string(key, *value);
    }
}

void putDate(ObjectWriter& out, std::string_view key, const std::optional<RecordingItem::Instant>& value) {
    if (value) {
        out.date(key, *value);
    }
}

// The capture side data keeps its own JSON form.
template <class T>
void putSideData(ObjectWriter& out, std::string_view key, const std::optional<T>& value) {
    if (value) {
        nlohmann::ordered_json json;
        // Unqualified, so the overload is found through the type of the value. Its result is
        // stored as a nested value under `key`.
        to_json(json, *value);
        out.value(key, json);
    }
}

template <class T>
void putObject(ObjectWriter& out, std::string_view key, const std::optional<T>& value) {
    if (value) {
        out.object(key, [&](ObjectWriter& inner) { value->encode(inner); });
    }
}

template <class T>
std::optional<T> sideData(const ObjectReader& in, std::string_view key) {
    const auto* json = in.find(key);
    if (json == nullptr) {
        return std::nullopt;
    }
    // The side data types report errors in their own way. Both kinds of exception are turned into
    // a failure of this reader that names the key. Nothing is returned after the handlers, so they
    // rely on `fail` not coming back.
    try {
        T value;
        from_json(*json, value);
        return value;
    } catch (const SideDataDecodingError& error) {
        in.fail(key, error.description());
    } catch (const nlohmann::json::exception& error) {
        in.fail(key, error.what());
    }
}

// Counterpart of `putObject`: `decode` runs only when the nested object is there, so `T` can treat
// its own keys as required.
template <class T>
std::optional<T> object(const ObjectReader& in, std::string_view key) {
    auto nested = in.optionalObject(key);
    return nested ? std::optional(T::decode(*nested)) : std::nullopt;
}

// Together with the two encoders below this sets the order of keys in the text, since the JSON
// object keeps insertion order. Moving a line changes the output, though not its meaning.
void encodeIdentity(const RecordingItem& item, ObjectWriter& out) {
    out.uuid("id", item.id);
    out.string("meetingExternalId", item.meetingExternalId);
    putText(out, "meetingTitle", item.meetingTitle);
    if (item.uploadId) {
        out.uuid("uploadId", *item.uploadId);
    }
    out.date("createdAt", item.createdAt);
    putDate(out, "finalizedAt", item.finalizedAt);
    out.integer("durationSeconds", item.durationSeconds);
    out.enumeration("codec", item.codec);
    out.integer("meEncryptedBytes", item.meEncryptedBytes);
    out.integer("themEncryptedBytes", item.themEncryptedBytes);
    out.integer("transcriptEncryptedBytes", item.transcriptEncryptedBytes);
    out.boolean("isFinalized", item.isFinalized);
    out.boolean("ingestSucceeded", item.ingestSucceeded);
    putText(out, "keyFingerprint", item.keyFingerprint);
    if (item.role) {
        out.enumeration("role", *item.role);
    }
}

void encodeCaptureAndUpload(const RecordingItem& item, ObjectWriter& out) {
    putSideData(out, "meTrim", item.meTrim);
    putSideData(out, "themTrim", item.themTrim);
    putSideData(out, "meFill", item.meFill);
    putSideData(out, "mePauses", item.mePauses);
    putSideData(out, "themPauses", item.themPauses);
    putText(out, "authorizationId", item.authorizationId);
    putText(out, "meetingId", item.meetingId);
    putText(out, "attendeeSetHash", item.attendeeSetHash);
    putObject(out, "upload", item.upload);
    putObject(out, "report", item.report);
}

void encodeLaterStamps(const RecordingItem& item, ObjectWriter& out) {
    if (item.recovery) {
        out.enumeration("recovery", *item.recovery);
    }
    putDate(out, "recoveredAt", item.recoveredAt);
    // A list that is present but empty is still written, so "no channels dropped" stays distinct
    // from "not recorded".
    if (item.recoveryDroppedChannels) {
        out.enumerationArray("recoveryDroppedChannels", *item.recoveryDroppedChannels);
    }
    putDate(out, "remintRefusedAt", item.remintRefusedAt);
    putObject(out, "sendBlocked", item.sendBlocked);
    putDate(out, "discardedAt", item.discardedAt);
    putDate(out, "notesAnnouncedAt", item.notesAnnouncedAt);
    if (item.notesFollowUps) {
        out.integer("notesFollowUps", *item.notesFollowUps);
    }
    putObject(out, "enrichment", item.enrichment);
}

// Designated initialisers must follow the order in which `RecordingItem` declares its members,
// which is why optional keys stand between required ones. The fields not named here keep their
// defaults until `decodeOptional` sets them.
RecordingItem decodeRequired(const ObjectReader& in) {
    return RecordingItem{.id = in.uuid("id"),
                         .meetingExternalId = in.string("meetingExternalId"),
                         .meetingTitle = in.optionalString("meetingTitle"),
                         .uploadId = in.optionalUuid("uploadId"),
                         .createdAt = in.date("createdAt"),
                         .finalizedAt = in.optionalDate("finalizedAt"),
                         .durationSeconds = in.integer("durationSeconds"),
                         .codec = in.enumeration<RecordingCodec>("codec"),
                         .meEncryptedBytes = in.integer("meEncryptedBytes"),
                         .themEncryptedBytes = in.integer("themEncryptedBytes"),
                         .transcriptEncryptedBytes = in.integer("transcriptEncryptedBytes"),
                         .isFinalized = in.boolean("isFinalized"),
                         .ingestSucceeded = in.boolean("ingestSucceeded")};
}

// A new field needs a line here and one in an encoder. With only one of the two its value is lost
// when a record is read and written back, because `toJson` writes nothing but the fields it names.
void decodeOptional(const ObjectReader& in, RecordingItem& item) {
    item.keyFingerprint = in.optionalString("keyFingerprint");
    item.role = in.optionalEnumeration<RecordingRole>("role");
    item.meTrim = sideData<ChannelTrimStats>(in, "meTrim");
    item.themTrim = sideData<ChannelTrimStats>(in, "themTrim");
    item.meFill = sideData<ChannelFill>(in, "meFill");
    item.mePauses = sideData<ChannelPauses>(in, "mePauses");
    item.themPauses = sideData<ChannelPauses>(in, "themPauses");
    item.authorizationId = in.optionalString("authorizationId");
    item.meetingId = in.optionalString("meetingId");
    item.attendeeSetHash = in.optionalString("attendeeSetHash");
    item.upload = object<UploadState>(in, "upload");
    item.report = object<AvailabilityReportState>(in, "report");
    item.recovery = in.optionalEnumeration<RecoveryOutcome>("recovery");
    item.recoveredAt = in.optionalDate("recoveredAt");
    item.recoveryDroppedChannels = in.optionalEnumerationArray<RecordingChannel>("recoveryDroppedChannels");
    item.remintRefusedAt = in.optionalDate("remintRefusedAt");
    item.sendBlocked = object<SendBlock>(in, "sendBlocked");
    item.discardedAt = in.optionalDate("discardedAt");
    item.notesAnnouncedAt = in.optionalDate("notesAnnouncedAt");
    item.notesFollowUps = in.optionalInteger("notesFollowUps");
    item.enrichment = object<MeetingEnrichment>(in, "enrichment");
}

}  // namespace

// A recording stops being live in either of two ways: it was finalized, or it has a recovery
// outcome, whatever that outcome is.
bool RecordingItem::isCaptureLive() const {
    return !isFinalized && !recovery;
}

// True only for a finalized recording whose report carries `parkedQuietAt`, with no role, no
// successful ingest and no transcript bytes. A single one of these conditions failing is enough
// for false.
bool RecordingItem::isRetryableParked() const {
    if (!isFinalized || !report || !report->parkedQuietAt || role || ingestSucceeded ||
        transcriptEncryptedBytes != 0) {
        return false;
    }
    // No upload state at all still allows a retry, as does any phase other than `uploaded` and
    // `standDown`.
    return !upload || (upload->phase != UploadPhase::uploaded && upload->phase != UploadPhase::standDown);
}

// The sizes come from the record and may be any 64-bit integer, so the sum stops at the limits
// instead of overflowing, which is undefined for signed numbers. With sizes 100, 200 and 50 it is
// 350.
std::int64_t RecordingItem::totalEncryptedBytes() const {
    return saturatingAdd(saturatingAdd(meEncryptedBytes, themEncryptedBytes), transcriptEncryptedBytes);
}

// The transcript's size is left out on purpose of the question: a record with transcript bytes but
// two channel sizes of zero gives false.
bool RecordingItem::hasAnyChannel() const {
    return meEncryptedBytes > 0 || themEncryptedBytes > 0;
}

std::string RecordingItem::toJson() const {
    nlohmann::ordered_json json;
    ObjectWriter out(json);
    encodeIdentity(*this, out);
    encodeCaptureAndUpload(*this, out);
    encodeLaterStamps(*this, out);
    return strictjson::serialize(json);
}

// The order matters: `decodeRequired` creates the item and `decodeOptional` then assigns into it.
// `json` is a named local so that it outlives the reader built on it.
RecordingItem RecordingItem::fromJson(std::string_view text) {
    const auto json = strictjson::parse(text);
    const ObjectReader in(json);
    auto item = decodeRequired(in);
    decodeOptional(in, item);
    return item;
}

}  // namespace ruzovired
