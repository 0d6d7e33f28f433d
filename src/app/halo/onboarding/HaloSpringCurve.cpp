/*
 * Computes the underdamped response of HaloMotion::spring and offers it as a Qt easing curve with
 * a matching duration. Both rest on the same settle time, so curve() belongs with durationMs();
 * another duration plays the spring at another speed.
 */
#include "halo/onboarding/HaloSpringCurve.h"

#include <cmath>
#include <numbers>

#include "halo/HaloMotion.h"

namespace ruzovired::HaloSpringCurve {
namespace {

// The motion is over once the spring's envelope falls below a thousandth.
constexpr double springSettledEnvelope = 0.001;

double springOmega() {
    return 2 * std::numbers::pi / HaloMotion::spring.response;
}

double springSettleSeconds() {
    // Solves exp(-zeta * omega * t) = 0.001 for t: with response 0.4 and damping 0.88, 6.908 /
    // (0.88 * 15.708) is about 0.4997 s, so durationMs gives 500.
    return -std::log(springSettledEnvelope) / (HaloMotion::spring.dampingFraction * springOmega());
}

qreal springEasing(qreal fraction) {
    return progress(fraction);
}

}  // namespace

double progress(double fraction) {
    if (fraction <= 0)
        return 0;
    if (fraction >= 1)
        return 1;
    const double zeta = HaloMotion::spring.dampingFraction;
    const double omega = springOmega();
    // Needs a damping below 1: at 1 this is zero and is divided by below.
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double t = fraction * springSettleSeconds();
    const double envelope = std::exp(-zeta * omega * t);
    return 1 - envelope * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
}

QEasingCurve curve() {
    QEasingCurve easing;
    easing.setCustomType(&springEasing);
    return easing;
}

int durationMs() {
    return static_cast<int>(std::lround(springSettleSeconds() * 1000));
}

}  // namespace ruzovired::HaloSpringCurve
