/*
 * Shows the step held by a shared box and follows its changes. present hands the box and callbacks
 * to observe, which connects and draws the current step at once; each later signal goes through
 * boxChanged, which redraws the same view and, if asked, fades it in. The host takes its size from
 * the view.
 */
#include "halo/onboarding/HaloOnboardingHost.h"

#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QVBoxLayout>

#include "halo/cards/HaloCardInput.h"
#include "halo/onboarding/HaloOnboardingBox.h"
#include "halo/onboarding/HaloSpringCurve.h"

namespace ruzovired {

HaloOnboardingHost::HaloOnboardingHost(QWidget* parent) : HaloCard(parent), view_(new HaloOnboardingView) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
    auto* effect = new QGraphicsOpacityEffect(view_);
    effect->setOpacity(1);
    // Starts disabled, so the view paints without the effect until an animated change turns it on.
    effect->setEnabled(false);
    view_->setGraphicsEffect(effect);
    fade_ = new QPropertyAnimation(effect, "opacity", this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setEasingCurve(HaloSpringCurve::curve());
    fade_->setDuration(HaloSpringCurve::durationMs());
    connect(fade_, &QPropertyAnimation::finished, effect, [effect] { effect->setEnabled(false); });
}

HaloOnboardingHost::~HaloOnboardingHost() = default;

void HaloOnboardingHost::observe(std::shared_ptr<HaloOnboardingBox> box,
                                 HaloOnboardingView::Actions actions) {
    // Cut before the box is replaced, so an earlier box that others still own cannot redraw this
    // view.
    disconnect(observation_);
    box_ = std::move(box);
    actions_ = std::move(actions);
    if (!box_)
        return;
    observation_ = connect(box_.get(), &HaloOnboardingBox::onboardingChanged, this,
                           [this](bool animated) { boxChanged(animated); });
    fade_->stop();
    view_->setValue(box_->onboarding(), actions_);
    updateGeometry();
}

void HaloOnboardingHost::present(const HaloCardInput& input) {
    if (input.onboardingBox)
        observe(input.onboardingBox, HaloOnboardingView::actionsFrom(input.answers));
}

void HaloOnboardingHost::boxChanged(bool animated) {
    view_->setValue(box_->onboarding(), actions_);
    updateGeometry();
    if (!animated)
        return;
    auto* effect = static_cast<QGraphicsOpacityEffect*>(view_->graphicsEffect());
    effect->setEnabled(true);
    // start() does nothing while a fade runs; the stop makes a second change begin again at
    // opacity 0.
    fade_->stop();
    fade_->start();
}

bool HaloOnboardingHost::isAnimating() const {
    return fade_->state() == QAbstractAnimation::Running;
}

QSize HaloOnboardingHost::sizeHint() const {
    return view_->sizeHint();
}

}  // namespace ruzovired
