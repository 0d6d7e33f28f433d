/*
 * Builds the menu from the model and ties a controller to the model's signals. `start` makes two
 * menu builders over `buildMenu`: one goes to the factory for real openings, the other to the
 * controller for reading ahead. From then on the model's signals tell the controller that its menu
 * changed, that a sign-in completed, or that the menu should open. The builders watch the model
 * through a `QPointer`, and the closures hold the controller weakly, so neither is kept alive by
 * them.
 */
#include "menubar/StatusItemStartup.h"

#include <QPointer>
#include <cstdio>

#include "consent/FirstRunState.h"
#include "menubar/HotKeyRegistrar.h"
#include "menubar/RecordNowHotKey.h"
#include "model/HaloMenuActionsTable.h"
#include "model/MenuBarModel.h"
#include "model/ModelFlowMap.h"
#include "model/library/RecordedMeetings.h"
#include "model/menu/StatusMenuFlow.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "support/Executor.h"
#include "support/SystemLog.h"
#include "upload/PendingUploadCopy.h"

namespace ruzovired {
namespace {

// The controller is locked when the posted task runs, not when it is queued, so an opening is
// dropped if the controller went away in between. `main` must not be null by the time the result
// is called.
std::function<void()> queuedMenuOpening(std::weak_ptr<StatusItemController> controller,
                                        std::shared_ptr<Executor> main) {
    return [controller = std::move(controller), main = std::move(main)] {
        main->post([controller] {
            if (const auto shown = controller.lock())
                shown->openMenu();
        });
    };
}

std::optional<std::string> idOf(const std::optional<HaloMenuStatus::MeetingLine>& line) {
    return line ? std::optional(line->id) : std::nullopt;
}

// Keeps one decimal: 12,340 microseconds give "12.3".
std::string menuBuildMilliseconds(std::chrono::steady_clock::duration elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double, std::milli>(elapsed).count());
    return text;
}

}  // namespace

HaloMenu StatusItemStartup::buildMenu(MenuBarModel& model, std::function<void()> openMenu,
                                      std::chrono::system_clock::time_point now, bool testBuild,
                                      bool opening) {
    const auto started = std::chrono::steady_clock::now();
    // The inputs and the meetings are read for the same `now`, so the two parts of the menu agree;
    // the `HaloMenuClock` below takes its own fresh reading.
    const auto inputs = model.statusMenu().inputs(now);
    auto sections = model.statusMenu().meetings(now);
    auto actions = haloMenuActions(model.statusMenu(), std::move(openMenu), idOf(inputs.armedMeeting),
                                   idOf(inputs.skippedMeeting), idOf(inputs.consentGate));
    std::optional<std::string> notice;
    if (const auto& unsendable = model.unsendableNotice())
        notice = PendingUploadCopy::unsendableLine(unsendable->title);
    // The clock ticks for a next meeting's card and for a running (not paused) recording's clock.
    const bool ticking = sections.next.has_value() || HaloMenuStatus::make(inputs).clockTicks;
    // Counted before `sections` is moved into the menu, because the log line needs the number
    // afterwards.
    const std::size_t rows = sections.rowCount();
    auto menu = HaloMenu::menu(model.signedInIdentity(), std::nullopt, std::move(actions), std::move(notice),
                               inputs, HaloMenuClock{std::chrono::system_clock::now(), ticking},
                               std::move(sections), testBuild);
    // Runs on every opening, with or without a notice, and only after the notice's text was taken
    // above.
    if (opening)
        model.flowMap().recordedMeetings().markUnsendableNoticeShown();
    SystemLog("pairing").debug("halo menu built in " +
                               menuBuildMilliseconds(std::chrono::steady_clock::now() - started) +
                               " ms rows=" + std::to_string(rows));
    return menu;
}

std::shared_ptr<StatusItemController> StatusItemStartup::start(MenuBarModel& model, const Parts& parts) {
    if (!parts.makeController)
        return nullptr;
    // Turns null when the model is destroyed; a builder called after that returns an empty menu,
    // and the state reads as idle.
    QPointer<MenuBarModel> self(&model);
    // The menu builder is handed the controller only once it exists; until then it opens nothing.
    auto weakController = std::make_shared<std::weak_ptr<StatusItemController>>();
    // Asked once here, so the answer holds for every menu this item builds.
    const bool testBuild = parts.testBuild && parts.testBuild();
    // Also read only once. Without a registrar no chord is installed, and the menu carries no note
    // about it.
    const bool chordUnavailable = parts.hotKeys && !parts.hotKeys->isAvailable();
    // Both builders share one slot that holds a weak pointer. A strong one would let a controller
    // that keeps its builder own itself and never be freed.
    const auto menuFor = [self, weakController, main = parts.mainExecutor, testBuild,
                          chordUnavailable](bool opening) {
        // Copies everything, `opening` included, because the builders outlive both `menuFor` and
        // this call.
        return [=] {
            if (!self)
                return HaloMenu{};
            // A tray application is rarely made active: the click on its item is the moment the
            // user comes back to it.
            if (opening)
                self->applicationBecameActive();
            auto menu = buildMenu(*self, queuedMenuOpening(*weakController, main),
                                  std::chrono::system_clock::now(), testBuild, opening);
            if (chordUnavailable)
                menu.recordNowNote = std::string(RecordNowHotKey::unavailableNote);
            return menu;
        };
    };
    auto controller =
        parts.makeController([self] { return self ? self->state() : MenuBarState::idle; }, menuFor(true));
    if (!controller)
        return nullptr;
    *weakController = controller;
    // This builder neither reports the application active nor uses up the notice, so a tray may
    // reread the menu without the effects of an opening.
    controller->readMenuWith(menuFor(false));
    const std::weak_ptr<StatusItemController> weak = controller;
    // What the menu shows follows these; a tray that keeps the menu reads it again after each.
    const auto changed = [weak] {
        if (const auto shown = weak.lock())
            shown->menuChanged();
    };
    // The braced list needs every signal to have the same member pointer type; one with other
    // arguments must be connected separately. The connections have no receiver object, so they
    // last as long as the model and do nothing once the controller is gone.
    for (const auto signal :
         {&MenuBarModel::stateChanged, &MenuBarModel::isPairedChanged, &MenuBarModel::signInPhaseChanged,
          &MenuBarModel::lastErrorChanged, &MenuBarModel::meetingsChanged,
          &MenuBarModel::promotedMeetingIdChanged, &MenuBarModel::startingMeetingIdChanged,
          &MenuBarModel::hasResidualCredentialsChanged, &MenuBarModel::pendingAutoStopDeadlineChanged,
          &MenuBarModel::pendingUploadsChanged, &MenuBarModel::sessionExpiredChanged,
          &MenuBarModel::pendingConsentChanged, &MenuBarModel::microphoneGrantedChanged,
          &MenuBarModel::notificationsGrantedChanged, &MenuBarModel::haloSurfaceChanged,
          &MenuBarModel::unsendableNoticeChanged})
        QObject::connect(&model, signal, changed);
    // Whether onboarding is complete is read when the signal arrives, not when it is connected.
    QObject::connect(&model, &MenuBarModel::signInCompleted, [self, weak] {
        const auto shown = weak.lock();
        if (self && shown)
            shown->signInCompleted(self->flowMap().firstRunOnboarding().isComplete());
    });
    QObject::connect(&model, &MenuBarModel::statusMenuRequested, queuedMenuOpening(weak, parts.mainExecutor));
    if (parts.hotKeys) {
        // The chord belongs to no meeting line, so its actions are made without meeting ids.
        RecordNowHotKey::install(
            *parts.hotKeys, haloMenuActions(model.statusMenu(), queuedMenuOpening(weak, parts.mainExecutor),
                                            std::nullopt, std::nullopt, std::nullopt));
    }
    return controller;
}

}  // namespace ruzovired
