/*
 * Runs the placing decision through the four combinations of the user's setting and the presence
 * of a placer. The setting is weighed first: turned off gives suppressed even without a placer,
 * while turned on without one gives failed.
 */
#include <gtest/gtest.h>

#include "model/NotesReadyPlacing.h"
#include "settings/RuzoviredSettings.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace ruzovired::testing {
namespace {

struct NotesPlacingCase {
    const char* name;
    bool notifyNotesReady;
    bool withPlacer;
    NotesReadyPlacement expected;
    // Counted apart from the result, so a placer called while the notice is turned off would be
    // caught even if the answer were still suppressed.
    int placerCalls;
};

TEST(NotesReadyPlacing, TheNoticeIsPlacedOnlyWhileTheUserWantsItAndAPlacerExists) {
    const std::vector<NotesPlacingCase> cases = {
        {"turned off", false, true, NotesReadyPlacement::suppressed, 0},
        {"turned off, no placer", false, false, NotesReadyPlacement::suppressed, 0},
        {"on, no placer yet", true, false, NotesReadyPlacement::failed, 0},
        {"on with a placer", true, true, NotesReadyPlacement::placed, 1},
    };
    for (const auto& placing : cases) {
        SCOPED_TRACE(placing.name);
        // Fresh defaults for each case, so no setting carries over from the one before.
        InMemoryUserDefaults defaults;
        auto settings = RuzoviredSettings::load(defaults);
        settings.notifyNotesReady = placing.notifyNotesReady;
        settings.save(defaults);
        int calls = 0;
        PlaceNotesReady placer;
        if (placing.withPlacer) {
            placer = [&calls](const NotesReadyNotification&) {
                ++calls;
                return NotesReadyPlacement::placed;
            };
        }
        EXPECT_EQ(placeNotesReadyIfWanted(&defaults, placer, NotesReadyNotification{"m-1", "t", "b", "/m/1"}),
                  placing.expected);
        EXPECT_EQ(calls, placing.placerCalls);
    }
}

}  // namespace
}  // namespace ruzovired::testing
