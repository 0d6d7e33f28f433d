#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QVariantAnimation>

#include "halo/cards/HaloCard.h"

namespace ruzovired {

class HaloDelayScheduler;
class HaloEdgeBar;
class HaloElidedLabel;
class HaloUndoButton;

// The note after an automatic stop: "Recording stopped · <reason>", an Undo counting down the
// seconds until the stop is final, and a bar along the bottom that shrinks over the last ten. Live
// (no fixed time) it ticks once a second while shown, the bar gliding over each second; with a fixed
// time it is drawn once for that time. It never ends itself: at 0 it shows 0 and Undo still
// answers. Main thread only.
class HaloAutoStopNoteView final : public HaloCard {
    Q_OBJECT

  public:
    using Instant = std::chrono::system_clock::time_point;
    using Clock = std::function<Instant()>;

    struct Value {
        std::string reason;
        Instant deadline{};
        // Drawn at this time, once; nothing: live.
        std::optional<Instant> now;
        bool forceUndoHover = false;
        std::function<void()> onUndo;
    };

    static constexpr int kHeight = 44;
    static constexpr int kTickMs = 1000;

    // `clock`: the live time (the wall clock by default); `ticks`: the one-shot timer of its
    // seconds (a precise Qt timer by default).
    explicit HaloAutoStopNoteView(Clock clock = {}, std::shared_ptr<HaloDelayScheduler> ticks = {},
                                  QWidget* parent = nullptr);
    ~HaloAutoStopNoteView() override;

    void setValue(Value value);
    void present(const HaloCardInput& input) override;

    long long secondsLeft() const { return secondsLeft_; }
    bool isTicking() const { return ticking_; }
    bool isGliding() const { return glide_.state() == QAbstractAnimation::Running; }
    const HaloUndoButton& undoButton() const { return *undo_; }
    HaloUndoButton& undoButton() { return *undo_; }
    const HaloEdgeBar& bar() const { return *bar_; }
    const HaloElidedLabel& reasonLine() const { return *reason_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // Takes the time again; `glide`: the bar moves to its new width over the next second.
    void tick(bool glide);
    void syncTicker();
    void armTick();

    Clock clock_;
    Value value_;
    long long secondsLeft_ = -1;
    std::shared_ptr<HaloDelayScheduler> ticks_;
    bool ticking_ = false;
    QVariantAnimation glide_;
    HaloElidedLabel* reason_ = nullptr;
    HaloUndoButton* undo_ = nullptr;
    HaloEdgeBar* bar_ = nullptr;
};

}  // namespace ruzovired
