#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "halo/cards/meeting/HaloMeetingCardTexts.h"
#include "halo/surface/HaloNudge.h"

namespace ruzovired {

// One still of the pre-meeting card for the snapshot mode: the card's value, the instant it is drawn
// at and how it is forced to look, with the face it shows and the controls that face offers derived
// from them. A plain value.
struct PremeetingCardFixture {
    std::string name;
    HaloNudge nudge;
    std::chrono::system_clock::time_point now{};
    bool hover = false;
    HaloMeetingCardTexts::Phase phase = HaloMeetingCardTexts::Pending{};
    bool brief = false;
    bool loading = false;
    bool offCalendar = false;
    bool duringMeeting = false;

    // "consent", "countdown", "brief loading", "brief open" or "pending".
    std::string faceName() const;
    // The face's control titles; none for the countdown.
    std::vector<std::string> controlTitles() const;
};

}  // namespace ruzovired
