/*
 * Builds the status menu's table as closures that call the handlers when a row is pressed. One
 * call makes a shared context for reporting refusals, then three fill functions each set their own
 * part of the table. When a recording, skip or consent action is refused, the user is told why on
 * the consent card, in a notice or by opening the menu again. The meeting ids are copied into the
 * closures, so a press acts on the meeting the menu showed, not on whichever one is next by then.
 */
#include "model/HaloMenuActionsTable.h"

#include <memory>

#include "model/HaloMenuHandlers.h"
#include "support/SkippedHookLog.h"

namespace ruzovired {
namespace {

constexpr const char* menuDidNotStart = "Orvik didn't start recording";
constexpr const char* menuDidNotSkip = "Orvik didn't skip the meeting";

// The meeting closures share one of these, so `openMenu` stays alive as long as any of them does.
// The handlers are held only by reference.
struct MenuTableContext {
    HaloMenuHandlers& handlers;
    std::function<void()> openMenu;

    // Reads `lastError` at the moment of the refusal, so the refused operation must set it before
    // it answers false; with no error set, nothing is shown. The notice and the reopened menu
    // exclude each other.
    void reportRefusal(const std::string& title) const {
        if (!handlers.lastError())
            return;
        if (handlers.notificationsGranted()) {
            handlers.placeRefusedPressNoticeFromMenu(title, *handlers.lastError());
            return;
        }
        // `openMenu` may be empty. The text names what was skipped in the log.
        if (hookInstalledOrLogged(openMenu, "reopening the status menu to show a refusal"))
            openMenu();
    }
    // A refused meeting action first tries the Halo's consent card, then reports.
    void refused(const std::string& title) const {
        if (!handlers.showHaloMenuRefusal())
            reportRefusal(title);
    }
};

void fillMenuAccountActions(HaloMenuActions& actions, HaloMenuHandlers& handlers) {
    actions.onSignOut = [&handlers] { handlers.requestSignOutFromMenu(); };
    actions.onStartOver = [&handlers] { handlers.startOverFromHalo(); };
    actions.onQuit = [&handlers] { handlers.quitFromHalo(); };
    // Begins the sign-in before bringing its card back. Signing in and signing in again share this
    // closure.
    const auto signIn = [&handlers] {
        handlers.beginSignInFromHalo();
        handlers.reopenHaloSignInCard();
    };
    actions.onSignIn = signIn;
    actions.onSignInAgain = signIn;
    actions.onFinishSigningIn = [&handlers] { handlers.reopenHaloSignInCard(); };
    actions.onReopenSignIn = [&handlers] { handlers.reopenSignInFromHalo(); };
    actions.onCancelSignIn = [&handlers] { handlers.cancelSignInFromHalo(); };
    actions.onCheckForUpdates = [&handlers] { handlers.checkForUpdatesFromMenu(); };
    // Without a base URL the row does nothing.
    actions.onOpenOrvik = [&handlers] {
        if (const auto root = handlers.apiBaseURL())
            handlers.openURL(*root);
    };
    actions.onOpenMeetings = [&handlers] { handlers.openSettingsPane(SettingsPane::meetings); };
    actions.onOpenSettings = [&handlers] { handlers.openSettingsPane(SettingsPane::general); };
    actions.onOpenSettingsPane = [&handlers](SettingsPane pane) { handlers.openSettingsPane(pane); };
    actions.onDismissError = [&handlers] { handlers.setLastError(std::nullopt); };
}

void fillMenuHaloActions(HaloMenuActions& actions, HaloMenuHandlers& handlers) {
    // This only asks for the stop card; it does not itself end the recording.
    actions.onStopRecording = [&handlers] { handlers.showHaloStopCard(); };
    actions.onRetryUploads = [&handlers] { handlers.retryFailedUploadsFromHaloMenu(); };
    actions.onCardPrimary = [&handlers] { handlers.cardPrimaryFromHaloMenu(); };
    actions.onRecordWithoutJoining = [&handlers] { handlers.recordWithoutJoiningFromHaloMenu(); };
    actions.onShowCardAgain = [&handlers] { handlers.showHaloCardAgain(); };
    // The answer is dropped on purpose, so an undo that fails reports nothing here.
    actions.onUndoAutoStop = [&handlers] { (void)handlers.undoAutoStopFromHalo(); };
    actions.onOpenSystemSettings = [&handlers] {
        // The reasons are read at the press, not when the menu opened. With two reasons only the
        // first one's settings open; with none, `front` would be undefined, hence the check.
        const auto reasons = handlers.panel().reasons();
        if (!reasons.empty())
            handlers.openPermissionSettingsFromHalo(reasons.front());
    };
    actions.onUnskipChosenMeeting = [&handlers](const std::string& id) { handlers.unskipMeeting(id); };
    actions.onHideChosenMeeting = [&handlers](const std::string& id) {
        handlers.hideMeetingFromHaloMenu(id);
    };
}

// The ids arrive as references to parameters of `haloMenuActions`, which end when it returns, so
// each closure must capture them by value.
void fillMenuMeetingActions(HaloMenuActions& actions, const std::shared_ptr<MenuTableContext>& context,
                            const std::optional<std::string>& armed,
                            const std::optional<std::string>& skipped,
                            const std::optional<std::string>& gate) {
    actions.onRecordNow = [context] {
        // Goes straight to the report, without trying the consent card first.
        if (!context->handlers.recordNowFromHaloShowingRefusal(std::chrono::system_clock::now()))
            context->reportRefusal(menuDidNotStart);
    };
    actions.onRecordMeeting = [context, armed] {
        // Without an armed meeting the press does nothing and reports nothing.
        if (armed && !context->handlers.recordMeetingFromHaloMenu(*armed))
            context->refused(menuDidNotStart);
    };
    actions.onSkipMeeting = [context, armed] {
        if (armed && !context->handlers.skipMeetingFromHaloMenu(*armed))
            context->refused(menuDidNotSkip);
    };
    actions.onRecordChosenMeeting = [context](const std::string& id) {
        if (!context->handlers.recordChosenMeetingFromHaloMenu(id))
            context->refused(menuDidNotStart);
    };
    actions.onUnskipMeeting = [context, skipped] {
        if (skipped)
            context->handlers.unskipMeeting(*skipped);
    };
    actions.onAnswerConsentGate = [context, gate] {
        HaloMenuHandlers& handlers = context->handlers;
        // Two cases end here: the menu had no gate to answer, or the gate's card opened again.
        if (!gate || handlers.reopenHaloConsentGate(*gate))
            return;
        // The same meeting still waits for consent but its card could not reopen now. The sentence
        // is set first because the report reads it.
        if (handlers.pendingConsent() && handlers.pendingConsent()->externalId == *gate) {
            handlers.setLastError("Orvik will ask again when this card closes.");
            context->reportRefusal(menuDidNotStart);
            return;
        }
        // The gate has moved on: the menu showed meeting A, say, while consent is now pending for
        // B or for nothing.
        handlers.setLastError(menuChangedSentence);
        context->refused(menuDidNotStart);
    };
}

}  // namespace

HaloMenuActions haloMenuActions(HaloMenuHandlers& handlers, std::function<void()> openMenu,
                                std::optional<std::string> armedMeetingId,
                                std::optional<std::string> skippedMeetingId,
                                std::optional<std::string> consentGateMeetingId) {
    const auto context = std::make_shared<MenuTableContext>(MenuTableContext{handlers, std::move(openMenu)});
    HaloMenuActions actions;
    fillMenuAccountActions(actions, handlers);
    fillMenuHaloActions(actions, handlers);
    fillMenuMeetingActions(actions, context, armedMeetingId, skippedMeetingId, consentGateMeetingId);
    return actions;
}

}  // namespace ruzovired
