/*
 * Builds the notices for recordings that stopped by themselves, either after running too long or
 * because storage failed. Each content function picks a text and hands it to one local helper that
 * turns the sound on; each request function passes that content to a second helper that makes the
 * identifier. All of them depend only on their arguments and the UUID source.
 */
#include "notifications/notices/RecordingStopNotices.h"

#include <string>

namespace ruzovired {

namespace {

constexpr std::string_view kStorageUnavailableTail = "Everything up to the last few seconds is saved there.";

// Takes both strings by value and moves them on, so temporaries built by the callers are not
// copied again.
NotificationContent stopNoticeContent(std::string title, std::string body) {
    return {.title = std::move(title), .body = std::move(body), .sound = true};
}

// Calls the source once per request, so two stops under one prefix get different identifiers as
// long as the source returns different UUIDs. An empty source throws std::bad_function_call.
NotificationRequest freshStopRequest(std::string_view prefix, NotificationContent content,
                                     const UuidSource& uuids) {
    return {.identifier = std::string(prefix) + uuids().string(), .content = std::move(content)};
}

}  // namespace

// The length in the text is fixed wording, not a measured duration, so it has to change together
// with the limit that triggers the stop.
NotificationContent RunawayStopNoticeCenter::content(bool kept) {
    return stopNoticeContent(
        "Recording stopped automatically",
        kept ? "It had been running for 8 hours. The audio was kept and will upload as usual."
             : "It had been running for 8 hours, but the recording could not be saved.");
}

NotificationRequest RunawayStopNoticeCenter::request(bool kept, const UuidSource& uuids) {
    return freshStopRequest("orvik.runaway-stop.", content(kept), uuids);
}

// Only diskFull and repeatedWriteFailures look at kept; the storage-unavailable text is the same
// for both values.
NotificationContent DiskFullStopNoticeCenter::content(WriteStopReason reason, bool kept) {
    switch (reason) {
        case WriteStopReason::diskFull:
            return stopNoticeContent(
                "Recording stopped \u2014 disk full",
                kept ? "Your disk ran out of space. The audio recorded so far was kept and will "
                       "upload as usual. Free up space before your next recording."
                     : "Your disk ran out of space, and the recording could not be saved.");
        case WriteStopReason::storageUnavailable:
            return stopNoticeContent("Recording stopped",
                                     "Recording stopped: the recordings folder is no longer available. " +
                                         std::string(kStorageUnavailableTail));
        // Falls to the return after the switch, which doubles as the answer for a value outside
        // the enumerators.
        case WriteStopReason::repeatedWriteFailures:
            break;
    }
    return stopNoticeContent(
        "Recording stopped \u2014 couldn't save audio",
        kept ? "Orvik couldn't save audio to disk. The audio recorded so far was kept and will "
               "upload as usual."
             : "Orvik couldn't save audio to disk, and the recording could not be saved.");
}

// Same title and ending as the unnamed variant above; only the folder's name replaces "the
// recordings folder".
NotificationContent DiskFullStopNoticeCenter::storageUnavailableContent(std::string_view folderName) {
    return stopNoticeContent("Recording stopped", "Recording stopped: " + std::string(folderName) +
                                                      " is no longer available. " +
                                                      std::string(kStorageUnavailableTail));
}

NotificationRequest DiskFullStopNoticeCenter::request(WriteStopReason reason, bool kept,
                                                      const UuidSource& uuids) {
    return freshStopRequest("orvik.write-failure-stop.", content(reason, kept), uuids);
}

// Uses the same prefix as the request above, so code matching on the prefix sees both kinds of
// storage stop as one family.
NotificationRequest DiskFullStopNoticeCenter::storageUnavailableRequest(std::string_view folderName,
                                                                        const UuidSource& uuids) {
    return freshStopRequest("orvik.write-failure-stop.", storageUnavailableContent(folderName), uuids);
}

}  // namespace ruzovired
