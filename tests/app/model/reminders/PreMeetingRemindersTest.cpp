/*
 * Runs the reminders inside a fully built menu bar model and checks what is placed and withdrawn,
 * when, and under which identifier. Most tests hand a meeting row and a scripted check straight to
 * the flow, while the recording test goes through polling. The fixture's recorded reminder calls
 * are the evidence: each is a text beginning with "place" or "remove", so one list shows both the
 * content and the order. A test changes the fixture's settings before it builds the model, and
 * settles queued work before it reads the list.
 */
#include <stdexcept>

#include "app/model/HaloFlowsFixture.h"
#include "health/HealthReason.h"
#include "model/ModelFlowMap.h"
#include "model/reminders/PreMeetingReminders.h"
#include "support/Base64.h"

namespace ruzovired::testing {
namespace {

class PreMeetingReminderFlow : public HaloFlowsFixture {
  protected:
    MenuBarModel& buildReminders() {
        auto& built = buildHalo();
        recordReminders();
        return built;
    }
    // Each meeting lasts 1800 s. One starting in 300 s therefore ends at 2100 s, and a token
    // expiring at 900 s lapses within it.
    UpcomingMeetingRow reminderRow(const std::string& id, double startsIn) {
        UpcomingMeetingRow row;
        row.meetingExternalId = id;
        row.title = "Planning";
        row.startsAt = at(startsIn);
        row.endsAt = at(startsIn + 1800);
        return row;
    }
    // The supplier owns a copy of the reasons, so it can be called after the pass has returned,
    // and more than once, with the same result.
    static PreMeetingReminders::CheckSupplier reminderCheck(std::vector<HealthReason> reasons) {
        return [reasons] { return PreMeetingCheckResult::evaluate(reasons); };
    }
    static std::string micLine() {
        return std::string(userFacingSentence(HealthReason::micPermissionMissing));
    }
    // An access token whose "exp" lies that many seconds from the fixture's clock.
    std::string tokenExpiringIn(double seconds) const {
        const auto exp =
            std::chrono::duration_cast<std::chrono::seconds>(at(seconds).time_since_epoch()).count();
        const std::string payload = R"({"sub":"user-1","exp":)" + std::to_string(exp) + "}";
        // A view into payload, not a copy, so payload has to stay alive until the encoding below
        // is done.
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(payload.data()),
                                                  payload.size());
        // Three parts joined by dots, as in a JWT. Only the middle one varies with the expiry; the
        // first and last are fixed text.
        return "eyJhbGciOiJub25lIn0." + base64UrlEncode(bytes) + ".c2ln";
    }
    // One pass at the fixture's current time, followed by all the work it queued, so a caller can
    // read the recorded calls at once.
    void pass(const std::string& id, double startsIn, std::vector<HealthReason> reasons) {
        model->flowMap().preMeetingReminders().remindAhead(reminderRow(id, startsIn), clockNow,
                                                           reminderCheck(std::move(reasons)));
        settle();
    }
};

TEST_F(PreMeetingReminderFlow, OnlyTheTenMinutesBeforeTheStartCount) {
    // The window includes its far edge and excludes the start itself: 600 s counts, 601 s is too
    // early and 0 s is too late.
    const struct {
        const char* name;
        double startsIn;
        bool reminded;
    } cases[] = {{"600 s ahead", 600, true}, {"601 s ahead", 601, false}, {"starting now", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old model goes before the list is cleared, so nothing it records on its way out can
        // count towards the next case.
        model.reset();
        reminderCalls.clear();
        buildReminders();
        pass("m1", c.startsIn, {HealthReason::micPermissionMissing});
        EXPECT_EQ(reminderCalls.size(), c.reminded ? 1u : 0u);
    }
}

TEST_F(PreMeetingReminderFlow, AProblemIsPlacedOnceAndWithdrawnWhenFixed) {
    buildReminders();
    pass("m1", 300, {HealthReason::micPermissionMissing});
    EXPECT_EQ(reminderCalls,
              std::vector<std::string>{"place orvik.pre-meeting-reminder.m1: [" + micLine() + "]"});
    pass("m1", 300, {HealthReason::micPermissionMissing});
    EXPECT_EQ(reminderCalls.size(), 1u) << "the same lines are not placed again";
    pass("m1", 300, {});
    EXPECT_EQ(reminderCalls.back(), "remove orvik.pre-meeting-reminder.m1");
    EXPECT_EQ(reminderCalls.size(), 2u);
    // With the reminder already withdrawn, another clean pass has nothing to remove and the count
    // stays at 2.
    pass("m1", 300, {});
    EXPECT_EQ(reminderCalls.size(), 2u);
}

TEST_F(PreMeetingReminderFlow, APlacementAndItsWithdrawalWaitInOrderOnTheNoticesQueue) {
    // Set before the build so that the reminders use this queue. Settling does not drain it, which
    // is why both calls are still outstanding below.
    noticeQueue = std::make_shared<ManualExecutor>();
    buildReminders();
    pass("m1", 300, {HealthReason::micPermissionMissing});
    pass("m1", 300, {});
    EXPECT_TRUE(reminderCalls.empty()) << "no worker of the background ran either";

    noticeQueue->drain();

    EXPECT_EQ(reminderCalls,
              (std::vector<std::string>{"place orvik.pre-meeting-reminder.m1: [" + micLine() + "]",
                                        "remove orvik.pre-meeting-reminder.m1"}));
}

// The renewal is the build's own token refresher, over the keyring the model reads the token from.
TEST_F(PreMeetingReminderFlow, ATokenLapsingDuringTheMeetingIsRenewedOnceByTheBuildsRefresher) {
    // An unreachable server leaves the exact renewal line unchecked, while a missing refresh token
    // must give the repair line without a single request.
    const struct {
        const char* name;
        bool refreshTokenStored;
        bool reachesServer;
        std::optional<std::string> renewalLine;
    } cases[] = {
        {"the refresh server unreachable", true, true, std::nullopt},
        {"no refresh token stored", false, false,
         std::string(userFacingSentence(HealthReason::repairRequired))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        reminderCalls.clear();
        refreshRequests = 0;
        buildReminders();
        // Saved after the build, so the reminders must read the token from the keyring at the time
        // of the pass.
        store->save(CredentialItem::accessToken, tokenExpiringIn(900));
        if (!c.refreshTokenStored)
            store->deleteItem(CredentialItem::refreshToken);
        model->setPromotedMeetingId("m1");
        model->flowMap().preMeetingReminders().remindAhead(
            reminderRow("m1", 300), clockNow, reminderCheck({HealthReason::micPermissionMissing}));
        // Drains the main thread alone; the renewal is still waiting on the background, so no
        // reminder may appear yet.
        main->drain();
        EXPECT_TRUE(reminderCalls.empty()) << "held back while the renewal runs";

        settle();
        // One renewal may send several requests, so the test keeps the number reached and checks
        // that the second pass adds none.
        const int requests = refreshRequests;
        model->flowMap().preMeetingReminders().remindAhead(
            reminderRow("m1", 300), clockNow, reminderCheck({HealthReason::micPermissionMissing}));
        settle();

        EXPECT_EQ(requests > 0, c.reachesServer);
        EXPECT_EQ(refreshRequests, requests) << "the renewal runs once per meeting";
        ASSERT_EQ(reminderCalls.size(), 1u);
        // The brackets around the line make this match a whole recorded line, not a fragment of a
        // longer one.
        EXPECT_NE(reminderCalls[0].find("[" + micLine() + "]"), std::string::npos) << reminderCalls[0];
        if (c.renewalLine)
            EXPECT_NE(reminderCalls[0].find("[" + *c.renewalLine + "]"), std::string::npos)
                << reminderCalls[0];
    }
}

TEST_F(PreMeetingReminderFlow, TheRecordedMeetingsReminderIsWithdrawn) {
    permissions = std::make_shared<FixedPermissionInspector>(false, true);
    buildReminders();
    poll({meeting("m1", 300)});
    settle();
    ASSERT_EQ(reminderCalls.size(), 1u);
    model->setRecordingMeetingId("m1");
    // The same meeting is polled again with the permissions unchanged, so only its being recorded
    // can explain the withdrawal.
    poll({meeting("m1", 300)});
    settle();
    EXPECT_EQ(reminderCalls.back(), "remove orvik.pre-meeting-reminder.m1");
    EXPECT_TRUE(model->flowMap().preMeetingReminders().postedLines().empty());
}

TEST_F(PreMeetingReminderFlow, TheIdentifierIsThePrefixAndTheWholeId) {
    // The slash and the dot in the id come through as they are, with no escaping or cutting.
    EXPECT_EQ(PreMeetingReminders::identifier("a/b.c"), "orvik.pre-meeting-reminder.a/b.c");
    EXPECT_EQ(PreMeetingReminders::identifier("m1"), "orvik.pre-meeting-reminder.m1");
}

}  // namespace
}  // namespace ruzovired::testing
