#pragma once

namespace ruzovired {

// What became of one notes-ready notice: shown, held back by the user's preference (it counts as
// told), or not shown because the notification server refused it or is not there.
enum class NotesReadyPlacement { placed, suppressed, failed };

}  // namespace ruzovired
