#include "model/HaloMenuActionsTable.h"

#include <memory>

#include "model/CentralModelFlows.h"
#include "model/MenuBarModel.h"

namespace ruzovired {
namespace {

constexpr const char* menuDidNotStart = "Orvik didn't start recording";
constexpr const char* menuDidNotSkip = "Orvik didn't skip the meeting";

struct MenuTableContext {
    MenuBarModel& model;
    std::function<void()> openMenu;

    void reportRefusal(const std::string& title) const {
        if (!model.lastError())
            return;
        if (model.notificationsGranted()) {
            if (model.placeRefusedPressNotice)
                model.placeRefusedPressNotice(title, *model.lastError());
            return;
        }
        if (openMenu)
            openMenu();
    }
    bool showMenuRefusal() const {
        return model.haloMenu.showHaloMenuRefusal && model.haloMenu.showHaloMenuRefusal();
    }
    // A refused meeting action first tries the Halo's consent card, then reports.
    void refused(const std::string& title) const {
        if (!showMenuRefusal())
            reportRefusal(title);
    }
    bool attempt(const HaloMenuHandlers::ExpectingMeeting& handler, const std::string& id) const {
        return handler && handler(id);
    }
};

void fillMenuAccountActions(HaloMenuActions& actions, const std::shared_ptr<MenuTableContext>& context) {
    MenuBarModel& model = context->model;
    actions.onSignOut = [&model] { model.requestSignOutFromMenu(); };
    actions.onStartOver = [&model] { model.confirmSignOut(); };
    actions.onQuit = [&model] { model.terminate(); };
    const auto signIn = [&model] {
        model.beginSignIn();
        model.reopenHaloSignInCard();
    };
    actions.onSignIn = signIn;
    actions.onSignInAgain = signIn;
    actions.onFinishSigningIn = [&model] { model.reopenHaloSignInCard(); };
    actions.onReopenSignIn = [&model] { model.reopenSignIn(); };
    actions.onCancelSignIn = [&model] { model.cancelSignIn(); };
    actions.onCheckForUpdates = [&model] {
        if (model.haloMenu.checkForUpdates)
            model.haloMenu.checkForUpdates();
    };
    actions.onOpenOrvik = [&model] {
        if (model.env())
            model.openURL(model.env()->apiBaseURL().string());
    };
    actions.onOpenMeetings = [&model] { model.openSettingsPane(SettingsPane::meetings); };
    actions.onOpenSettings = [&model] { model.openSettingsPane(SettingsPane::general); };
    actions.onOpenSettingsPane = [&model](SettingsPane pane) { model.openSettingsPane(pane); };
    actions.onDismissError = [&model] { model.setLastError(std::nullopt); };
}

void fillMenuHaloActions(HaloMenuActions& actions, MenuBarModel& model) {
    const auto call = [&model](std::function<void()> HaloMenuHandlers::*member) {
        return [&model, member] {
            if (model.haloMenu.*member)
                (model.haloMenu.*member)();
        };
    };
    actions.onStopRecording = call(&HaloMenuHandlers::showHaloStopCard);
    actions.onRetryUploads = call(&HaloMenuHandlers::retryFailedUploadsFromHaloMenu);
    actions.onCardPrimary = call(&HaloMenuHandlers::cardPrimaryFromHaloMenu);
    actions.onRecordWithoutJoining = call(&HaloMenuHandlers::recordWithoutJoiningFromHaloMenu);
    actions.onShowCardAgain = call(&HaloMenuHandlers::showHaloCardAgain);
    actions.onUndoAutoStop = call(&HaloMenuHandlers::undoAutoStopFromHalo);
    actions.onOpenSystemSettings = [&model] {
        const auto reasons = model.panel().reasons();
        if (!reasons.empty())
            model.openPermissionSettingsFromHalo(reasons.front());
    };
    actions.onUnskipChosenMeeting = [&model](const std::string& id) {
        if (model.haloMenu.unskipMeeting)
            model.haloMenu.unskipMeeting(id);
    };
    actions.onHideChosenMeeting = [&model](const std::string& id) {
        if (model.haloMenu.hideMeetingFromHaloMenu)
            model.haloMenu.hideMeetingFromHaloMenu(id);
    };
}

void fillMenuMeetingActions(HaloMenuActions& actions, const std::shared_ptr<MenuTableContext>& context,
                            const std::optional<std::string>& armed,
                            const std::optional<std::string>& skipped,
                            const std::optional<std::string>& gate) {
    actions.onRecordNow = [context] {
        if (!context->model.recordNowFromHaloShowingRefusal(std::chrono::system_clock::now()))
            context->reportRefusal(menuDidNotStart);
    };
    actions.onRecordMeeting = [context, armed] {
        if (armed && !context->attempt(context->model.haloMenu.recordMeetingFromHaloMenu, *armed))
            context->refused(menuDidNotStart);
    };
    actions.onSkipMeeting = [context, armed] {
        if (armed && !context->attempt(context->model.haloMenu.skipMeetingFromHaloMenu, *armed))
            context->refused(menuDidNotSkip);
    };
    actions.onRecordChosenMeeting = [context](const std::string& id) {
        if (!context->attempt(context->model.haloMenu.recordChosenMeetingFromHaloMenu, id))
            context->refused(menuDidNotStart);
    };
    actions.onUnskipMeeting = [context, skipped] {
        if (skipped && context->model.haloMenu.unskipMeeting)
            context->model.haloMenu.unskipMeeting(*skipped);
    };
    actions.onAnswerConsentGate = [context, gate] {
        if (!gate || context->attempt(context->model.haloMenu.reopenHaloConsentGate, *gate))
            return;
        MenuBarModel& model = context->model;
        if (model.pendingConsent() && model.pendingConsent()->externalId == *gate) {
            model.setLastError("Orvik will ask again when this card closes.");
            context->reportRefusal(menuDidNotStart);
            return;
        }
        model.setLastError(menuChangedSentence);
        context->refused(menuDidNotStart);
    };
}

}  // namespace

HaloMenuActions haloMenuActions(MenuBarModel& model, std::function<void()> openMenu,
                                std::optional<std::string> armedMeetingId,
                                std::optional<std::string> skippedMeetingId,
                                std::optional<std::string> consentGateMeetingId) {
    const auto context = std::make_shared<MenuTableContext>(MenuTableContext{model, std::move(openMenu)});
    HaloMenuActions actions;
    fillMenuAccountActions(actions, context);
    fillMenuHaloActions(actions, model);
    fillMenuMeetingActions(actions, context, armedMeetingId, skippedMeetingId, consentGateMeetingId);
    return actions;
}

void MenuBarModel::openURL(const std::string& url) const {
    if (deps_.openURL)
        deps_.openURL(url);
}

void MenuBarModel::terminate() const {
    if (deps_.terminate)
        deps_.terminate();
}

void MenuBarModel::reopenHaloSignInCard() {
    haloSignInAttempted_ = true;
    haloSignInClosedByUser = false;
    deps_.flows->syncHaloSignIn();
}

}  // namespace ruzovired
