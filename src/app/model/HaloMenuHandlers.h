#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "health/HealthReason.h"
#include "health/PanelState.h"
#include "meetings/RuzoviredMeeting.h"
#include "settings/SettingsPane.h"
#include "support/Url.h"

namespace ruzovired {

// Everything the status menu's table reaches: the state a refused action reports and one operation
// per row, status action and meeting entry. Every member is required, so an implementation that
// leaves one out does not build; where something outside the implementation may be absent (the
// Halo's stop card, the updater, the press notices before notifications start) the implementation
// skips it and logs. The `expecting` operations compare the meeting the menu showed with the current
// one and refuse with `lastError` set when it moved. Main thread only; every call returns at once
// (work that waits on the network or the disk runs in its own job).
class HaloMenuHandlers {
  public:
    using Instant = std::chrono::system_clock::time_point;

    virtual ~HaloMenuHandlers() = default;

    // What a refusal reads and reports.
    virtual const std::optional<std::string>& lastError() const = 0;
    virtual void setLastError(std::optional<std::string> value) = 0;
    virtual bool notificationsGranted() const = 0;
    virtual const std::optional<RuzoviredMeeting>& pendingConsent() const = 0;
    // A notice with that title whose body is the sentence.
    virtual void placeRefusedPressNoticeFromMenu(const std::string& title, const std::string& sentence) = 0;

    // The fixed rows.
    virtual std::optional<Url> apiBaseURL() const = 0;
    virtual void openURL(const Url& url) = 0;
    virtual void openSettingsPane(SettingsPane pane) = 0;
    // A check started by the user on the running updater.
    virtual void checkForUpdatesFromMenu() = 0;
    virtual void requestSignOutFromMenu() = 0;
    // Signs out without asking.
    virtual void startOverFromHalo() = 0;
    virtual void quitFromHalo() = 0;

    // Sign-in: begun, its page opened again, abandoned, and its card brought back.
    virtual void beginSignInFromHalo() = 0;
    virtual void reopenSignInFromHalo() = 0;
    virtual void cancelSignInFromHalo() = 0;
    virtual void reopenHaloSignInCard() = 0;

    // Recording and meetings; those answering Bool answer false when the user is still owed an
    // explanation.
    virtual bool recordNowFromHaloShowingRefusal(Instant now) = 0;
    virtual bool recordMeetingFromHaloMenu(const std::string& expecting) = 0;
    virtual bool reopenHaloConsentGate(const std::string& expecting) = 0;
    virtual bool skipMeetingFromHaloMenu(const std::string& expecting) = 0;
    virtual bool recordChosenMeetingFromHaloMenu(const std::string& meetingExternalId) = 0;
    // Shows the refusal sentence on the next meeting's consent card; false when it cannot.
    virtual bool showHaloMenuRefusal() = 0;
    virtual void unskipMeeting(const std::string& meetingExternalId) = 0;
    virtual void hideMeetingFromHaloMenu(const std::string& meetingExternalId) = 0;
    virtual void cardPrimaryFromHaloMenu() = 0;
    virtual void recordWithoutJoiningFromHaloMenu() = 0;
    virtual void showHaloCardAgain() = 0;
    virtual void showHaloStopCard() = 0;
    virtual bool undoAutoStopFromHalo() = 0;

    // Uploads and permissions.
    virtual void retryFailedUploadsFromHaloMenu() = 0;
    virtual PanelState panel() const = 0;
    virtual void openPermissionSettingsFromHalo(HealthReason reason) = 0;
};

}  // namespace ruzovired
