/*
 * Turns the onboarding state into what its view shows: permission rows, buttons, spoken labels and
 * callbacks, with no widget built here. actionsFrom wraps the app's answers into Actions; controls
 * picks the button list by step and hands those callbacks on, and for the permissions step it
 * collects the buttons out of permissionRows. A row carries a button exactly while its permission
 * is missing, and the row's accessibility label reads that same optional to choose its wording.
 */
#include "halo/onboarding/HaloOnboardingView.h"

namespace ruzovired {
namespace {

using OnboardingControl = HaloSignInView::Control;
using OnboardingRow = HaloOnboardingView::PermissionRow;

constexpr std::string_view onboardingAllowTitle = "Allow\u2026";

OnboardingControl onboardingQuietControl(std::string_view title, const std::function<void()>& perform) {
    return {std::string(title), HaloButton::Kind::quiet, true, perform};
}

OnboardingRow microphoneRow(bool granted, const HaloOnboardingView::Actions& actions) {
    OnboardingRow row{
        OnboardingRow::Grant::microphone, "Microphone", "mic", granted, {}, false, std::nullopt};
    if (granted) {
        row.detail = "Orvik can hear you.";
    } else {
        row.detail = "Orvik can\u2019t hear you";
        row.detailIsWarning = true;
        row.control = onboardingQuietControl(onboardingAllowTitle, actions.onAllowMicrophone);
    }
    return row;
}

OnboardingRow callAudioRow(OnboardingCallAudioRow state, const HaloOnboardingView::Actions& actions) {
    // Starts as the missing case, not granted and with a warning; the granted branch has to undo
    // both before it returns early.
    OnboardingRow row{
        OnboardingRow::Grant::callAudio, "Call audio", "speaker.wave.2", false, {}, true, std::nullopt};
    switch (state) {
        case OnboardingCallAudioRow::granted:
            row.isGranted = true;
            row.detail = "Orvik can hear everyone else on the call.";
            row.detailIsWarning = false;
            return row;
        case OnboardingCallAudioRow::openSettings:
            row.control = onboardingQuietControl("Open Settings", actions.onOpenCallAudioSettings);
            break;
        case OnboardingCallAudioRow::allow:
            row.control = onboardingQuietControl(onboardingAllowTitle, actions.onAllowCallAudio);
            break;
    }
    // Refused and not yet asked both end here with the same warning; they differ in the button
    // alone.
    row.detail = "Orvik can\u2019t hear the other side of the call";
    return row;
}

OnboardingRow notificationsRow(bool granted, const HaloOnboardingView::Actions& actions) {
    OnboardingRow row{
        OnboardingRow::Grant::notifications,
        "Notifications",
        "bell",
        granted,
        "Warns you before a meeting if something would stop the recording, like microphone access "
        "being off. Without this, Orvik still shows its card before each meeting and still records. "
        "You just won't hear about problems ahead of time.",
        false,
        std::nullopt};
    // Recording works without notifications, so the detail stays the same and never turns into a
    // warning; a missing grant adds just the button.
    if (!granted)
        row.control = onboardingQuietControl(onboardingAllowTitle, actions.onAllowNotifications);
    return row;
}

}  // namespace

std::string HaloOnboardingView::PermissionRow::accessibilityLabel() const {
    // An ungranted microphone reads "Allow… Microphone", a granted one "Microphone granted". The
    // label relies on the control being empty once granted: a granted row with a button would be
    // announced as missing.
    return control ? control->title + " " + title : title + " granted";
}

std::vector<HaloOnboardingView::PermissionRow> HaloOnboardingView::permissionRows(
    const OnboardingGrants& grants, const Actions& actions) {
    // The order here is the order of the rows and, through controls, of their buttons.
    return {microphoneRow(grants.microphone, actions), callAudioRow(grants.callAudio, actions),
            notificationsRow(grants.notifications, actions)};
}

HaloSignInView::Onboarding HaloOnboardingView::signInDecoration(const Actions& actions) {
    return {std::string(signInStepCount), actions.onSetUpLater};
}

std::vector<HaloSignInView::Control> HaloOnboardingView::controls(const HaloOnboarding& onboarding,
                                                                  const Actions& actions) {
    const OnboardingControl setUpLater{std::string(HaloSignInView::setUpLaterTitle),
                                       HaloButton::Kind::ghostNeutral, true, actions.onSetUpLater};
    const auto& step = onboarding.step;
    switch (step.kind()) {
        case HaloOnboarding::Step::Kind::welcome:
            return {{std::string(getStartedTitle), HaloButton::Kind::prominent, true, actions.onGetStarted},
                    setUpLater};
        case HaloOnboarding::Step::Kind::signIn:
            // The set-up-later button is not appended for this step; its action travels in the
            // decoration instead.
            return HaloSignInView::controls(*step.signIn(), actions.signIn, signInDecoration(actions));
        case HaloOnboarding::Step::Kind::permissions: {
            std::vector<OnboardingControl> list;
            for (auto& row : permissionRows(*step.grants(), actions)) {
                // The control can be moved out because the rows are a temporary list used for
                // nothing else. With the microphone granted, call audio refused and notifications
                // off, the list becomes Open Settings, Allow…, then the continue and set-up-later
                // buttons.
                if (row.control)
                    list.push_back(std::move(*row.control));
            }
            list.push_back(
                {std::string(continueTitle), HaloButton::Kind::prominent, true, actions.onContinue});
            list.push_back(setUpLater);
            return list;
        }
        case HaloOnboarding::Step::Kind::done:
            break;
    }
    return {};
}

std::string HaloOnboardingView::doneLine(const std::optional<std::string>& nextLine) {
    return nextLine ? std::string(readyToRecord) + " \u00b7 " + *nextLine : std::string(readyToRecord);
}

std::string HaloOnboardingView::welcomeAccessibilityLabel() {
    return std::string(welcomeTitle) + ", " + std::string(welcomeHeadline) + ", " + std::string(welcomeBody);
}

std::string HaloOnboardingView::permissionsAccessibilityLabel() {
    return std::string(permissionsTitle) + ", " + std::string(permissionsStepCount) + ", " +
           std::string(permissionsBodyText);
}

HaloOnboardingView::Actions HaloOnboardingView::actionsFrom(const HaloAnswers& answers) {
    // The action is captured by value, so the callbacks do not depend on `answers` living on;
    // HaloAnswers::call runs at click time with that copy.
    const auto wrap = [](const HaloAnswers::Action& action) {
        return [action] { HaloAnswers::call(action); };
    };
    Actions actions;
    actions.signIn = HaloSignInView::actionsFrom(answers);
    // Has to follow the line above, which assigns the whole signIn struct and would otherwise put
    // the ordinary sign-in action back over the onboarding one.
    actions.signIn.onSignIn = wrap(answers.onOnboardingSignIn);
    actions.onGetStarted = wrap(answers.onGetStarted);
    actions.onContinue = wrap(answers.onContinue);
    actions.onSetUpLater = wrap(answers.onSetUpLater);
    actions.onAllowMicrophone = wrap(answers.onAllowMicrophone);
    actions.onAllowCallAudio = wrap(answers.onAllowCallAudio);
    actions.onOpenCallAudioSettings = wrap(answers.onOpenCallAudioSettings);
    actions.onAllowNotifications = wrap(answers.onAllowNotifications);
    return actions;
}

}  // namespace ruzovired
