/*
 * Drives the placer against a fake notification server on a private bus. A notice with a trigger
 * is pending until the test fires it, then is sent to the server and counts as delivered; one
 * without a trigger is sent by add itself. The server's number for a shown notice links later
 * replacements, closings and answers to its identifier, and the registry file carries that link
 * over to the next run. Server signals come back asynchronously, so the tests wait with eventually
 * for them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "NotificationTestBus.h"
#include "notifications/notes/NotesReadyNotification.h"
#include "notifications/notices/StuckUploadNoticeCenter.h"
#include "notifications/prompts/ScheduledMeetingNotification.h"
#include "notifications/vocabulary/MeetingNotificationCategories.h"

namespace ruzovired {
namespace {

using testing::eventually;
using testing::FakeNotificationServer;
using testing::NotificationTestBus;
using testing::RoutedAnswer;
using PlacerResult = SystemNotificationPlacer::Result;

const Uuid placerRecordingId = *Uuid::parse("0B3C5D7E-1A2B-4C3D-8E9F-A0B1C2D3E4F5");

// The meeting id is fixed, so the identifier is the same whatever the title. Tests use
// placerNotes("").identifier() to find a notice placed under another title.
NotesReadyNotification placerNotes(std::string title) {
    return NotesReadyNotification{"meeting-7", std::move(title), "Your notes are ready.",
                                  "/meetings/meeting-7"};
}

// Such a notice has no category, hence no buttons, and is shown by add without any trigger to
// fire.
NotificationRequest placerNotice(std::string identifier, std::string body) {
    return NotificationRequest{std::move(identifier),
                               NotificationContent{.title = "Orvik", .body = std::move(body)}, std::nullopt};
}

// Shows the stuck-upload notice: placed, then its one-second trigger fired.
uint showStuckNotice(NotificationTestBus& test, SystemNotificationPlacer& placer) {
    EXPECT_EQ(placer.add(StuckUploadNoticeCenter::request(placerRecordingId, "Weekly sync", 1),
                         "the stuck-upload notice"),
              PlacerResult::posted);
    // Comparing with the count from before the firing lets this helper work when other notices are
    // already on the server.
    const auto before = test.server->notified().size();
    EXPECT_TRUE(test.triggers->fire(std::string(StuckUploadNoticeCenter::identifier)));
    EXPECT_TRUE(eventually([&] { return test.server->notified().size() > before; }));
    return test.server->lastNotified().id;
}

TEST(SystemNotificationPlacer, ANoticeForTheSameIdentifierReplacesTheShownOne) {
    NotificationTestBus test;
    auto placer = test.placer();
    const auto identifier = placerNotes("").identifier();

    EXPECT_EQ(placer->placeNotesReady(placerNotes("Notes ready")), NotesReadyPlacement::placed);
    EXPECT_EQ(test.triggers->delay(identifier), 1.0);
    ASSERT_TRUE(test.triggers->fire(identifier));
    // The first notice must be on the server before the second is fired, because replacesId
    // carries the number the server gave the first.
    ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 1; }));
    EXPECT_EQ(placer->placeNotesReady(placerNotes("Notes ready again")), NotesReadyPlacement::placed);
    ASSERT_TRUE(test.triggers->fire(identifier));
    ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 2; }));

    const auto first = test.server->notified()[0];
    const auto second = test.server->notified()[1];
    // Zero asks the server for a new notice instead of a replacement.
    EXPECT_EQ(first.replacesId, 0U);
    EXPECT_EQ(second.replacesId, first.id);
    EXPECT_EQ(second.summary, "Notes ready again");
    EXPECT_EQ(second.appName, "Orvik");
    EXPECT_EQ(second.icon, "ai.brenvale.ruzovired");
    EXPECT_EQ(second.hints.value("desktop-entry").toString(), "ai.brenvale.ruzovired");
    EXPECT_EQ(second.hints.value("urgency").value<uchar>(), 1);
    // The list alternates key and label. "default" is the key for a click on the notice itself, so
    // its label is empty.
    EXPECT_EQ(second.actions, (QStringList{"orvik.notesReady.open", "Open notes", "default", ""}));
    // Two notices were sent, but they share an identifier and so count as one delivered notice.
    EXPECT_EQ(placer->delivered(), (std::set<std::string>{identifier}));
}

TEST(SystemNotificationPlacer, AStuckNoticeWaitsForItsTriggerThenShowsWithItsButtons) {
    NotificationTestBus test;
    auto placer = test.placer();
    const std::string identifier(StuckUploadNoticeCenter::identifier);

    ASSERT_EQ(placer->add(StuckUploadNoticeCenter::request(placerRecordingId, "Weekly sync", 2),
                          "the stuck-upload notice"),
              PlacerResult::posted);
    EXPECT_EQ(placer->pending(), (std::set<std::string>{identifier}));
    EXPECT_TRUE(placer->delivered().empty());
    // The request was made with 2 as its last argument, where other tests pass 1, and the delay is
    // still one second.
    EXPECT_EQ(test.triggers->delay(identifier), 1.0);
    // Up to here the notice exists just as an armed trigger; firing it moves the identifier from
    // pending to delivered.
    EXPECT_TRUE(test.server->notified().empty());

    ASSERT_TRUE(test.triggers->fire(identifier));
    ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 1; }));
    EXPECT_EQ(test.server->lastNotified().actions,
              (QStringList{"orvik.upload.stuck.retry", "Retry upload", "orvik.upload.stuck.later", "Later",
                           "default", ""}));
    EXPECT_TRUE(placer->pending().empty());
    EXPECT_EQ(placer->delivered(), (std::set<std::string>{identifier}));
}

TEST(SystemNotificationPlacer, ThePreferenceForSoundsDecidesTheSoundHints) {
    struct Case {
        const char* name;
        bool chimes;
        bool suppressed;
        QString soundName;
    };
    const std::vector<Case> cases = {
        {"chimes off", false, true, QString()},
        {"chimes on", true, false, "message-new-instant"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationTestBus test;
        auto placer = test.placer(c.chimes);
        placer->place(ScheduledMeetingNotification{"meeting-1", MeetingNotificationKind::oneMinute, 0,
                                                   "Standup", "Starts in a minute"});
        const auto identifier =
            ScheduledMeetingNotification::identifierFor("meeting-1", MeetingNotificationKind::oneMinute);
        EXPECT_EQ(test.triggers->delay(identifier), 1.0);
        ASSERT_TRUE(test.triggers->fire(identifier));
        ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 1; }));
        const auto hints = test.server->lastNotified().hints;
        // An absent hint reads as an invalid QVariant, which gives false and an empty string. The
        // expectations for "chimes on" and "chimes off" therefore also hold when the respective
        // hint is left out.
        EXPECT_EQ(hints.value("suppress-sound").toBool(), c.suppressed);
        EXPECT_EQ(hints.value("sound-name").toString(), c.soundName);
        EXPECT_EQ(hints.value("urgency").value<uchar>(), 1) << "time-sensitive prompts are not critical";
        // Unlike the notes and stuck-upload notices, this prompt offers no "default" action, so
        // the list holds just the two buttons.
        EXPECT_EQ(test.server->lastNotified().actions,
                  (QStringList{"record", "Start now", "skip", "Not this one"}));
    }
}

TEST(SystemNotificationPlacer, TheBodyIsEscapedOnlyForAServerThatReadsMarkup) {
    struct Case {
        const char* name;
        QStringList capabilities;
        QString body;
    };
    // With body-markup, "<b>A & B</b>" must be sent as entities, or the server would render the
    // tags. Without it the entities themselves would be shown, so the text goes out unchanged.
    const std::vector<Case> cases = {
        {"body markup", {"actions", "body", "body-markup"}, "&lt;b&gt;A &amp; B&lt;/b&gt;"},
        {"plain bodies", {"actions", "body"}, "<b>A & B</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationTestBus test;
        // The capabilities are set before the placer exists, so it finds them whenever it asks.
        test.server->setCapabilities(c.capabilities);
        auto placer = test.placer();
        EXPECT_EQ(
            placer->add(placerNotice("orvik.runaway-stop.1", "<b>A & B</b>"), "the runaway-stop notice"),
            PlacerResult::posted);
        // There is no wait here: add must not return "posted" until the server has received the
        // notice.
        EXPECT_EQ(test.server->lastNotified().body, c.body);
        EXPECT_EQ(test.server->lastNotified().summary, "Orvik");
        EXPECT_TRUE(test.server->lastNotified().actions.isEmpty())
            << "a notice without a category has no buttons";
    }
}

TEST(SystemNotificationPlacer, OnlyTheServersAnswersForItsNoticesAreRoutedWithTheRegistrysPayload) {
    NotificationTestBus test;
    auto placer = test.placer();
    const auto stuckId = showStuckNotice(test, *placer);
    testing::ForgingNotificationClient forger(test.bus.address());

    // This signal has the right number and key and differs from the genuine one just in its
    // sender, which is not the server.
    forger.forgeActionInvoked(stuckId, "orvik.upload.stuck.retry");
    test.server->invokeAction(stuckId + 100, "orvik.upload.stuck.retry");  // no notice of ours
    // The genuine answer goes out last, so a wrongly routed earlier signal would appear beside it
    // and fail the exact comparison below.
    test.server->invokeAction(stuckId, "orvik.upload.stuck.retry");
    ASSERT_TRUE(eventually([&] { return !test.answers().empty(); }));

    // Category, payload and identifier are not part of the signal; the placer looks them up by the
    // notice's number.
    const RoutedAnswer expected{"orvik.upload.stuck.retry",
                                "orvik.upload.category.stuck",
                                {{"orvik.upload.stuck.recordingId", placerRecordingId.string()}},
                                "orvik.upload.stuck.current"};
    EXPECT_EQ(test.answers(), std::vector<RoutedAnswer>{expected});
}

TEST(SystemNotificationPlacer, WithoutARegistryFileTheRunsOwnNoticesAreShownAndAnsweredAndNothingIsWritten) {
    NotificationTestBus test;
    // This has to be set before placer() is called, since that is where the settings are built.
    test.keepsRegistryFile = false;
    auto placer = test.placer();
    const auto stuckId = showStuckNotice(test, *placer);

    test.server->invokeAction(stuckId, "orvik.upload.stuck.retry");
    ASSERT_TRUE(eventually([&] { return !test.answers().empty(); }));

    EXPECT_EQ(test.answers().front().identifier, "orvik.upload.stuck.current");
    placer->withdraw({"orvik.upload.stuck.current"});
    EXPECT_TRUE(placer->delivered().empty());
    // Checked after showing, answering and withdrawing, so none of these steps may have created a
    // file or a folder.
    EXPECT_TRUE(std::filesystem::is_empty(test.temp.path()));
}

TEST(SystemNotificationPlacer, ANoticeTheServerClosedIsNoLongerDeliveredNorAnswered) {
    NotificationTestBus test;
    auto placer = test.placer();
    const auto stuckId = showStuckNotice(test, *placer);
    placer->placeNotesReady(placerNotes("Notes"));
    ASSERT_TRUE(test.triggers->fire(placerNotes("").identifier()));
    // The wait is on the placer's own view, not the server's, because the following steps need the
    // placer to know both notices.
    ASSERT_TRUE(eventually([&] { return placer->delivered().size() == 2; }));
    const auto notesId = test.server->lastNotified().id;
    testing::ForgingNotificationClient forger(test.bus.address());

    forger.forgeClosed(stuckId);
    // An answer that still routes shows that the notice was not forgotten after the forged close.
    test.server->invokeAction(stuckId, "default");
    ASSERT_TRUE(eventually([&] { return test.answers().size() == 1; })) << "a forged close changes nothing";

    // This close comes from the server itself, so the placer must drop the notice; delivered falls
    // from 2 to 1.
    test.server->announceClosed(stuckId);
    ASSERT_TRUE(eventually([&] { return placer->delivered().size() == 1; }));
    test.server->invokeAction(stuckId, "default");
    // The answer to the closed notice is sent first. If it were routed, it would take index 1 in
    // place of the notes answer.
    test.server->invokeAction(notesId, "default");
    ASSERT_TRUE(eventually([&] { return test.answers().size() == 2; }));
    EXPECT_EQ(test.answers()[1].identifier, placerNotes("").identifier());
    EXPECT_EQ(test.answers()[1].userInfo.at("orvik.notesReady.url"), "/meetings/meeting-7");
}

TEST(SystemNotificationPlacer, WithdrawalStopsTriggersAndClosesShownNoticesByIdentifierOrPrefix) {
    NotificationTestBus test;
    auto placer = test.placer();
    ASSERT_EQ(placer->add(placerNotice("orvik.health.bothSilent.1.3", "Silent"), "a both-silent notice"),
              PlacerResult::posted);
    ASSERT_EQ(placer->add(placerNotice("orvik.health.bothSilent.1.6", "Silent"), "a both-silent notice"),
              PlacerResult::posted);
    ASSERT_EQ(placer->add(placerNotice("orvik.health.silence.me.1", "Silent"), "a silent-channel notice"),
              PlacerResult::posted);
    placer->placeNotesReady(placerNotes("Notes"));
    // The snapshot holds the three notices shown at once. The notes notice is still waiting for
    // its trigger and has no number yet.
    const auto shown = test.server->notified();

    // The prefix matches the notices ending in 1.3 and 1.6 but not "orvik.health.silence.me.1",
    // which must stay delivered.
    placer->withdrawPrefix("orvik.health.bothSilent.");
    EXPECT_EQ(test.server->closed(), (std::vector<uint>{shown[0].id, shown[1].id}));
    // Withdrawing a pending notice just disarms its trigger; there is nothing on the server to
    // close, so the closed count remains 2.
    placer->withdraw({placerNotes("").identifier()});
    EXPECT_TRUE(placer->pending().empty());
    EXPECT_TRUE(test.triggers->armed().empty());
    EXPECT_EQ(placer->delivered(), (std::set<std::string>{"orvik.health.silence.me.1"}));
    // An empty set must withdraw nothing, not everything.
    placer->withdraw({});
    EXPECT_EQ(test.server->closed().size(), 2U);
}

TEST(SystemNotificationPlacer, PressNoticesArePlacedInTheOrderOfThePresses) {
    NotificationTestBus test;
    auto placer = test.placer();
    placer->enqueuePress("Recording is paused. Check it here.", "Orvik didn't start recording");
    placer->enqueuePress("The next meeting changed.", "Orvik didn't start recording");
    ASSERT_TRUE(eventually([&] { return test.server->notified().size() == 2; }));
    const auto notified = test.server->notified();
    // The body keeps the first sentence: "Recording is paused. Check it here." loses its second
    // one, while the single sentence of the other press is unchanged.
    EXPECT_EQ(notified[0].body, "Recording is paused.");
    EXPECT_EQ(notified[1].body, "The next meeting changed.");
    // Press notices replace one another, so the order matters: the later press must be the one
    // left on screen.
    EXPECT_EQ(notified[1].replacesId, notified[0].id);
}

TEST(SystemNotificationPlacer, TheRegistryReachesAnEarlierRunsNoticesOnlyOnTheSameServer) {
    struct Case {
        const char* name;
        bool restartServer;
        bool closedAtSweep;
    };
    const std::vector<Case> cases = {
        {"same server", false, true},
        {"server restarted", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationTestBus test;
        uint stuckId = 0;
        {
            // The first placer is destroyed at the end of this block, so the relaunched one can
            // know the notice just from the registry file.
            auto earlier = test.placer();
            stuckId = showStuckNotice(test, *earlier);
        }
        struct stat status {};
        ASSERT_EQ(::stat(test.registryFile.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600U);
        // Notice numbers mean something only to the server that gave them out. After a restart the
        // stored ones are stale, and closing by them could hit another notice.
        if (c.restartServer) {
            test.server->stop();
            ASSERT_TRUE(test.server->start());
        }

        auto relaunched = test.placer();
        if (c.closedAtSweep) {
            // An answer to the earlier run's notice still routes.
            test.server->invokeAction(stuckId, "default");
            ASSERT_TRUE(eventually([&] { return test.answers().size() == 1; }));
            EXPECT_EQ(test.answers()[0].category, "orvik.upload.category.stuck");
        }
        // The same withdrawal closes the old notice on the same server and must send nothing to
        // the restarted one.
        relaunched->withdraw({std::string(StuckUploadNoticeCenter::identifier)});
        EXPECT_EQ(test.server->closed(), c.closedAtSweep ? std::vector<uint>{stuckId} : std::vector<uint>{});
    }
}

TEST(SystemNotificationPlacer, WithoutAServerNoticesAreNotPermittedUntilOneStarts) {
    NotificationTestBus test(false);
    auto placer = test.placer();
    std::atomic<int> ownerChanges = 0;
    placer->setOwnerChangedHandler([&] { ++ownerChanges; });

    EXPECT_FALSE(placer->serverReachable());
    EXPECT_EQ(placer->add(placerNotice("orvik.runaway-stop.1", "Stopped"), "the runaway-stop notice"),
              PlacerResult::noPermission);
    EXPECT_EQ(placer->add(StuckUploadNoticeCenter::request(placerRecordingId, "Weekly sync", 1),
                          "the stuck-upload notice"),
              PlacerResult::noPermission);
    // Notes notices report through their own result type, where a missing server is a plain
    // failure.
    EXPECT_EQ(placer->placeNotesReady(placerNotes("Notes")), NotesReadyPlacement::failed);
    // Refused requests are not kept for later, so a server that starts afterwards does not receive
    // them.
    EXPECT_TRUE(placer->pending().empty());

    ASSERT_TRUE(test.server->start());
    ASSERT_TRUE(eventually([&] { return ownerChanges.load() == 1; }));
    EXPECT_TRUE(placer->serverReachable());
    // The placer made while no server ran recovers by itself and needs no replacement.
    EXPECT_EQ(placer->add(placerNotice("orvik.runaway-stop.2", "Stopped"), "the runaway-stop notice"),
              PlacerResult::posted);
}

}  // namespace
}  // namespace ruzovired
