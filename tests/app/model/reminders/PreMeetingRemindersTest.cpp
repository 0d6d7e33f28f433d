#include <stdexcept>

#include "app/model/HaloFlowsFixture.h"
#include "auth/RefreshError.h"
#include "health/HealthReason.h"
#include "support/Base64.h"

namespace ruzovired::testing {
namespace {

constexpr const char* reminderRenewalLine =
    "Couldn't renew this computer's sign-in \u2014 check your connection before the meeting.";

class PreMeetingReminderFlow : public HaloFlowsFixture {
  protected:
    MenuBarModel& buildReminders() {
        auto& built = buildHalo();
        recordReminders();
        return built;
    }
    UpcomingMeetingRow reminderRow(const std::string& id, double startsIn) {
        UpcomingMeetingRow row;
        row.meetingExternalId = id;
        row.title = "Planning";
        row.startsAt = at(startsIn);
        row.endsAt = at(startsIn + 1800);
        return row;
    }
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
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(payload.data()),
                                                  payload.size());
        return "eyJhbGciOiJub25lIn0." + base64UrlEncode(bytes) + ".c2ln";
    }
    void pass(const std::string& id, double startsIn, std::vector<HealthReason> reasons) {
        model->preMeetingReminders().remindAhead(reminderRow(id, startsIn), clockNow,
                                                 reminderCheck(std::move(reasons)));
        settle();
    }
};

TEST_F(PreMeetingReminderFlow, OnlyTheTenMinutesBeforeTheStartCount) {
    const struct {
        const char* name;
        double startsIn;
        bool reminded;
    } cases[] = {{"600 s ahead", 600, true}, {"601 s ahead", 601, false}, {"starting now", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
    pass("m1", 300, {});
    EXPECT_EQ(reminderCalls.size(), 2u);
}

TEST_F(PreMeetingReminderFlow, APlacementAndItsWithdrawalWaitInOrderOnTheNoticesQueue) {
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

TEST_F(PreMeetingReminderFlow, ATokenLapsingDuringTheMeetingIsRenewedOnceBeforeTheReminder) {
    const struct {
        const char* name;
        std::function<void()> renewal;
        std::vector<std::string> lines;
    } cases[] = {
        {"renewed", [] {}, {micLine()}},
        {"a transient failure",
         [] { throw RefreshError::unreachable("offline"); },
         {micLine(), reminderRenewalLine}},
        {"a failure needing repair",
         [] { throw RefreshError::rejected("revoked"); },
         {std::string(userFacingSentence(HealthReason::micPermissionMissing)),
          std::string(userFacingSentence(HealthReason::repairRequired))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        reminderCalls.clear();
        buildReminders();
        store->save(CredentialItem::accessToken, tokenExpiringIn(900));
        int renewals = 0;
        model->refreshAccessTokenAheadForTesting = [&renewals, renew = c.renewal] {
            ++renewals;
            renew();
        };
        model->setPromotedMeetingId("m1");
        model->preMeetingReminders().remindAhead(reminderRow("m1", 300), clockNow,
                                                 reminderCheck({HealthReason::micPermissionMissing}));
        model->preMeetingReminders().remindAhead(reminderRow("m1", 300), clockNow,
                                                 reminderCheck({HealthReason::micPermissionMissing}));
        main->drain();
        EXPECT_TRUE(reminderCalls.empty()) << "held back while the renewal runs";

        settle();

        EXPECT_EQ(renewals, 1);
        ASSERT_EQ(reminderCalls.size(), 1u);
        std::string expected = "place orvik.pre-meeting-reminder.m1:";
        for (const auto& line : c.lines)
            expected += " [" + line + "]";
        EXPECT_EQ(reminderCalls[0], expected);
    }
}

TEST_F(PreMeetingReminderFlow, ARenewalEndingAfterAResetLeavesNothingBehind) {
    buildReminders();
    store->save(CredentialItem::accessToken, tokenExpiringIn(900));
    int renewals = 0;
    model->refreshAccessTokenAheadForTesting = [&] { ++renewals; };
    model->setPromotedMeetingId("m1");
    model->preMeetingReminders().remindAhead(reminderRow("m1", 300), clockNow,
                                             reminderCheck({HealthReason::micPermissionMissing}));

    model->preMeetingReminders().reset();
    settle();

    EXPECT_EQ(renewals, 1);
    EXPECT_TRUE(reminderCalls.empty());
    pass("m1", 300, {HealthReason::micPermissionMissing});
    EXPECT_EQ(renewals, 2) << "no outcome was kept, so the renewal starts again";
}

TEST_F(PreMeetingReminderFlow, TheRecordedMeetingsReminderIsWithdrawn) {
    permissions = std::make_shared<FixedPermissionInspector>(false, true);
    buildReminders();
    poll({meeting("m1", 300)});
    settle();
    ASSERT_EQ(reminderCalls.size(), 1u);
    model->setRecordingMeetingId("m1");
    poll({meeting("m1", 300)});
    settle();
    EXPECT_EQ(reminderCalls.back(), "remove orvik.pre-meeting-reminder.m1");
    EXPECT_TRUE(model->preMeetingReminders().postedLines().empty());
}

TEST_F(PreMeetingReminderFlow, TheIdentifierIsThePrefixAndTheWholeId) {
    EXPECT_EQ(PreMeetingReminders::identifier("a/b.c"), "orvik.pre-meeting-reminder.a/b.c");
    EXPECT_EQ(PreMeetingReminders::identifier("m1"), "orvik.pre-meeting-reminder.m1");
}

}  // namespace
}  // namespace ruzovired::testing
