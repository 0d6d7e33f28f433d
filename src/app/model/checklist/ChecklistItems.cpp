/*
 * Runs the checklist's done and snooze actions and keeps the Halo in step with them. An action
 * passes the actionableMeeting check, marks its item in flight, runs on the background executor
 * through run and comes back to the main thread in finish, which settles the sets and redraws. The
 * done and snoozed sets, the item in flight and the error flag live here and not in the card, so
 * they survive closing and reopening the checklist. The object must be owned by a shared pointer,
 * or results would never find it.
 */
#include "model/checklist/ChecklistItems.h"

#include <stdexcept>
#include <string>

#include "meetings/clients/ItemActing.h"
#include "model/checklist/ChecklistSurface.h"
#include "support/Executor.h"
#include "support/SystemLog.h"

namespace ruzovired {
namespace {

const SystemLog& checklistLog() {
    static const SystemLog log("pairing");
    return log;
}

}  // namespace

ChecklistItems::ChecklistItems(std::shared_ptr<Executor> mainExecutor, std::shared_ptr<Executor> background,
                               ChecklistSurface& surface)
    : main_(std::move(mainExecutor)), background_(std::move(background)), surface_(surface) {
    if (!main_ || !background_)
        throw std::invalid_argument("ChecklistItems needs a main and a background executor");
}

void ChecklistItems::open() {
    const auto shown = surface_.haloSurface();
    const auto* nudge = shown ? shown->get<HaloNudge>() : nullptr;
    if (!nudge)
        return;
    HaloNudge card = *nudge;
    // The count is worked out again because items may have been done or snoozed since the nudge
    // was shown; with none left, the nudge stays and no checklist opens.
    card.openCount = openCount(card);
    if (card.openCount == 0)
        return;
    surface_.setHaloSurface(HaloSurface(HaloChecklist{std::move(card), done_, snoozed_, inFlight_, error_}));
}

void ChecklistItems::close() {
    const auto shown = surface_.haloSurface();
    const auto* checklist = shown ? shown->get<HaloChecklist>() : nullptr;
    if (!checklist)
        return;
    HaloNudge card = checklist->nudge;
    // The nudge gets a fresh count on the way back, so it reflects what was done while the
    // checklist was open.
    card.openCount = openCount(card);
    surface_.setHaloSurface(HaloSurface(std::move(card)));
}

std::int64_t ChecklistItems::openCount(const HaloNudge& nudge) const {
    // A temporary checklist does the counting, so the nudge and the open checklist follow the same
    // rule for what is still open.
    return HaloChecklist{nudge, done_, snoozed_}.openCount();
}

// Done shows at once and is rolled back when the server refuses.
void ChecklistItems::markDone(const Whisper::Ref& ref) {
    const auto meetingId = actionableMeeting(ref);
    if (!meetingId)
        return;
    inFlight_ = ref;
    // Inserted before the request so that the redraw shows it at once; the settle step erases it
    // again if the action fails.
    done_.insert(ref);
    refreshSurface();
    run([ref, meetingId](const ItemActing& client,
                         std::stop_token stop) { client.done(ref, *meetingId, std::move(stop)); },
        [ref](ChecklistItems& items, bool ok) {
            if (!ok)
                items.done_.erase(ref);
        });
}

// A snooze shows only once the server took it.
void ChecklistItems::snooze(const Whisper::Ref& ref, Instant now) {
    const auto meetingId = actionableMeeting(ref);
    if (!meetingId)
        return;
    // The time is fixed before the work is posted, so a wait for the worker does not lengthen the
    // snooze.
    const Instant until = now + std::chrono::seconds(static_cast<std::int64_t>(snoozeSeconds));
    inFlight_ = ref;
    refreshSurface();
    run(
        [ref, until, meetingId](const ItemActing& client, std::stop_token stop) {
            client.snooze(ref, until, *meetingId, std::move(stop));
        },
        [ref](ChecklistItems& items, bool ok) {
            if (ok)
                items.snoozed_.insert(ref);
        });
}

std::optional<std::string> ChecklistItems::actionableMeeting(const Whisper::Ref& ref) const {
    const auto shown = surface_.haloSurface();
    const auto* checklist = shown ? shown->get<HaloChecklist>() : nullptr;
    // One action runs at a time across the whole list: while one item is in flight, presses on the
    // others are dropped, not queued. Items already done or snoozed are refused too.
    if (!checklist || inFlight_ || done_.contains(ref) || snoozed_.contains(ref))
        return std::nullopt;
    return checklist->nudge.meetingExternalId;
}

// Only what shows is refreshed: an action that ends after the Halo moved on changes the sets only.
void ChecklistItems::refreshSurface() {
    const auto shown = surface_.haloSurface();
    if (!shown)
        return;
    // The checklist and the nudge each keep their own form, so a result that arrives after the
    // list was closed updates the nudge's count without reopening the list.
    if (const auto* checklist = shown->get<HaloChecklist>()) {
        HaloNudge card = checklist->nudge;
        card.openCount = openCount(card);
        surface_.setHaloSurface(
            HaloSurface(HaloChecklist{std::move(card), done_, snoozed_, inFlight_, error_}));
    } else if (const auto* nudge = shown->get<HaloNudge>()) {
        HaloNudge card = *nudge;
        card.openCount = openCount(card);
        surface_.setHaloSurface(HaloSurface(std::move(card)));
    }
}

// The client blocks on the server, so the action runs on a worker; without a client it fails
// without a line.
void ChecklistItems::run(Action action, Settle then) {
    std::weak_ptr<ChecklistItems> weak = weak_from_this();
    const auto client = surface_.itemClient();
    if (!client) {
        // Posted instead of called directly, so a missing client settles through finish on the
        // main thread just as a worker's result does.
        main_->post([weak, then = std::move(then)] {
            if (const auto items = weak.lock())
                items->finish(then, false);
        });
        return;
    }
    background_->post([weak, main = main_, client, action = std::move(action), then = std::move(then)] {
        bool ok = false;
        try {
            // A default stop token has no stop source behind it, so an action cannot be cancelled
            // once it has started. The flag turns true only when the action returns without
            // throwing.
            action(*client, std::stop_token());
            ok = true;
        } catch (const std::exception& error) {
            checklistLog().notice(std::string("halo-items: action failed \u2014 ") + error.what());
        }
        main->post([weak, then, ok] {
            if (const auto items = weak.lock())
                items->finish(then, ok);
        });
    });
}

void ChecklistItems::finish(const Settle& then, bool ok) {
    // The sets are settled and the in-flight mark is cleared before the redraw, which reads both.
    // The error flag describes the last finished action only, and stays set while a following one
    // is under way.
    then(*this, ok);
    inFlight_.reset();
    error_ = !ok;
    refreshSurface();
}

}  // namespace ruzovired
