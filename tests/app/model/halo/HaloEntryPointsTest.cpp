/*
 * Checks that the HaloModel obtained from a MenuBarModel is wired to that same model in both
 * directions. Hooks set through the Halo must run when the model acts, and calls made on the Halo
 * must change the model's published state or reach its flows. The table-driven tests build a model
 * for each case and pass it by reference to the case's functions, which count or record the calls.
 */
#include "app/model/ModelTestFixture.h"
#include "halo/HaloModel.h"
#include "model/ModelFlowMap.h"
#include "model/halo/RecordingPill.h"

namespace ruzovired::testing {
namespace {

using HaloEntryPoints = ModelTestFixture;

// Each hook the Halo installs through its entry points must be the one the model calls later, and
// each entry point without a flow of its own must reach the model's hook.
struct HaloHookCase {
    const char* name;
    // Installs the Halo's side (or the model's) and returns what counts its calls.
    std::function<void(MenuBarModel&, HaloModel&, int& calls)> install;
    std::function<void(MenuBarModel&, HaloModel&)> trigger;
    // What the model is built with for the case; nothing: the fixture's dependencies as they are.
    std::function<void(ModelDependencies&, int& calls)> prepare = {};
};

TEST_F(HaloEntryPoints, WhatTheHaloInstallsOrCallsReachesTheModelItWasMadeWith) {
    const std::vector<HaloHookCase> cases = {
        {"the stop card",
         [](MenuBarModel&, HaloModel& halo, int& calls) { halo.setShowHaloStopCard([&calls] { ++calls; }); },
         [](MenuBarModel& model, HaloModel&) { model.showHaloStopCard(); }},
        {"the settings update",
         [](MenuBarModel&, HaloModel& halo, int& calls) {
             halo.setHaloSettingsDidChange([&calls](const RuzoviredSettings&) { ++calls; });
         },
         [](MenuBarModel& model, HaloModel&) { model.settingsDidChange(RuzoviredSettings{}); }},
        {"the menu from the idle mark",
         [](MenuBarModel& model, HaloModel&, int& calls) {
             QObject::connect(&model, &MenuBarModel::statusMenuRequested, [&calls] { ++calls; });
         },
         [](MenuBarModel&, HaloModel& halo) { halo.openMenuFromHalo(); }},
        {"the settings window", [](MenuBarModel&, HaloModel&, int&) {},
         [](MenuBarModel&, HaloModel& halo) { EXPECT_TRUE(halo.presentSettingsWindow()); },
         [](ModelDependencies& deps, int& calls) {
             // The returned true is what presentSettingsWindow() is expected to hand back, so the
             // case checks the result as well as the call.
             deps.openSettingsWindow = [&calls](MenuBarModel&) {
                 ++calls;
                 return true;
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        auto deps = dependencies();
        // Has to come before build(), because the dependencies are moved into the model there and
        // later changes would not reach it.
        if (c.prepare)
            c.prepare(deps, calls);
        auto& built = build(std::move(deps));
        c.install(built, built.halo(), calls);
        c.trigger(built, built.halo());
        // Exactly one, so a hook that is never reached and one that is called twice both fail.
        EXPECT_EQ(calls, 1);
    }
}

// Setting the hook replaces the one before instead of adding to a list, so code that sets it again
// silences the earlier callback.
TEST_F(HaloEntryPoints, ASecondSettingsHookReplacesTheFirst) {
    auto& built = build();
    std::vector<std::string> calls;
    built.halo().setHaloSettingsDidChange([&calls](const RuzoviredSettings&) { calls.push_back("first"); });
    built.halo().setHaloSettingsDidChange([&calls](const RuzoviredSettings&) { calls.push_back("second"); });
    built.settingsDidChange(RuzoviredSettings{});
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST_F(HaloEntryPoints, ThePanelReadsTheModelsPublishedState) {
    auto& built = build();
    HaloModel& halo = built.halo();
    built.setHaloSurface(HaloSurface(HaloUpdatedNote{"2.4.0", {}}));
    built.setSettingsPane(SettingsPane::general);

    // Both changes are made through the Halo and the pane is then read from the model, so a Halo
    // with a copy of its own would fail.
    halo.setSettingsPane(SettingsPane::meetings);
    halo.dismissHaloUpdatedNote();

    EXPECT_EQ(built.settingsPane(), SettingsPane::meetings);
    EXPECT_EQ(halo.haloSurface(), std::nullopt) << "the surface choice dismissed the note the model showed";
    // Compares addresses, not values: the panel must see the pill's own live object, or later
    // updates would not show.
    EXPECT_EQ(&halo.haloLive(), &built.flowMap().recordingPill().live());
}

// The stuck card's retry takes off the stuck card alone; the flows retry the upload and answer later.
struct StuckRetryCase {
    const char* name;
    HaloSurface shown;
    // Whether the card is still shown after the retry. The upload is retried in both cases, so
    // this depends only on the kind of card.
    bool stays;
};

TEST_F(HaloEntryPoints, TheStuckCardsRetryTakesOnlyThatCardOffAndAsksTheFlowsToRetryItsUpload) {
    const std::vector<StuckRetryCase> cases = {
        {"the stuck card", HaloSurface(HaloStuckRecording{LibraryRow{.id = Uuid::random()}, 3}), false},
        {"another card", HaloSurface(HaloUpdatedNote{"2.4.0", {}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The flows double is shared by the cases, so the retry recorded by the first would
        // otherwise be counted in the second.
        flows->retries.clear();
        auto& built = build();
        built.setHaloSurface(c.shown);
        // A new random id, different from the one in the stuck card's row. The card is taken off
        // all the same, so its removal does not depend on the ids matching.
        const Uuid recording = Uuid::random();

        built.halo().retryStuckUploadFromHalo(recording);

        EXPECT_EQ(built.haloSurface().has_value(), c.stays);
        // Stops here if no retry was recorded, since the lines below use front().
        ASSERT_EQ(flows->retries.size(), 1u);
        EXPECT_EQ(flows->retries.front().first, recording);
        // The second member is the completion the Halo passed along. Calling it by hand with an
        // error plays a late refusal, which must neither bring the card back nor remove another
        // one.
        flows->retries.front().second(std::string("The recording is gone."));
        EXPECT_EQ(built.haloSurface().has_value(), c.stays) << "a refusal shows nothing on the Halo";
    }
}

}  // namespace
}  // namespace ruzovired::testing
