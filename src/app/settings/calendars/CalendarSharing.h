#pragma once

namespace ruzovired {

// Who sees the meetings of a calendar: only its owner, or the whole team.
enum class CalendarSharing { onlyMe, team };

}  // namespace ruzovired
