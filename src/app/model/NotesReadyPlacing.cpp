/*
 * Decides whether a notes-ready notice is placed, suppressed or failed.
 */
#include "model/NotesReadyPlacing.h"

#include "settings/RuzoviredSettings.h"

namespace ruzovired {

NotesReadyPlacement placeNotesReadyIfWanted(const UserDefaults* defaults, const PlaceNotesReady& placer,
                                            const NotesReadyNotification& notification) {
    // Null defaults count as wanting the notice. The preference is tested before the placer, so an
    // unwanted notice is suppressed even without one.
    const bool wanted = defaults ? RuzoviredSettings::load(*defaults).notifyNotesReady : true;
    if (!wanted)
        return NotesReadyPlacement::suppressed;
    if (!placer)
        return NotesReadyPlacement::failed;
    return placer(notification);
}

}  // namespace ruzovired
