#pragma once

namespace ruzovired {

// When a channel counts as silent, and for how long before it matters.
namespace SilenceThresholds {

// A channel is silent while its peak level is below this.
inline constexpr float peak = 0.001F;
// Call audio silent, and the far side expected, this long before its alarm rises.
inline constexpr double systemSilentSeconds = 60;
// The microphone silent this long before its alarm rises.
inline constexpr double micSilentSeconds = 120;
// Both channels silent this long gives the first both-silent notice.
inline constexpr double bothSilentEscalationSeconds = 300;
// Further both-silent notices come this much later than the previous one.
inline constexpr double bothSilentRepeatSeconds = 900;

}  // namespace SilenceThresholds

}  // namespace ruzovired
