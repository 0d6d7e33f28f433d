#pragma once

#include <functional>

#include "notifications/notes/NotesReadyNotification.h"
#include "notifications/notes/NotesReadyPlacement.h"

namespace ruzovired {

class UserDefaults;

// Places one notes-ready notification through `placer` when the user wants those notices: the
// preference is read at each call, so a change takes effect without a rebuild. Without a placer the
// notice counts as failed. Safe from any thread the defaults and the placer allow.
using PlaceNotesReady = std::function<NotesReadyPlacement(const NotesReadyNotification&)>;

NotesReadyPlacement placeNotesReadyIfWanted(const UserDefaults* defaults, const PlaceNotesReady& placer,
                                            const NotesReadyNotification& notification);

}  // namespace ruzovired
