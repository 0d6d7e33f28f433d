#pragma once

#include <exception>
#include <optional>
#include <string>

#include "auth/OrgDirectory.h"
#include "meetings/RuzoviredMeeting.h"
#include "meetings/calls/ConferencingPlatform.h"

namespace ruzovired {

class ZoneCalendar;

// The sentences a refused recording start, a failed creation of an ad-hoc meeting, an automatic
// stop and a failed workspace list show the user. Pure functions of their arguments; any thread.
struct RefusalSentences {
    // The runaway limit, in hours.
    static constexpr int runawayHours = 8;

    // For whatever a recording authorization's mint threw.
    static std::string forMint(const std::exception_ptr& error);
    // For whatever the creation of an ad-hoc meeting threw.
    static std::string forAdhocAnchor(const std::exception_ptr& error);
    static std::string forOrgFetch(const OrgDirectory::FetchError& error);
    static std::string busyRecordingSentence(const std::optional<std::string>& running,
                                             const std::optional<std::string>& starting);
    // The title in curly quotes; nothing for an ad-hoc meeting or a blank title.
    static std::optional<std::string> quotedTitle(const RuzoviredMeeting& meeting);
    static std::string adhocMeetingTitle(std::chrono::system_clock::time_point startsAt,
                                         std::optional<ConferencingPlatform> platform,
                                         const ZoneCalendar& calendar);
    static std::string runawayStopMessage();
    static std::string runawayStopFailedMessage();
};

}  // namespace ruzovired
