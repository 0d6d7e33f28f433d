/*
 * Lets the user open a nudge as a checklist and mark its items done or snoozed. Both actions check
 * the shown checklist, set haloItemInFlight and go through runItemAction, which calls the blocking
 * client on a worker and returns to the main executor to update the sets, the flag and the error.
 * The surface holds copies of that state, so each change must be followed by
 * refreshHaloItemSurface to become visible.
 */
#include "meetings/clients/ItemActing.h"
#include "model/MenuBarModel.h"
#include "support/Executor.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

const SystemLog& checklistLog() {
    // A local static is built once, on first use, and C++ makes that safe even when the first use
    // comes from a worker.
    static const SystemLog log("pairing");
    return log;
}

}  // namespace

void MenuBarModel::openHaloChecklist() {
    const auto* nudge = haloSurface_ ? haloSurface_->get<HaloNudge>() : nullptr;
    if (!nudge)
        return;
    // The card is copied because the pointer leads into haloSurface_, which is replaced below.
    HaloNudge card = *nudge;
    card.openCount = haloOpenCount(card);
    // With nothing open the nudge stays as it is, so an empty checklist is not opened this way.
    if (card.openCount == 0)
        return;
    setHaloSurface(HaloSurface(
        HaloChecklist{std::move(card), haloItemsDone, haloItemsSnoozed, haloItemInFlight, haloItemError}));
}

void MenuBarModel::closeHaloChecklist() {
    const auto* checklist = haloSurface_ ? haloSurface_->get<HaloChecklist>() : nullptr;
    if (!checklist)
        return;
    HaloNudge card = checklist->nudge;
    card.openCount = haloOpenCount(card);
    setHaloSurface(HaloSurface(std::move(card)));
}

// Only what shows is refreshed: an action that ends after the Halo moved on changes the sets only.
void MenuBarModel::refreshHaloItemSurface() {
    if (!haloSurface_)
        return;
    if (const auto* checklist = haloSurface_->get<HaloChecklist>()) {
        HaloNudge card = checklist->nudge;
        card.openCount = haloOpenCount(card);
        setHaloSurface(HaloSurface(HaloChecklist{std::move(card), haloItemsDone, haloItemsSnoozed,
                                                 haloItemInFlight, haloItemError}));
    } else if (const auto* nudge = haloSurface_->get<HaloNudge>()) {
        HaloNudge card = *nudge;
        card.openCount = haloOpenCount(card);
        setHaloSurface(HaloSurface(std::move(card)));
    }
}

// Done shows at once and is rolled back when the server refuses.
void MenuBarModel::markHaloItemDone(const Whisper::Ref& ref) {
    const auto* checklist = haloSurface_ ? haloSurface_->get<HaloChecklist>() : nullptr;
    // One action runs at a time: while any item is in flight, clicks on the others are ignored, as
    // are clicks on items already done or snoozed.
    if (!checklist || haloItemInFlight || haloItemsDone.contains(ref) || haloItemsSnoozed.contains(ref))
        return;
    // Taken before the refresh, which replaces the surface that the checklist pointer leads into.
    const std::string meetingId = checklist->nudge.meetingExternalId;
    haloItemInFlight = ref;
    haloItemsDone.insert(ref);
    refreshHaloItemSurface();
    runItemAction([ref, meetingId](const ItemActing& client,
                                   std::stop_token stop) { client.done(ref, meetingId, stop); },
                  [ref](MenuBarModel& model, bool ok) {
                      if (!ok)
                          model.haloItemsDone.erase(ref);
                  });
}

// A snooze shows only once the server took it.
void MenuBarModel::snoozeHaloItem(const Whisper::Ref& ref, Instant now) {
    const auto* checklist = haloSurface_ ? haloSurface_->get<HaloChecklist>() : nullptr;
    if (!checklist || haloItemInFlight || haloItemsDone.contains(ref) || haloItemsSnoozed.contains(ref))
        return;
    const std::string meetingId = checklist->nudge.meetingExternalId;
    // The cast drops any fraction of a second, so 90.7 would give 90 seconds. The end time is
    // fixed now, and a slow request does not move it.
    const Instant until = now + std::chrono::seconds(static_cast<std::int64_t>(haloItemSnoozeSeconds));
    haloItemInFlight = ref;
    refreshHaloItemSurface();
    runItemAction(
        [ref, until, meetingId](const ItemActing& client, std::stop_token stop) {
            client.snooze(ref, until, meetingId, stop);
        },
        [ref](MenuBarModel& model, bool ok) {
            if (ok)
                model.haloItemsSnoozed.insert(ref);
        });
}

// The client blocks on the server, so the action runs on a worker; without a client it fails
// without a line.
void MenuBarModel::runItemAction(std::function<void(const ItemActing&, std::stop_token)> action,
                                 std::function<void(MenuBarModel&, bool ok)> then) {
    // Shared ending for success and failure. The caller's step changes the sets first, then the
    // flag and error are updated, and the refresh comes last so that it shows all of them
    // together.
    const auto finish = [then = std::move(then)](MenuBarModel& model, bool ok) {
        then(model, ok);
        model.haloItemInFlight.reset();
        model.haloItemError = !ok;
        model.refreshHaloItemSurface();
    };
    const auto client = itemActionClient_;
    if (!client) {
        // Posted instead of called directly, so the failure takes the same route through finish as
        // a failed request.
        postToMain([finish](MenuBarModel& model) { finish(model, false); });
        return;
    }
    QPointer<MenuBarModel> self(this);
    // The worker uses only its captured client and action; the model is looked at again on the
    // main executor, where it may be gone.
    deps_.background->post([self, main = deps_.mainExecutor, client, action = std::move(action), finish] {
        bool ok = false;
        try {
            // A default stop token can never signal a stop, so an action that has started runs to
            // its end.
            action(*client, std::stop_token());
            ok = true;
        } catch (const std::exception& error) {
            checklistLog().notice(std::string("halo-items: action failed \u2014 ") + error.what());
        }
        main->post([self, finish, ok] {
            if (self)
                finish(*self, ok);
        });
    });
}

}  // namespace ruzovired
