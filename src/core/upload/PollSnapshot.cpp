/*
 * Decodes a poll response body into a snapshot, list by list in a fixed order. Strictness differs
 * by list: a malformed reupload or abandoned element fails the whole decode, while a malformed
 * note is dropped and its neighbours are kept. An upload id that is a string but not a valid UUID
 * drops just its own entry.
 */
#include "upload/PollSnapshot.h"

#include <functional>
#include <utility>

#include <nlohmann/json.hpp>

#include "meetings/MeetingTimestamp.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

// The array under the key, each element handed on in order; absent (missing or null) is empty
// unless required.
void forEachElement(const strictjson::ObjectReader& in, std::string_view key, bool required,
                    const std::function<void(const nlohmann::json&, std::string)>& take) {
    // A required key goes through require, so the null return below concerns optional lists only.
    const nlohmann::json* list = required ? &in.require(key) : in.find(key);
    if (list == nullptr) {
        return;
    }
    if (!list->is_array()) {
        in.fail(key, "expected an array");
    }
    for (std::size_t index = 0; index < list->size(); ++index) {
        // The third element's path is the list's own path followed by "[2]".
        take((*list)[index], in.pathOf(key) + "[" + std::to_string(index) + "]");
    }
}

std::optional<PollSnapshot::NotesReady> noteFrom(const nlohmann::json& element) {
    try {
        // No path is passed, as the decoding error is swallowed below and its text is not used.
        const strictjson::ObjectReader note(element);
        // The empty second field holds the place of readyAt, which is set once the timestamp has
        // parsed.
        PollSnapshot::NotesReady ready{note.string("meetingId"),   {},
                                       note.integer("decisions"),  note.integer("followUps"),
                                       note.boolean("hasSummary"), note.string("url")};
        const auto readyAt = MeetingTimestamp::parse(note.string("readyAt"));
        // Negative counts reject the note; zero is accepted, even for both.
        if (!readyAt || ready.decisions < 0 || ready.followUps < 0) {
            return std::nullopt;
        }
        ready.readyAt = *readyAt;
        return ready;
    } catch (const strictjson::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

PollSnapshot PollSnapshot::decode(std::string_view body) {
    const auto document = strictjson::parse(body);
    const strictjson::ObjectReader in(document);
    PollSnapshot snapshot;
    // This list is required, so a response lacking it cannot pass for one that asks for no
    // reuploads.
    forEachElement(in, "reuploads", true, [&](const nlohmann::json& element, std::string path) {
        const strictjson::ObjectReader item(element, std::move(path));
        const std::string uploadId = item.string("uploadId");
        // Every field is read before the id is tested, so a wrongly typed channel fails the decode
        // even when the id would have dropped the entry.
        std::string channel = item.string("channel");
        const auto notBeforeAt = item.optionalString("notBeforeAt");
        if (auto id = Uuid::parse(uploadId)) {
            snapshot.reuploads.push_back({*id, std::move(channel), MeetingTimestamp::parse(notBeforeAt)});
        }
    });
    forEachElement(in, "abandoned", false, [&](const nlohmann::json& element, std::string path) {
        const strictjson::ObjectReader item(element, std::move(path));
        const std::string uploadId = item.string("uploadId");
        std::string channel = item.string("channel");
        if (auto id = Uuid::parse(uploadId)) {
            snapshot.abandoned.push_back({*id, std::move(channel)});
        }
    });
    // A missing flag reads as not truncated.
    snapshot.truncated = in.optionalBoolean("truncated").value_or(false);
    // The path goes unused because noteFrom handles its own decoding errors.
    forEachElement(in, "notes", false, [&](const nlohmann::json& element, const std::string&) {
        if (auto note = noteFrom(element)) {
            snapshot.notes.push_back(std::move(*note));
        }
    });
    return snapshot;
}

}  // namespace ruzovired
