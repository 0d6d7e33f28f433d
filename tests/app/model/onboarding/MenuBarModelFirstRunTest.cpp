/*
 * Checks the first-run decision on a complete model instead of a scripted one. The model is built
 * with an update note version, the launch check is queued and drained, and the outcome is read
 * from the stage, the published halo surfaces and the stored preferences. Preferences belong to
 * the fixture and outlive a model, so a test that builds several models resets what the earlier
 * ones stored.
 */
#include "app/model/ModelTestFixture.h"
#include "consent/FirstRunState.h"
#include "consent/UpdateNoteState.h"
#include "model/ModelFlowMap.h"
#include "model/onboarding/FirstRunOnboarding.h"
#include "storage/RecordingStore.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelFirstRun : public ModelTestFixture {
  protected:
    // The launch that would show the update note of 2.4.0.
    MenuBarModel& buildWithNote() {
        // Without a version there would be no note for the welcome to mark as seen, and the checks
        // on lastSeenVersion() would have nothing to tell apart.
        auto deps = dependencies();
        deps.updateNoteVersion = "2.4.0";
        return build(std::move(deps));
    }
    void runFirstRun(MenuBarModel& built) {
        // Connected before the launch so that the first publish is counted. The model is also the
        // context object, so the connection ends with it and the captured reference is not used
        // afterwards.
        QObject::connect(&built, &MenuBarModel::haloSurfaceChanged, &built, [this, &built] {
            const auto surface = built.haloSurface();
            if (surface && surface->get<HaloOnboarding>())
                ++onboardingSyncs;
        });
        built.flowMap().firstRunOnboarding().presentIfNeeded();
        main->drain();
    }
    int onboardingSyncs = 0;
};

TEST_F(MenuBarModelFirstRun, AnUnpairedComputerWithoutRecordingsIsWelcomedAndItsUpdateNoteSeen) {
    auto& built = buildWithNote();
    runFirstRun(built);
    EXPECT_EQ(built.flowMap().firstRunOnboarding().onboarding().stage, HaloOnboardingFlow::Stage::welcome());
    EXPECT_EQ(onboardingSyncs, 1);
    EXPECT_EQ(UpdateNoteState(*defaults).lastSeenVersion(), "2.4.0");
    EXPECT_FALSE(FirstRunState(*defaults).isComplete());
    EXPECT_EQ(flows->count("refreshPermissionGrants"), 1u) << "the grants are read before onboarding shows";
}

TEST_F(MenuBarModelFirstRun, APairedComputerOrARecordingFolderInTheDefaultRootCompletesAtOnce) {
    const struct {
        const char* name;
        bool paired;
        bool recordingFolder;
    } cases[] = {{"paired", true, false}, {"a recording folder in the default root", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The preceding case left the first run complete in the shared preferences, which would
        // stop this launch before its check.
        FirstRunState(*defaults).reset();
        if (c.paired)
            pairKeyring();
        if (c.recordingFolder)
            std::filesystem::create_directories(RecordingStore::defaultRoot() / Uuid::random().string());
        auto& built = buildWithNote();
        runFirstRun(built);
        EXPECT_TRUE(FirstRunState(*defaults).isComplete());
        EXPECT_FALSE(built.flowMap().firstRunOnboarding().onboarding().stage);
        EXPECT_FALSE(UpdateNoteState(*defaults).lastSeenVersion());
        // The model goes before its recordings root is deleted, and the folder goes so that later
        // launches do not find a recording. The reference built is dangling from here on.
        model.reset();
        std::filesystem::remove_all(RecordingStore::defaultRoot());
    }
}

TEST_F(MenuBarModelFirstRun, APairingMomentNeverChangesAnythingAndAStageAlreadyShownStays) {
    auto& built = buildWithNote();
    built.flowMap().firstRunOnboarding().applyDecision(FirstRunDecision::Moment::pairing);
    EXPECT_FALSE(built.flowMap().firstRunOnboarding().onboarding().stage);
    // An unpaired launch would choose the welcome, so a stage that is still permissions shows that
    // the decision left it alone.
    built.flowMap().firstRunOnboarding().onboarding().stage = HaloOnboardingFlow::Stage::permissions();
    built.flowMap().firstRunOnboarding().applyDecision(FirstRunDecision::Moment::launch);
    EXPECT_EQ(built.flowMap().firstRunOnboarding().onboarding().stage,
              HaloOnboardingFlow::Stage::permissions());
}

}  // namespace
}  // namespace ruzovired::testing
