/*
 * Picks the text by whether the audio was kept, then lets StopNotice add the sound and a prefixed
 * identifier from the UUID source.
 */
#include "notifications/notices/RunawayStopNoticeCenter.h"

#include "notifications/notices/StopNotice.h"

namespace ruzovired {

NotificationContent RunawayStopNoticeCenter::content(bool kept) {
    return StopNotice::content(
        "Recording stopped automatically",
        kept ? "It had been running for 8 hours. The audio was kept and will upload as usual."
             : "It had been running for 8 hours, but the recording could not be saved.");
}

NotificationRequest RunawayStopNoticeCenter::request(bool kept, const UuidSource& uuids) {
    return StopNotice::request("orvik.runaway-stop.", content(kept), uuids);
}

}  // namespace ruzovired
