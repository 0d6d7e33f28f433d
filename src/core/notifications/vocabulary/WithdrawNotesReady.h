#pragma once

namespace ruzovired {

class NotificationPlacing;

// Removes every pending or shown notes-ready notice (at sign-out); blocks on the placer.
void withdrawNotesReady(NotificationPlacing& placer);

}  // namespace ruzovired
