/*
 * Decides where the panel sits and how large it is. Content is measured, a screen is chosen,
 * HaloPlacement works out a frame with its y axis flipped against Qt's, and applyFrame turns that
 * back and moves the window. A drop after a drag runs the other way: the position becomes an
 * anchor for that screen, which is saved and then used for the final frame. During a drag, refits
 * wait in refitPendingAfterDrop_ so that the panel does not jump under the pointer.
 */
#include "halo/HaloController.h"

#include <utility>

#include "halo/cards/HaloCard.h"
#include "halo/cards/shared/HaloFreshLayout.h"
#include "halo/placement/HaloPlacement.h"
#include "halo/window/HaloPanel.h"

namespace ruzovired {

void HaloController::applyFrame(QSizeF contentSize, bool animate, const std::optional<HaloScreen>& on) {
    // Stored even when there is no panel or screen to place, since later steps compare against it
    // or fall back on it.
    shownContentSize_ = contentSize;
    const bool animated = animate && !env_.reduceMotion();
    if (!panel_) {
        return;
    }
    const auto screen = chooseScreen(on);
    if (!screen) {
        return;
    }
    // A corner card takes the corner rule only while the sent row is not shown in its place.
    const HaloPlacement::Rules rules{current_ && current_->isCornerCard() && !isSentShown_, position_,
                                     anchors_, env_.bannerArea};
    const HaloRect target = HaloPlacement::targetFrame(contentSize, *screen, rules);
    // The target's y is flipped with its height, because the edge that y names changes with the
    // axis. The primary screen is the reference on all screens.
    const double top = HaloPlacement::flipY(target.y, target.height, env_.primaryGeometry());
    const QRect frame(qRound(target.x), qRound(top), qRound(target.width), qRound(target.height));
    lastFrame_ = frame;
    lastFrameAnimated_ = animated;
    panel_->applyFrame(frame, animated);
}

// Order of choice: the screen the caller names, then the one a visible panel is on, then the main
// screen. A hidden panel's old position does not count, so it appears where the user is now.
std::optional<HaloScreen> HaloController::chooseScreen(const std::optional<HaloScreen>& on) const {
    if (on) {
        return on;
    }
    if (panel_ && panel_->isVisible()) {
        if (env_.panelScreen) {
            if (auto screen = env_.panelScreen()) {
                return screen;
            }
        }
        if (auto screen = screenOfPanel()) {
            return screen;
        }
    }
    return env_.mainScreen();
}

std::optional<HaloScreen> HaloController::screenOfPanel() const {
    const QPointF centre = QRectF(panel_->geometry()).center();
    // The centre is a point, so it is flipped with height 0 before it is compared with the
    // screens' flipped frames. A centre that lies on no screen gives no answer.
    const QPointF point(centre.x(), HaloPlacement::flipY(centre.y(), 0, env_.primaryGeometry()));
    for (const HaloScreen& screen : env_.screens()) {
        if (screen.frame.contains(point)) {
            return screen;
        }
    }
    return std::nullopt;
}

std::optional<QSizeF> HaloController::measuredContentSize() const {
    if (!panel_ || !panel_->content()) {
        return std::nullopt;
    }
    // Sizes cached by the layouts would give the old hint after a change of content, so they are
    // dropped first.
    forgetMeasuredSizes(*panel_->content());
    return QSizeF(panel_->content()->sizeHint());
}

void HaloController::measureAndReframe(bool animate) {
    const auto size = measuredContentSize();
    // An unchanged size ends here, which keeps repeated calls cheap and leaves a running animation
    // alone.
    if (!size || (shownContentSize_ && *shownContentSize_ == *size)) {
        return;
    }
    if (drag_.isLive()) {
        refitPendingAfterDrop_ = true;
        return;
    }
    applyFrame(*size, animate, std::nullopt);
}

void HaloController::refitToContent(bool animate) {
    measureAndReframe(animate);
    // Measures once more on a later turn, when layout work still waiting has been done. If the
    // size is the same as the first time, this does nothing.
    later(0, [animate](HaloController& self) { self.measureAndReframe(animate); });
}

void HaloController::dragChanged(QPointF mouse) {
    if (!panel_) {
        return;
    }
    if (const auto origin = drag_.changed(mouse, QPointF(panel_->pos()))) {
        panel_->move(origin->toPoint());
        // Taken from the panel after the move, so lastFrame_ holds where the window says it is.
        lastFrame_ = panel_->geometry();
        lastFrameAnimated_ = false;
    }
}

void HaloController::dragEnded(QPointF mouse) {
    if (const auto origin = drag_.ended(mouse)) {
        panelDidMove(*origin);
    }
}

void HaloController::panelDidMove(QPointF origin) {
    if (!panel_) {
        return;
    }
    // The window goes to the drop point first; the move to the anchored place then starts from
    // there.
    panel_->move(origin.toPoint());
    const QSizeF size = shownContentSize_.value_or(QSizeF(panel_->size()));
    const QPointF placed(origin.x(), HaloPlacement::flipY(origin.y(), size.height(), env_.primaryGeometry()));
    const auto drop = HaloPlacement::dropAnchor(placed, size, env_.screens(), env_.mainScreen());
    if (!drop) {
        // Nothing is saved without an anchor, but a refit held back during the drag still has to
        // happen.
        deferredRefit();
        return;
    }
    // Loaded fresh so that saving changes only the anchor and the position and keeps other
    // settings as stored. Each screen has its own anchor, so a drop on one leaves the others' in
    // place.
    RuzoviredSettings settings = env_.loadSettings();
    settings.haloAnchors[drop->displayId] = drop->anchor;
    settings.haloPosition = HaloPosition::custom;
    env_.saveSettings(settings);
    anchors_ = settings.haloAnchors;
    position_ = HaloPosition::custom;
    // The frame below uses a fresh measurement, which covers a refit that was waiting.
    refitPendingAfterDrop_ = false;
    const QSizeF settle = measuredContentSize().value_or(shownContentSize_.value_or(QSizeF(panel_->size())));
    // The drop's screen is passed in, so the panel settles there even if its centre lies on
    // another one.
    applyFrame(settle, true, drop->screen);
}

// A change of screens comes as a burst of signals, some while Qt is still updating its screens: the
// panel is placed once, on the next turn, from what they settled to.
void HaloController::screensChanged() {
    // exchange sets the flag and answers its old value: of five signals in one burst, the first
    // schedules the placement and the other four return here.
    if (std::exchange(replacePending_, true)) {
        return;
    }
    later(0, [](HaloController& self) {
        // Cleared before placing, so a change that arrives during the placement schedules another
        // one.
        self.replacePending_ = false;
        self.replaceOnScreens();
    });
}

void HaloController::replaceOnScreens() {
    if (!panel_ || !panel_->isVisible()) {
        return;
    }
    if (drag_.isLive()) {
        refitPendingAfterDrop_ = true;
        return;
    }
    // Not animated, and without the check for an equal size: the content is the same, but its
    // place on the screens may not be.
    applyFrame(shownContentSize_.value_or(QSizeF(panel_->size())), false, std::nullopt);
    // The window manager may move a window of its own accord as the screens change.
    panel_->holdPlace();
}

void HaloController::deferredRefit() {
    if (refitPendingAfterDrop_) {
        // Cleared before the refit, because a refit that meets a live drag sets it again.
        refitPendingAfterDrop_ = false;
        refitToContent(true);
    }
}

}  // namespace ruzovired
