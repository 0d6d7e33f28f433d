/*
 * Checks on a full model that panel state and meter readings travel through to the recording pill.
 * The tests set them on the model and read them back from the pill held by the flow map, without a
 * sync call in between. Elapsed time is checked both on the pill and in its live values, which
 * must agree.
 */
#include "app/model/ModelTestFixture.h"
#include "halo/live/HaloLiveValues.h"
#include "model/ModelFlowMap.h"
#include "model/halo/RecordingPill.h"

namespace ruzovired::testing {
namespace {

using MenuBarModelRecordingPill = ModelTestFixture;

TEST_F(MenuBarModelRecordingPill, OnlyRecordingAndPausedPanelsShowElapsedTime) {
    struct Case {
        const char* name;
        PanelState panel;
        std::optional<int> shown;
    };
    const std::vector<Case> cases = {
        {"recording", PanelState(PanelState::Recording{61, {}}), 61},
        {"paused", PanelState(PanelState::Paused{75}), 75},
        {"problem", PanelState(PanelState::Problem{}), std::nullopt},
        {"idle", PanelState(), std::nullopt},
    };
    auto& built = build();
    // The model is reused, so the problem panel follows a paused one at 75 s and must drop that
    // time, not keep it.
    for (const auto& each : cases) {
        built.setPanel(each.panel);
        EXPECT_EQ(built.flowMap().recordingPill().displayedElapsedSeconds(), each.shown) << each.name;
        EXPECT_EQ(built.flowMap().recordingPill().live().elapsedSeconds(), each.shown) << each.name;
    }
}

TEST_F(MenuBarModelRecordingPill, TheMetersTheModelPublishesReachThePillsLiveValues) {
    auto& built = build();
    const VUMeterReadings loud{ChannelReading::level(0.6F), ChannelReading::level(0.3F)};
    built.setMeters(loud);
    EXPECT_EQ(built.flowMap().recordingPill().live().readings(),
              std::optional(HaloLiveValues::reduced(loud)));
    // Clearing the meters must also empty the live readings; the loud values from before may not
    // linger.
    built.setMeters(std::nullopt);
    EXPECT_EQ(built.flowMap().recordingPill().live().readings(), std::nullopt);
}

}  // namespace
}  // namespace ruzovired::testing
