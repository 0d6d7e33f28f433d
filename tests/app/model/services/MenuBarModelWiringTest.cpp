#include "app/model/ModelTestFixture.h"
#include "model/services/ServerStack.h"
#include "notifications/notes/NotesReadyGate.h"

namespace ruzovired::testing {
namespace {

class MenuBarModelWiring : public ModelTestFixture {
  protected:
    void rebuild(MenuBarModel& built) {
        built.serverStack().stopCapturePipeline();
        built.serverStack().startConsentAndCapture(testEnvironment());
    }
};

TEST_F(MenuBarModelWiring, ARebuildWhileRecordingKeepsTheRunningSessionAndReplacesTheRest) {
    pairKeyring();
    auto& built = build();
    ASSERT_EQ(sessions.size(), 1u);
    sessions.front()->running = true;
    const auto firstStore = built.serverStack().recordingStore();
    const auto firstGate = built.serverStack().notesReadyGate();

    rebuild(built);

    EXPECT_EQ(logs.count("rebuild: a recording is running; its session is kept"), 1);
    EXPECT_EQ(built.recordingSession(), sessions.front());
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_NE(built.serverStack().recordingStore(), firstStore);
    EXPECT_FALSE(firstGate->isOpen()) << "the old notes gate closed with the pipeline";
    EXPECT_TRUE(built.serverStack().notesReadyGate()->isOpen());
    EXPECT_EQ(pollers->size(), 2u);
    EXPECT_EQ(logs.countContaining("recovery: recovered="), 1) << "launch recovery runs once per process";
}

TEST_F(MenuBarModelWiring, AnIdleSessionIsReplacedAtARebuild) {
    pairKeyring();
    auto& built = build();
    rebuild(built);
    EXPECT_EQ(sessions.size(), 2u);
    EXPECT_EQ(built.recordingSession(), sessions.back());
    EXPECT_EQ(logs.count("rebuild: a recording is running; its session is kept"), 0);
}

TEST_F(MenuBarModelWiring, ServerClientsThatCannotBeBuiltLeaveCaptureWithoutPolling) {
    clientsFail = true;
    pairKeyring();
    auto& built = build();
    EXPECT_EQ(logs.countContaining("consent: no authorization client — "), 1);
    EXPECT_FALSE(logs.contains("client refused for the test")) << "the description is private";
    EXPECT_TRUE(pollers->empty());
    EXPECT_FALSE(built.haloCallSnapshot().paired());
    EXPECT_NE(built.serverStack().recordingStore(), nullptr);
    EXPECT_EQ(sessions.size(), 1u);
}

}  // namespace
}  // namespace ruzovired::testing
