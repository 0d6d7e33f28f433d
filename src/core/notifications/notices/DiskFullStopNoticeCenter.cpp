/*
 * Builds the notices for recordings stopped by a storage problem. The two content functions choose
 * the wording and pass it to StopNotice, which fills in the content; the two request functions
 * wrap that content under one shared prefix and an identifier drawn from the caller's UUID source.
 * Nothing is kept between calls.
 */
#include "notifications/notices/DiskFullStopNoticeCenter.h"

#include <string>

#include "notifications/notices/StopNotice.h"

namespace ruzovired {

namespace {

// Shared by both storage-unavailable texts, so the named and the unnamed wording end alike.
constexpr std::string_view kStorageUnavailableTail = "Everything up to the last few seconds is saved there.";

}  // namespace

// For storageUnavailable, kept has no effect: one text serves both values. The other two reasons
// have one text for kept audio and one for lost audio.
NotificationContent DiskFullStopNoticeCenter::content(WriteStopReason reason, bool kept) {
    switch (reason) {
        case WriteStopReason::diskFull:
            return StopNotice::content(
                "Recording stopped \u2014 disk full",
                kept ? "Your disk ran out of space. The audio recorded so far was kept and will "
                       "upload as usual. Free up space before your next recording."
                     : "Your disk ran out of space, and the recording could not be saved.");
        case WriteStopReason::storageUnavailable:
            return StopNotice::content("Recording stopped",
                                       "Recording stopped: the recordings folder is no longer available. " +
                                           std::string(kStorageUnavailableTail));
        // Leaves the switch for the general wording below, which also answers a value outside the
        // enumerators, so every path returns content.
        case WriteStopReason::repeatedWriteFailures:
            break;
    }
    return StopNotice::content(
        "Recording stopped \u2014 couldn't save audio",
        kept ? "Orvik couldn't save audio to disk. The audio recorded so far was kept and will "
               "upload as usual."
             : "Orvik couldn't save audio to disk, and the recording could not be saved.");
}

// The name goes in unchanged and unquoted: "Audio" gives "Recording stopped: Audio is no longer
// available." followed by the shared tail.
NotificationContent DiskFullStopNoticeCenter::storageUnavailableContent(std::string_view folderName) {
    return StopNotice::content("Recording stopped", "Recording stopped: " + std::string(folderName) +
                                                        " is no longer available. " +
                                                        std::string(kStorageUnavailableTail));
}

NotificationRequest DiskFullStopNoticeCenter::request(WriteStopReason reason, bool kept,
                                                      const UuidSource& uuids) {
    return StopNotice::request("orvik.write-failure-stop.", content(reason, kept), uuids);
}

NotificationRequest DiskFullStopNoticeCenter::storageUnavailableRequest(std::string_view folderName,
                                                                        const UuidSource& uuids) {
    return StopNotice::request("orvik.write-failure-stop.", storageUnavailableContent(folderName), uuids);
}

}  // namespace ruzovired
