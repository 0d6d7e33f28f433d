#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace ruzovired {

// The model's operations that the status menu reaches and that the Halo, the recording flows, the
// sign-in and the updater supply. Each is installed by its owner on the main thread; an empty one
// answers false (refused) or does nothing. The menu's table compares its captured meeting ids with
// the model before calling the `expecting` ones.
struct HaloMenuHandlers {
    using Instant = std::chrono::system_clock::time_point;
    using ExpectingMeeting = std::function<bool(const std::string& meetingExternalId)>;

    ExpectingMeeting recordMeetingFromHaloMenu;
    ExpectingMeeting reopenHaloConsentGate;
    ExpectingMeeting skipMeetingFromHaloMenu;
    ExpectingMeeting recordChosenMeetingFromHaloMenu;
    // Shows the refusal sentence on the promoted meeting's consent card; false when it cannot.
    std::function<bool()> showHaloMenuRefusal;
    std::function<void(const std::string& meetingExternalId)> unskipMeeting;
    std::function<void(const std::string& meetingExternalId)> hideMeetingFromHaloMenu;
    std::function<void()> retryFailedUploadsFromHaloMenu;
    std::function<void()> cardPrimaryFromHaloMenu;
    std::function<void()> recordWithoutJoiningFromHaloMenu;
    std::function<void()> showHaloCardAgain;
    std::function<void()> undoAutoStopFromHalo;
    std::function<void()> showHaloStopCard;
    // A check for updates started by the user; empty when no updater runs.
    std::function<void()> checkForUpdates;
};

}  // namespace ruzovired
