#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "menubar/HaloMenuMeetings.h"
#include "menubar/HaloMenuStatus.h"
#include "model/HaloMenuHandlers.h"
#include "transcripts/RevocationSyncLoop.h"

namespace ruzovired {

class Executor;
class HaloModel;
class SoftwareUpdating;
class StatusMenuModel;

// The status menu: the inputs its status lines and meeting sections are made of, and what its rows
// do (the handlers its table reaches). The meeting actions answer on the Halo's cards; those naming
// the meeting the menu showed refuse with the menu-changed sentence in `lastError` when it moved.
// What lies outside the model may be absent (the updater, the press notices before the notices
// start, the hide client while unpaired): the flow skips it and logs, or reports the failure as the
// menu's own. Hiding and the retry of failed uploads run as jobs of their own; their outcomes land on
// the main thread and do nothing once the flow is gone. Lives on the main thread, owned through a
// shared pointer by the central model, whose interfaces must outlive it. Throws
// std::invalid_argument without the executors, the clock, the updater lookup, the meeting
// sections or the consent gate's check; past that it never throws.
class StatusMenuFlow final : public HaloMenuHandlers, public std::enable_shared_from_this<StatusMenuFlow> {
  public:
    using PlacePressNotice = std::function<void(const std::string& title, const std::string& sentence)>;
    struct Dependencies {
        std::shared_ptr<Executor> mainExecutor;
        std::shared_ptr<Executor> background;
        std::function<Instant()> now;
        // The updater running in this process; answers nothing while none runs.
        std::function<std::shared_ptr<SoftwareUpdating>()> updater;
        // The menu's meeting sections from the model's meetings.
        HaloMenuMeetings::Build sections;
        // Whether the consent gate's card may show now: the menu names its meeting only then.
        std::function<bool()> consentGateCardCanShow;
    };

    // Both models must outlive the flow; `halo` is the same model as the Halo panel sees it.
    StatusMenuFlow(Dependencies dependencies, StatusMenuModel& model, HaloModel& halo);

    // The status lines' inputs at `now`.
    HaloMenuStatus::Inputs inputs(Instant now) const;
    // The menu's meetings and its record-now row.
    HaloMenuMeetings::Sections meetings(Instant now) const;
    // The pre-meeting card the Halo would show at the given server time, also once dismissed;
    // nothing without a nudge due.
    std::optional<HaloMenuStatus::PremeetingCard> premeetingCard(Instant serverNow) const;
    // Installed with the notices; nothing before.
    void setPlaceRefusedPressNotice(PlacePressNotice place);
    // Tells the user a participant's revocation deleted a meeting's transcript; nothing but a log
    // line before the notices start.
    void announceTranscriptRevoked(const RevocationSyncLoop::Notice& notice);

    // HaloMenuHandlers.
    const std::optional<std::string>& lastError() const override;
    void setLastError(std::optional<std::string> value) override;
    bool notificationsGranted() const override;
    const std::optional<RuzoviredMeeting>& pendingConsent() const override;
    void placeRefusedPressNoticeFromMenu(const std::string& title, const std::string& sentence) override;
    std::optional<Url> apiBaseURL() const override;
    void openURL(const Url& url) override;
    void openSettingsPane(SettingsPane pane) override;
    void checkForUpdatesFromMenu() override;
    void requestSignOutFromMenu() override;
    void startOverFromHalo() override;
    void quitFromHalo() override;
    void beginSignInFromHalo() override;
    void reopenSignInFromHalo() override;
    void cancelSignInFromHalo() override;
    void reopenHaloSignInCard() override;
    bool recordNowFromHaloShowingRefusal(Instant now) override;
    bool recordMeetingFromHaloMenu(const std::string& expecting) override;
    bool reopenHaloConsentGate(const std::string& expecting) override;
    bool skipMeetingFromHaloMenu(const std::string& expecting) override;
    bool recordChosenMeetingFromHaloMenu(const std::string& meetingExternalId) override;
    bool showHaloMenuRefusal() override;
    void unskipMeeting(const std::string& meetingExternalId) override;
    // Hides the meeting for the workspace; a meeting the server no longer knows counts as hidden.
    // Either way an immediate poll drops it from the list; any other failure sets "Couldn’t hide
    // that meeting.".
    void hideMeetingFromHaloMenu(const std::string& meetingExternalId) override;
    void cardPrimaryFromHaloMenu() override;
    void recordWithoutJoiningFromHaloMenu() override;
    void showHaloCardAgain() override;
    void showHaloStopCard() override;
    bool undoAutoStopFromHalo() override;
    // Re-drives every failed upload that may be retried, one after the other; a second call while
    // one runs does nothing. Refusals put the first sentence in `lastError` and open the meetings
    // pane, as an unreadable library does.
    void retryFailedUploadsFromHaloMenu() override;
    PanelState panel() const override;
    void openPermissionSettingsFromHalo(HealthReason reason) override;

  private:
    std::optional<HaloSignIn> closedSignIn() const;
    bool showsCountdown() const;

    Dependencies deps_;
    StatusMenuModel& model_;
    HaloModel& halo_;
    PlacePressNotice placeRefusedPressNotice_;
};

}  // namespace ruzovired
