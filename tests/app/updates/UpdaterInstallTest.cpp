/*
 * Runs the updater from check to installed build against a loopback server, with real archives,
 * signatures and folders. Each test puts a signed feed and archive on the server, lets the updater
 * find the offer, takes it where a window asks, and then looks at the current build, the build
 * folders, the quit requests and the download cache. The harness is read when the updater is made,
 * so executors, defaults and installation are set before that. The server can be given a new offer
 * while an updater lives, which the recording test uses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "UpdateTestArchive.h"
#include "UpdateTestInstall.h"
#include "UpdateTestKey.h"
#include "UpdaterTestFixture.h"
#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "model/ThreadPerTaskExecutor.h"
#include "servers/LoopbackServer.h"
#include "support/QtEventLoopExecutor.h"
#include "updates/SignedFeedUpdateSource.h"
#include "updates/UpdateCopy.h"

namespace ruzovired {
namespace {

using testing::LoopbackAnswer;
using testing::LoopbackServer;
using testing::TempDir;
using testing::UpdaterHarness;
using testing::UpdateTestKey;

// The body is kept inside the responder, so every request to the path gets the same bytes after
// the caller's string is gone.
LoopbackServer::Responder updaterServes(std::string body) {
    return [body = std::move(body)](const auto&) {
        LoopbackAnswer answer;
        answer.body = body;
        return answer;
    };
}

// A folder installation of 4002 whose updater reads a feed signed by the test key from the
// loopback server and installs what it offers for real.
class UpdaterInstallTest : public ::testing::Test {
  protected:
    UpdaterInstallTest() {
        harness.automaticChecks = false;
        // The get throws if the laid out folder is not recognised as a folder installation, so a
        // broken setup stops the test before any check runs.
        harness.installation = std::get<FolderInstall>(
            FolderInstall::detect(testing::layOutUpdateTestInstall(root.path(), "4002")));
        harness.source = std::make_shared<SignedFeedUpdateSource>(
            *Url::parse(server.baseURL() + "/appcast.xml"), key.publicKey(), "4002", cache / "updates");
    }

    // Offers the build on the feed; its archive is served as signed, or other bytes in its place.
    void offer(const std::string& build, const std::optional<std::string>& servedInstead = std::nullopt) {
        // The length and signature in the feed are taken from this archive even when other bytes
        // are served in its place. That mismatch is what the verification test relies on.
        const std::string archive = testing::makeUpdateTestArchive(testing::updateTestBuild(build));
        const std::string path = "/builds/" + build + ".tar.gz";
        server.respond("GET", path, updaterServes(servedInstead.value_or(archive)));
        const std::string feed = "<updates><release build=\"" + build +
                                 "\" version=\"0.5.0\"><archive arch=\"" + UpdateFeed::runningMachine() +
                                 "\" url=\"" + server.baseURL() + path + "\" length=\"" +
                                 std::to_string(archive.size()) + "\" signature=\"" +
                                 key.signBase64(archive) + "\"/></release></updates>";
        server.respond("GET", "/appcast.xml", updaterServes(feed));
        // The signature covers the exact feed text, so the feed must be complete before it is
        // signed. A later offer sets both paths again, keeping feed and signature a pair.
        server.respond("GET", "/appcast.xml.sig", updaterServes(key.signBase64(feed)));
    }

    // A user check whose offer the user takes.
    void checkAndInstall(Updater& updater) {
        updater.checkForUpdates();
        harness.settle();
        // A failed assertion here leaves only this helper, and the calling test goes on with its
        // own expectations.
        ASSERT_FALSE(harness.windows.empty());
        ASSERT_TRUE(harness.windows.back().offersInstall);
        harness.lastActions.installAndRelaunch();
        harness.settle();
    }

    std::vector<std::string> builds() const { return testing::updateTestFolderNames(root / "builds"); }
    bool cacheIsEmpty() const {
        std::error_code ignored;
        // A folder that was never created counts as empty. If the folder cannot be read, the call
        // returns false instead of throwing, and the expectation fails.
        return !std::filesystem::exists(cache / "updates") ||
               std::filesystem::is_empty(cache / "updates", ignored);
    }

    TempDir root;
    TempDir cache;
    LoopbackServer server;
    UpdateTestKey key;
    UpdaterHarness harness;
};

TEST_F(UpdaterInstallTest, WithAutomaticInstallsAScheduledFindInstallsWithoutAWindowAndAsksToQuit) {
    harness.automaticChecks = true;
    harness.defaults->setBool(Updater::automaticallyDownloadsKey, true);
    offer("4100");
    auto updater = harness.make();
    // The first scheduled check is due 60 seconds after launch, and this one step carries it
    // through download and install, since no window has to be answered.
    harness.advance(60);

    EXPECT_TRUE(harness.windows.empty());
    EXPECT_EQ(currentBuildOf(root.path()), "4100");
    EXPECT_TRUE(std::filesystem::exists(root / "builds" / "4100" / "bin" / "OrvikRuzovired"));
    EXPECT_EQ(harness.quitRequests, 1);
    ASSERT_TRUE(updater->relaunchTarget());
    EXPECT_EQ(updater->relaunchTarget()->relaunchExecutable(), root / "current" / "bin" / "OrvikRuzovired");
    EXPECT_TRUE(cacheIsEmpty()) << "the archive goes once installed";
}

TEST_F(UpdaterInstallTest, OnTheApplicationsExecutorsTheWorkRunsOnAWorkerAndReportsOnTheMainLoop) {
    // Real executors replace the harness's own before the updater is made. Work then finishes at
    // its own pace, so the test waits for conditions where the others settle the harness.
    harness.mainExecutor = &QtEventLoopExecutor::main();
    harness.workerExecutor = std::make_shared<ThreadPerTaskExecutor>();
    offer("4100");
    auto updater = harness.make();
    updater->checkForUpdates();
    EXPECT_FALSE(updater->canCheckForUpdates());
    ASSERT_TRUE(testing::waitUntil([&] { return !harness.windows.empty(); }));
    harness.lastActions.installAndRelaunch();
    ASSERT_TRUE(testing::waitUntil([&] { return harness.quitRequests == 1; }));
    EXPECT_EQ(currentBuildOf(root.path()), "4100");
}

TEST_F(UpdaterInstallTest, WhileRecordingTheInstallWaitsAndOnlyTheLaterOfTwoOffersRunsOnceAtTheEnd) {
    auto updater = harness.make();
    updater->recordingStateChanged(true);
    offer("4100");
    // Recording does not hold back the user's check or the window, only the install that follows,
    // so the folder still runs 4002 here.
    checkAndInstall(*updater);
    EXPECT_EQ(currentBuildOf(root.path()), "4002");
    EXPECT_EQ(harness.quitRequests, 0);
    EXPECT_TRUE(updater->sessionInProgress()) << "an install waits";

    // Taking a second offer replaces the waiting one. Once recording ends the folders are 4002 and
    // 4200, and 4100 is never unpacked into the builds.
    offer("4200");
    checkAndInstall(*updater);
    EXPECT_EQ(currentBuildOf(root.path()), "4002");
    EXPECT_EQ(builds(), std::vector<std::string>{"4002"});

    updater->recordingStateChanged(false);
    harness.settle();
    EXPECT_EQ(currentBuildOf(root.path()), "4200");
    EXPECT_EQ(builds(), (std::vector<std::string>{"4002", "4200"}));
    EXPECT_EQ(harness.quitRequests, 1);
    // A further recording that starts and ends would run the install again if it were still held,
    // and the quit count would reach 2.
    updater->recordingStateChanged(true);
    updater->recordingStateChanged(false);
    harness.settle();
    EXPECT_EQ(harness.quitRequests, 1) << "the install ran once";
    EXPECT_TRUE(cacheIsEmpty());
}

TEST_F(UpdaterInstallTest, AnArchiveThatDoesNotVerifyIsShownAsSuchAndChangesNothing) {
    const std::string archive = testing::makeUpdateTestArchive(testing::updateTestBuild("4100"));
    std::string flipped = archive;
    // Flipping the lowest bit of the middle byte leaves the length as the feed states it, so the
    // length alone cannot give this case away. The other case keeps the signed bytes whole and is
    // one byte longer than stated.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    const std::vector<std::pair<const char*, std::string>> unverifiedCases = {
        {"one flipped byte", flipped},
        {"one extra byte", archive + "x"},
    };
    for (const auto& [name, served] : unverifiedCases) {
        SCOPED_TRACE(name);
        offer("4100", served);
        // Each row makes a new updater on the same harness and folder. The windows add up across
        // rows, which is why the last one is compared, and the quit count must stay 0 throughout.
        auto updater = harness.make();
        checkAndInstall(*updater);
        EXPECT_EQ(harness.windows.back(),
                  (UpdateWindowContent{{std::string(UpdateCopy::notVerified)}, false}));
        EXPECT_EQ(currentBuildOf(root.path()), "4002");
        EXPECT_EQ(builds(), std::vector<std::string>{"4002"});
        EXPECT_EQ(harness.quitRequests, 0);
        EXPECT_TRUE(cacheIsEmpty());
        harness.lastActions.closed();
        EXPECT_FALSE(updater->sessionInProgress());
    }
}

}  // namespace
}  // namespace ruzovired
