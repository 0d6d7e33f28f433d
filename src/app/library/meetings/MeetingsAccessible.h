#pragma once

namespace ruzovired::MeetingsAccessible {

// Teaches Qt's accessibility how the meetings list's self-drawn controls read: a meeting row is a
// button whose default action opens it (a plain group when it cannot be opened), and the calendar
// filter's trigger is a button that opens its list. Idempotent; main thread only.
void install();

}  // namespace ruzovired::MeetingsAccessible
