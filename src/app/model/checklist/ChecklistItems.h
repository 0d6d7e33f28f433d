#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

#include "halo/surface/HaloChecklist.h"
#include "halo/surface/HaloNudge.h"
#include "meetings/feed/Whisper.h"

namespace ruzovired {

class ChecklistSurface;
class Executor;
class ItemActing;

// The open items of a meeting card: the checklist opened from the nudge and closed back to it, an
// item ticked done at once (rolled back when the server refuses) or snoozed for a day once the
// server took it, one action at a time, sent on a worker. Lives on the main thread, owned through a
// shared pointer by the central model; an action ending after the flow is gone does nothing. Throws
// std::invalid_argument without either executor; past that it never throws: a failed action is
// logged and shows as the card's error.
class ChecklistItems final : public std::enable_shared_from_this<ChecklistItems> {
  public:
    using Instant = std::chrono::system_clock::time_point;
    static constexpr double snoozeSeconds = 86'400;

    // The surface must outlive the flow.
    ChecklistItems(std::shared_ptr<Executor> mainExecutor, std::shared_ptr<Executor> background,
                   ChecklistSurface& surface);

    // Opens the checklist of the nudge shown, when it has open items.
    void open();
    // Back to the nudge of the checklist shown.
    void close();
    void markDone(const Whisper::Ref& ref);
    void snooze(const Whisper::Ref& ref, Instant now);
    // The nudge's items neither done nor snoozed.
    std::int64_t openCount(const HaloNudge& nudge) const;

    const HaloChecklist::Refs& done() const { return done_; }
    const HaloChecklist::Refs& snoozed() const { return snoozed_; }
    const std::optional<Whisper::Ref>& inFlight() const { return inFlight_; }
    bool showsError() const { return error_; }

  private:
    using Action = std::function<void(const ItemActing&, std::stop_token)>;
    using Settle = std::function<void(ChecklistItems&, bool ok)>;
    // The meeting of the checklist shown, when `ref` may be acted on now.
    std::optional<std::string> actionableMeeting(const Whisper::Ref& ref) const;
    void refreshSurface();
    void run(Action action, Settle then);
    void finish(const Settle& then, bool ok);

    std::shared_ptr<Executor> main_;
    std::shared_ptr<Executor> background_;
    ChecklistSurface& surface_;
    HaloChecklist::Refs done_;
    HaloChecklist::Refs snoozed_;
    std::optional<Whisper::Ref> inFlight_;
    bool error_ = false;
};

}  // namespace ruzovired
