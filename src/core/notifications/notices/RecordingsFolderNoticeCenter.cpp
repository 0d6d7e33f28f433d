/*
 * Turns the reason a folder is unusable into a clause, sets it into a sentence with the folder's
 * name, and wraps that under the fixed identifier.
 */
#include "notifications/notices/RecordingsFolderNoticeCenter.h"

namespace ruzovired::RecordingsFolderNoticeCenter {

namespace {

// Each clause has to read on after "Orvik can't use <name>: " and carry no full stop, because
// body() adds it.
std::string_view folderUnavailableText(RecordingsFolder::Unavailable reason) {
    switch (reason) {
        case RecordingsFolder::Unavailable::missing:
            return "the folder can't be found";
        case RecordingsFolder::Unavailable::notWritable:
            return "Orvik can't write to it";
        case RecordingsFolder::Unavailable::readOnlyVolume:
            return "its disk is read-only";
        // Shares the final return, which also serves a value outside the enumerators.
        case RecordingsFolder::Unavailable::networkVolume:
            break;
    }
    return "network folders aren't supported";
}

}  // namespace

std::string body(std::string_view folderName, RecordingsFolder::Unavailable reason) {
    return "Orvik can't use " + std::string(folderName) + ": " + std::string(folderUnavailableText(reason)) +
           ". New recordings go to the default folder until it's back.";
}

NotificationRequest request(std::string_view folderName, RecordingsFolder::Unavailable reason) {
    return {.identifier = std::string(identifier),
            .content = {.title = "Recording to the default folder", .body = body(folderName, reason)}};
}

}  // namespace ruzovired::RecordingsFolderNoticeCenter
