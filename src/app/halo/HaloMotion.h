#pragma once

namespace ruzovired {

// The Halo's animation constants: plain data that the panel and its cards read.
namespace HaloMotion {

// A cubic Bézier timing curve through (0, 0), two control points and (1, 1).
struct CubicCurve {
    float c1x;
    float c1y;
    float c2x;
    float c2y;
};

struct Spring {
    double response;
    double dampingFraction;
    double blendDuration;
};

// One hover change of the recording pill.
struct Plan {
    bool animatesFrame = false;
    double contentDelay = 0;
    double contentDuration = 0;
    double preFade = 0;

    bool operator==(const Plan&) const = default;
};

// Every animated frame change of the panel.
inline constexpr CubicCurve resizeCurve{0.2F, 0.9F, 0.25F, 1.0F};
inline constexpr double resizeDuration = 0.4;
// The onboarding card's step changes in place.
inline constexpr Spring spring{0.4, 0.88, 0};

inline constexpr Plan expandPlan{true, 0.08, 0.2, 0};
inline constexpr Plan collapsePlan{true, 0, 0.12, 0.12};
inline constexpr Plan reducedExpandPlan{false, 0, 0.15, 0};
inline constexpr Plan reducedCollapsePlan{false, 0, 0.15, 0.15};

constexpr Plan plan(bool expand, bool reduceMotion) {
    if (reduceMotion) {
        return expand ? reducedExpandPlan : reducedCollapsePlan;
    }
    return expand ? expandPlan : collapsePlan;
}

}  // namespace HaloMotion

}  // namespace ruzovired
