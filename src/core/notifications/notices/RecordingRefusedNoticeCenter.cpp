/*
 * Builds two requests for a refused recording, both passing the sentence through body(); they
 * differ in title, sound and whether the identifier is fresh or fixed.
 */
#include "notifications/notices/RecordingRefusedNoticeCenter.h"

namespace ruzovired::RecordingRefusedNoticeCenter {

namespace {

constexpr std::string_view kRefusalCheckItHere = " Check it here.";

}  // namespace

std::string body(std::string_view sentence) {
    // The match is exact, leading space included: "No microphone. Check it here." becomes "No
    // microphone.", and a sentence without that ending stays whole. Only the local view shrinks.
    if (sentence.ends_with(kRefusalCheckItHere)) {
        sentence.remove_suffix(kRefusalCheckItHere.size());
    }
    return std::string(sentence);
}

NotificationRequest request(std::string_view sentence, const UuidSource& uuids) {
    return {.identifier = "orvik.recording-refused." + uuids().string(),
            .content = {.title = "Orvik is not recording", .body = body(sentence), .sound = true}};
}

NotificationRequest pressRequest(std::string_view sentence, std::string_view title) {
    return {.identifier = std::string(pressIdentifier),
            .content = {.title = std::string(title), .body = body(sentence), .sound = false}};
}

}  // namespace ruzovired::RecordingRefusedNoticeCenter
