#include "updates/UpdateRelaunchGate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/doubles/ManualExecutor.h"

namespace ruzovired {
namespace {

using Kind = UpdateRelaunchGate::UpdateCheckKind;

class UpdateRelaunchGateTest : public ::testing::Test {
  protected:
    UpdateRelaunchGateTest() {
        gate->setRequeueCheck([this] { ran.push_back("check"); });
    }

    UpdateRelaunchGate::Work install(std::string name) {
        return [this, name = std::move(name)] { ran.push_back(name); };
    }

    ManualExecutor main;
    std::shared_ptr<UpdateRelaunchGate> gate = UpdateRelaunchGate::create(false, main);
    std::vector<std::string> ran;
};

TEST_F(UpdateRelaunchGateTest, AnInstallWhileIdleGoesAheadAndNothingIsReleasedLater) {
    EXPECT_FALSE(gate->shouldPostpone(install("A")));
    gate->recordingStateChanged(true);
    gate->recordingStateChanged(false);
    main.drain();
    EXPECT_TRUE(ran.empty());
}

TEST_F(UpdateRelaunchGateTest, OnlyTheLastOfTwoHeldInstallsRunsAfterTheRecording) {
    gate->recordingStateChanged(true);
    EXPECT_TRUE(gate->shouldPostpone(install("A")));
    EXPECT_TRUE(gate->shouldPostpone(install("B")));
    main.drain();
    EXPECT_TRUE(ran.empty());

    gate->recordingStateChanged(false);
    EXPECT_TRUE(ran.empty()) << "released work runs on the main executor, not inline";
    main.drain();
    EXPECT_EQ(ran, std::vector<std::string>{"B"});
}

TEST_F(UpdateRelaunchGateTest, AnInstallReleasedJustBeforeANewRecordingWaitsForItsEnd) {
    gate->recordingStateChanged(true);
    gate->shouldPostpone(install("A"));
    gate->recordingStateChanged(false);
    gate->recordingStateChanged(true);
    main.drain();
    EXPECT_TRUE(ran.empty());

    gate->recordingStateChanged(false);
    main.drain();
    EXPECT_EQ(ran, std::vector<std::string>{"A"});
}

TEST_F(UpdateRelaunchGateTest, ANewerInstallHeldMeanwhileWinsOverTheReleasedOne) {
    gate->recordingStateChanged(true);
    gate->shouldPostpone(install("A"));
    gate->recordingStateChanged(false);
    gate->recordingStateChanged(true);
    gate->shouldPostpone(install("B"));
    main.drain();
    gate->recordingStateChanged(false);
    main.drain();
    EXPECT_EQ(ran, std::vector<std::string>{"B"});
}

TEST_F(UpdateRelaunchGateTest, ScheduledChecksWaitForTheEndOfTheRecordingOthersPass) {
    for (auto kind : {Kind::userInitiated, Kind::scheduled, Kind::probe}) {
        EXPECT_TRUE(gate->mayPerformCheck(kind));
    }
    EXPECT_FALSE(gate->deferredCheck());

    gate->recordingStateChanged(true);
    EXPECT_TRUE(gate->mayPerformCheck(Kind::userInitiated));
    EXPECT_TRUE(gate->mayPerformCheck(Kind::probe));
    EXPECT_FALSE(gate->deferredCheck());
    EXPECT_FALSE(gate->mayPerformCheck(Kind::scheduled));
    EXPECT_FALSE(gate->mayPerformCheck(Kind::scheduled));
    EXPECT_TRUE(gate->deferredCheck());

    gate->recordingStateChanged(false);
    EXPECT_EQ(main.pending(), 1U) << "with no install held only the check is released";
    main.drain();
    EXPECT_EQ(ran, std::vector<std::string>{"check"});
    EXPECT_FALSE(gate->deferredCheck());
}

TEST_F(UpdateRelaunchGateTest, ARecheckOvertakenByANewRecordingAsksAgainAtItsEnd) {
    gate->recordingStateChanged(true);
    gate->mayPerformCheck(Kind::scheduled);
    gate->recordingStateChanged(false);
    gate->recordingStateChanged(true);
    main.drain();
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(gate->deferredCheck());

    gate->recordingStateChanged(false);
    main.drain();
    EXPECT_EQ(ran, std::vector<std::string>{"check"});
}

TEST_F(UpdateRelaunchGateTest, TheRecheckRunsBeforeTheInstall) {
    gate->recordingStateChanged(true);
    gate->shouldPostpone(install("A"));
    gate->mayPerformCheck(Kind::scheduled);
    gate->recordingStateChanged(false);
    main.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"check", "A"}));
}

TEST_F(UpdateRelaunchGateTest, RepeatedReportsReleaseNothing) {
    gate->recordingStateChanged(false);
    gate->recordingStateChanged(true);
    gate->shouldPostpone(install("A"));
    gate->mayPerformCheck(Kind::scheduled);
    gate->recordingStateChanged(true);
    EXPECT_EQ(main.pending(), 0U);

    gate->recordingStateChanged(false);
    gate->recordingStateChanged(false);
    main.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"check", "A"}));
}

TEST_F(UpdateRelaunchGateTest, AGoneGateRunsNothingItHeldOrHadReleased) {
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> heldAlive = held;
    gate->recordingStateChanged(true);
    gate->shouldPostpone([held = std::move(held)] {});
    gate.reset();
    EXPECT_TRUE(heldAlive.expired());

    gate = UpdateRelaunchGate::create(true, main);
    gate->setRequeueCheck([this] { ran.push_back("check"); });
    gate->shouldPostpone(install("A"));
    gate->mayPerformCheck(Kind::scheduled);
    gate->recordingStateChanged(false);
    gate.reset();
    main.drain();
    EXPECT_TRUE(ran.empty());
}

TEST(UpdateRelaunchGate, AReleaseThatRunsAtOnceStillChecksTheRecording) {
    std::vector<std::string> ran;
    auto gate = UpdateRelaunchGate::create(true, [](UpdateRelaunchGate::Work work) { work(); });
    gate->shouldPostpone([&ran] { ran.push_back("A"); });
    gate->recordingStateChanged(false);
    EXPECT_EQ(ran, std::vector<std::string>{"A"});
    // Without a requeue callback the released re-check is harmless.
    gate->recordingStateChanged(true);
    gate->mayPerformCheck(Kind::scheduled);
    gate->recordingStateChanged(false);
    EXPECT_FALSE(gate->deferredCheck());
}

}  // namespace
}  // namespace ruzovired
