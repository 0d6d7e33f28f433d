#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "auth/RuzoviredIdentity.h"
#include "meetings/RuzoviredMeeting.h"
#include "meetings/calls/ConferencingPlatform.h"
#include "notifications/rows/ZoneCalendar.h"

namespace ruzovired {

class HaloSurface;

// What the stand-alone consent question shows and says, for a calendar meeting or an unplanned
// call: its title and trailing time or platform, who is invited, the refusal, the hint and the
// spoken label. A plain value.
struct HaloConsentContent {
    using Instant = std::chrono::system_clock::time_point;

    // A call carries the platform it was detected on, if any.
    struct Variant {
        bool isCall = false;
        std::optional<ConferencingPlatform> callPlatform;

        static Variant meeting() { return {}; }
        static Variant call(std::optional<ConferencingPlatform> platform) { return {true, platform}; }
        bool operator==(const Variant&) const = default;
    };

    std::string title;
    std::optional<Instant> startsAt{};
    std::optional<Instant> endsAt{};
    std::optional<std::vector<RuzoviredMeeting::Attendee>> attendees{};
    std::optional<std::string> workspaceName{};
    std::optional<RuzoviredIdentity> identity{};
    std::optional<ConferencingPlatform> platform{};
    ZoneCalendar calendar;
    Variant variant{};
    std::optional<std::string> refusal{};
    std::optional<ConferencingPlatform> joinedOn{};

    // An unplanned call: "Call · " and the day and time it was detected.
    static HaloConsentContent call(std::optional<ConferencingPlatform> platform, Instant detectedAt,
                                   std::optional<std::string> workspaceName,
                                   std::optional<RuzoviredIdentity> identity, ZoneCalendar calendar,
                                   std::optional<std::string> refusal);
    // The question a surface asks without a meeting card; nothing for any other surface.
    static std::optional<HaloConsentContent> of(const HaloSurface& surface, ZoneCalendar calendar);

    // The platform's name on a call, the schedule on a meeting.
    std::optional<std::string> trailingTitle() const;
    // Who is invited, on a meeting with attendees.
    std::optional<std::string> attendeeLine() const;
    // The platform's name, or "Video call", beside the attendees.
    std::string platformLabel() const;
    // "Esc closes" on a meeting, "Match it to a meeting later" on a call.
    std::string hint() const;
    std::string accessibilityLabel() const;
};

}  // namespace ruzovired
