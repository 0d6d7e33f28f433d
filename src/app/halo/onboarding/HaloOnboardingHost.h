#pragma once

#include <memory>

#include "halo/cards/HaloCard.h"
#include "halo/onboarding/HaloOnboardingView.h"

class QPropertyAnimation;

namespace ruzovired {

class HaloOnboardingBox;

// The root of the onboarding surface: the onboarding view of its box's step. It follows the box, so
// the controller changes the step of the card on screen by setting the box; an animated change
// brings the new step in under the Halo's spring. Main thread only.
class HaloOnboardingHost : public HaloCard {
    Q_OBJECT

  public:
    explicit HaloOnboardingHost(QWidget* parent = nullptr);
    ~HaloOnboardingHost() override;

    // Observes the box (replacing any earlier one) with these callbacks.
    void observe(std::shared_ptr<HaloOnboardingBox> box, HaloOnboardingView::Actions actions);
    void present(const HaloCardInput& input) override;

    HaloOnboardingBox* box() const { return box_.get(); }
    HaloOnboardingView& view() const { return *view_; }
    // Whether the last step change is still coming in.
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    void boxChanged(bool animated);

    std::shared_ptr<HaloOnboardingBox> box_;
    QMetaObject::Connection observation_;
    HaloOnboardingView::Actions actions_;
    HaloOnboardingView* view_ = nullptr;
    QPropertyAnimation* fade_ = nullptr;
};

}  // namespace ruzovired
