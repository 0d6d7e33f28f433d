#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <QtGui/QImage>

#include "appearance/ColorScheme.h"
#include "model/MenuBarState.h"

namespace ruzovired {

// The tray's icon: the brand mark in the state's ink with, for `recording` and `problem`, a pip at
// its lower trailing corner set off from the mark by a knocked-out gap. Breathing shows 72 frames
// rendered ahead per state, height, scale and scheme and cached for the process; the clock only
// picks the frame (`frameIndex`), so every icon breathes in the same phase. Main thread only (the
// cache is unlocked); rendering never throws and an image that could not be made is null.
namespace MenuBarIcon {

using Instant = std::chrono::system_clock::time_point;

inline constexpr int breathFrameCount = 72;
inline constexpr double breathPeriodSeconds = 2.4;

// The icon at `height` points and `scale` device pixels per point; `pinnedBreath` (0 faint ... 1
// opaque) fixes the pip's phase, 1 without.
QImage render(MenuBarState state, double height, double scale, ColorScheme scheme,
              std::optional<double> pinnedBreath = std::nullopt);
// The still icon at the primary screen's pixel ratio (2 without a screen).
QImage statusImage(MenuBarState state, double height, ColorScheme scheme);
// The still icon for a tray whose panel colour is not known: a mark in the scheme's text colour
// is edged in the opposite colour, so it reads on a light and on a dark panel alike. Rendered once
// per state, height, scale and scheme and kept for the process: the same image each time.
QImage panelImage(MenuBarState state, double height, ColorScheme scheme);
// The icon theme's symbolic icon a tray may draw for the state in its panel's own colour: only
// for the states drawn in the text colour; the others keep their colours.
std::optional<std::string> symbolicName(MenuBarState state);
inline constexpr const char* symbolicIconName = "ai.brenvale.ruzovired-symbolic";
// "recording-18.0-2.0": state, height and scale, each number with a fractional part.
std::string cacheKey(MenuBarState state, double height, double scale);
// The primary screen's pixel ratio, 2 without a screen.
double screenScale();
// Fills the cache for the state; an entry of 72 frames is kept, a failed one is rendered again only
// when `retryingFailures`. A failed set keeps the still image alone (or nothing).
void warmBreathFrames(MenuBarState state, double height, ColorScheme scheme, bool retryingFailures);
// The cached frame at `frame` modulo the entry's size (negative counts back); null without one.
QImage breathFrame(MenuBarState state, int frame, double height, ColorScheme scheme);
// The frame shown `seconds` after 1 January 2001 00:00:00 UTC.
int frameIndex(double secondsSinceReferenceDate);
int frameIndex(Instant at);
// Where in its breath `at` falls, in frames from 0 up to 72: `frameIndex` is its whole part.
double breathPosition(Instant at);

}  // namespace MenuBarIcon

}  // namespace ruzovired
