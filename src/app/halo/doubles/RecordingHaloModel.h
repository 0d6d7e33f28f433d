/*
 * Lets a test script what the Halo is told and inspect what it asked for. Most action overrides
 * only append a string to `calls`, which shows both that an action happened and where it fell in
 * the order. Queries read the public fields at the moment of the call, so a field must be set
 * before the code that asks runs. Hooks passed to the setters stay in public members, where the
 * test can invoke them as the model would. Setting a field by itself emits no signal; `publish`
 * and `changeCard` do that.
 */
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QObject>

#include "halo/HaloModel.h"
#include "halo/live/HaloLiveValues.h"

namespace ruzovired {

// A model for the Halo's tests: it publishes the surface the test sets, records every action by
// name (with its argument where it has one) and answers from fields the test sets. Classify cards
// are told apart by address; their flags live in `cards`. Main thread only.
class RecordingHaloModel : public QObject, public HaloModel {
    Q_OBJECT

  public:
    // The defaults match the answers for a card that has no entry, so a test needs an entry only
    // where a flag differs.
    struct CardFlags {
        bool discardConfirmShown = false;
        bool isUntouched = true;
    };

    // Set by the test.
    std::optional<Url> apiBase;
    std::optional<std::string> nextMeeting;
    // Returned by `presentSettingsWindow`, which logs the call whatever the answer is.
    bool settingsOpenerAnswer = true;
    // Takes effect only while `pendingCard` is set; without a pending card saving is refused even
    // if this is true.
    bool canSave = true;
    bool pauseEnabled = true;
    PanelState panelState;
    // Nothing here removes an entry, so a later card created at the same address would find the
    // earlier card's flags.
    std::map<const ClassifyCard*, CardFlags> cards;
    // Not owned. It serves as a key into `cards` and as the sign that a classification is pending,
    // and is not dereferenced here. `clearPendingClassification` sets it back to null.
    const ClassifyCard* pendingCard = nullptr;
    // Runs inside `stopRecording`, after it is recorded.
    std::function<void()> duringStopRecording;

    // Read by the test.
    std::vector<std::string> calls;
    // Addresses given to `openURL`, in order. These calls are not in `calls`, so counting
    // "openURL" there gives 0.
    std::vector<std::string> opened;
    // The last pane chosen, empty until one is. `setSettingsPane` leaves no entry in `calls`, so
    // an earlier pane is overwritten without trace.
    std::optional<SettingsPane> settingsPane;
    // This hook and the four below are empty until their setters run, and a second set replaces
    // the first. Invoking an empty one throws `std::bad_function_call`, so the code under test
    // must have installed it first.
    std::function<bool(const Uuid&, Instant)> mayShowStuckCard;
    std::function<void(const RuzoviredSettings&)> haloSettingsDidChange;
    std::function<void()> showHaloStopCard;
    std::function<void(const RecordingAutoStop&)> onRecordingAutoStopped;
    std::function<void(const RecordingAutoStop&, const AutoStopOutcome&)> onAutoStopSettled;

    // Assigns and publishes the surface, as the model does on every assignment.
    void publish(std::optional<HaloSurface> surface);
    // Announces a change of a classify card.
    void changeCard(const ClassifyCard& card);
    // How many entries of `calls` equal the text exactly, including any argument.
    int count(const std::string& call) const;

    // Empty until the first `publish`, and again after publishing nullopt.
    std::optional<HaloSurface> haloSurface() const override { return surface_; }
    QMetaObject::Connection observeHaloSurface(QObject* context, SurfaceObserver observer) override;
    // The same object for the model's whole life, so a test can change the live values through
    // this reference and the Halo sees them.
    HaloLiveValues& haloLive() override { return live_; }
    bool haloPauseEnabled() const override { return pauseEnabled; }
    PanelState panel() const override { return panelState; }

    void setMayShowStuckCard(std::function<bool(const Uuid&, Instant)> hook) override;
    void setHaloSettingsDidChange(std::function<void(const RuzoviredSettings&)> hook) override;
    void setShowHaloStopCard(std::function<void()> hook) override;
    void setOnRecordingAutoStopped(std::function<void(const RecordingAutoStop&)> hook) override;
    void setOnAutoStopSettled(
        std::function<void(const RecordingAutoStop&, const AutoStopOutcome&)> hook) override;

    void setSettingsPane(SettingsPane pane) override { settingsPane = pane; }
    bool presentSettingsWindow() override;
    std::optional<Url> apiBaseURL() const override { return apiBase; }
    void openURL(const Url& url) override;
    std::optional<std::string> nextMeetingExternalId() const override { return nextMeeting; }
    void pauseRecordingSession() override { record("pauseRecordingSession"); }

    // Needs both a pending card and `canSave`; the pointer alone is tested, not the card's
    // contents.
    bool pendingClassificationCanSave() const override { return pendingCard && canSave; }
    void clearPendingClassification() override;
    void setPendingDiscardConfirmShown(bool shown) override;
    bool classifyDiscardConfirmShown(const ClassifyCard& card) const override;
    bool classifyIsUntouched(const ClassifyCard& card) const override;
    QMetaObject::Connection observeClassifyCard(const ClassifyCard& card, QObject* context,
                                                std::function<void()> observer) override;

    void answerHaloNudge() override { record("answerHaloNudge"); }
    void skipNextMeeting() override { record("skipNextMeeting"); }
    void joinFromHaloNudge() override { record("joinFromHaloNudge"); }
    void recordFromHaloNudge() override { record("recordFromHaloNudge"); }
    void dismissHaloMeetingCard() override { record("dismissHaloMeetingCard"); }
    void dismissHaloNudge() override { record("dismissHaloNudge"); }
    void openHaloChecklist() override { record("openHaloChecklist"); }
    void closeHaloChecklist() override { record("closeHaloChecklist"); }
    // The item's id follows one space: an id of "a1" is logged as "markHaloItemDone a1".
    void markHaloItemDone(const Whisper::Ref& ref) override { record("markHaloItemDone " + ref.id); }
    // The time is dropped, here and in the other overrides that leave their `Instant` unnamed, so
    // the log cannot tell two different snooze times apart.
    void snoozeHaloItem(const Whisper::Ref& ref, Instant) override { record("snoozeHaloItem " + ref.id); }
    void recordFromHaloConsent(Instant) override { record("recordFromHaloConsent"); }
    void skipFromHaloConsent() override { record("skipFromHaloConsent"); }
    void closeHaloConsentGate() override { record("closeHaloConsentGate"); }
    void openHaloCallConsent(Instant) override { record("openHaloCallConsent"); }
    void recordFromHaloCallConsent() override { record("recordFromHaloCallConsent"); }
    void dismissHaloCall() override { record("dismissHaloCall"); }

    void stopRecording(CaptureStopReason reason) override;
    void stopAndDiscardRecording() override { record("stopAndDiscardRecording"); }
    void showHaloAutoStopNote(const RecordingAutoStop&) override { record("showHaloAutoStopNote"); }
    // Only a kept recording adds a suffix. Counting "endHaloAutoStopNote" therefore finds just the
    // notes that ended without keeping.
    void endHaloAutoStopNote(bool kept) override {
        record(kept ? "endHaloAutoStopNote kept" : "endHaloAutoStopNote");
    }
    bool undoAutoStopFromHalo() override;
    void dismissHaloStuckCard() override { record("dismissHaloStuckCard"); }
    // The upload's id is not logged, so retries of different uploads look alike.
    void retryStuckUploadFromHalo(const Uuid&) override { record("retryStuckUploadFromHalo"); }
    void dismissHaloUpdatedNote() override { record("dismissHaloUpdatedNote"); }
    void saveClassification() override { record("saveClassification"); }
    void confirmDiscardClassification() override { record("confirmDiscardClassification"); }
    void syncHaloClassify() override { record("syncHaloClassify"); }
    void closeHaloSignIn() override { record("closeHaloSignIn"); }
    void finishOnboarding() override { record("finishOnboarding"); }
    // Several calls from here on are logged under a text other than the method's name: this one as
    // "beginSignIn", `startOverFromHalo` as "confirmSignOut" and `quitFromHalo` as "terminate". A
    // test must count the logged text.
    void beginSignInFromHalo() override { record("beginSignIn"); }
    void reopenSignInFromHalo() override { record("reopenSignIn"); }
    void cancelSignInFromHalo() override { record("cancelSignIn"); }
    void openMenuFromHalo() override { record("openMenu"); }
    // The pasted text is logged unchanged, so a test can see exactly what was handed over,
    // including stray spaces.
    void finishSignInFromHalo(const std::string& pastedLink) override {
        record("finishSignIn " + pastedLink);
    }
    void selectOrgFromHalo(const RuzoviredOrg& org) override { record("selectOrg " + org.id); }
    void startOverFromHalo() override { record("confirmSignOut"); }
    void quitFromHalo() override { record("terminate"); }
    void beginSignInFromOnboarding() override { record("beginSignInFromOnboarding"); }
    void onboardingGetStarted() override { record("onboardingGetStarted"); }
    void onboardingContinue() override { record("onboardingContinue"); }
    void grantMicrophoneFromHalo() override { record("grantMicrophone"); }
    void grantNotificationsFromHalo() override { record("grantNotifications"); }
    void grantSystemAudio() override { record("grantSystemAudio"); }
    void openPermissionSettingsFromHalo(HealthReason) override { record("openPermissionSettingsFromHalo"); }

  signals:
    // Carries no value; receivers read `surface_`, which must be assigned before this is emitted.
    void surfaceAssigned();
    // The pointer only identifies the card, and receivers compare it without reading through it.
    void cardChanged(const void* card);

  private:
    // Every entry in `calls` made by this class passes through here, which keeps them in the order
    // of the calls.
    void record(std::string call) { calls.push_back(std::move(call)); }

    std::optional<HaloSurface> surface_;
    HaloLiveValues live_;
};

}  // namespace ruzovired
