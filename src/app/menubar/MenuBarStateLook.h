#pragma once

#include <optional>
#include <string_view>

#include "model/MenuBarState.h"
#include "support/RawValue.h"

namespace ruzovired {

// The colour that draws the mark; `adaptiveLabel` is the text colour of the desktop's scheme.
enum class MarkInk { adaptiveLabel, accent, recording, warn, risk };
// The pip at the mark's lower trailing corner: none, at full opacity, or breathing.
enum class MarkPip { none, steady, breathing };

template <>
struct RawValues<MenuBarState> {
    static constexpr std::array<std::pair<MenuBarState, std::string_view>, 5> entries{{
        {MenuBarState::idle, "idle"},
        {MenuBarState::armed, "armed"},
        {MenuBarState::recording, "recording"},
        {MenuBarState::problem, "problem"},
        {MenuBarState::killSwitch, "killSwitch"},
    }};
};

template <>
struct RawValues<MarkInk> {
    static constexpr std::array<std::pair<MarkInk, std::string_view>, 5> entries{{
        {MarkInk::adaptiveLabel, "adaptiveLabel"},
        {MarkInk::accent, "accent"},
        {MarkInk::recording, "recording"},
        {MarkInk::warn, "warn"},
        {MarkInk::risk, "risk"},
    }};
};

template <>
struct RawValues<MarkPip> {
    static constexpr std::array<std::pair<MarkPip, std::string_view>, 3> entries{{
        {MarkPip::none, "none"},
        {MarkPip::steady, "steady"},
        {MarkPip::breathing, "breathing"},
    }};
};

// How the menu bar draws a state: its sentence, ink and pip. Plain functions; any thread.
namespace MenuBarStateLook {

constexpr std::string_view headline(MenuBarState state) {
    switch (state) {
        case MenuBarState::idle:
            return "Ready to record";
        case MenuBarState::armed:
            return "Meeting starting soon";
        case MenuBarState::recording:
            return "Recording";
        case MenuBarState::problem:
            return "Needs attention";
        case MenuBarState::killSwitch:
            return "Recording is off for your workspace";
    }
    return {};
}

// The n-th state has the n-th ink.
constexpr MarkInk ink(MenuBarState state) {
    return static_cast<MarkInk>(static_cast<int>(state));
}

constexpr MarkPip pip(MenuBarState state) {
    if (state == MenuBarState::recording)
        return MarkPip::breathing;
    return state == MenuBarState::problem ? MarkPip::steady : MarkPip::none;
}

}  // namespace MenuBarStateLook

}  // namespace ruzovired
