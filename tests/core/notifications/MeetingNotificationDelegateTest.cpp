/*
 * Checks how a click or button on a notification is turned into a call on the application. The
 * delegate picks a branch from the category and action, takes its data from the user info or the
 * request identifier, and then either runs a callback on the given executor or passes the answer
 * to the coordinator. The fixture writes both kinds of result into calls_ as short strings, so a
 * routing case is one comparison of lists. Two further tests cover the instant stored with a skip
 * and the blocking handover to the executor.
 */
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/TempDir.h"
#include "notifications/delegate/MeetingNotificationDelegate.h"
#include "notifications/doubles/InMemoryNotificationCentre.h"
#include "notifications/doubles/InlineExecutor.h"
#include "notifications/prompts/MeetingNotificationCoordinator.h"
#include "notifications/prompts/MeetingNotificationScheduler.h"
#include "support/StrictJson.h"
#include "support/doubles/ManualExecutor.h"

namespace ruzovired {
namespace {

using UserInfo = MeetingNotificationDelegate::UserInfo;

// Both the delegate's clock and the expected values use this instant. A literal that did not parse
// would leave nothing to dereference, so keep it a valid date.
const auto kDelegateNow = *strictjson::parseDate("2026-03-04T09:00:00Z");
// Written in upper case because the retry case compares it with the text that the parsed Uuid
// gives back.
constexpr const char* kStuckId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// What the delegate's callbacks and the coordinator were asked, in order.
class MeetingNotificationDelegateTest : public ::testing::Test {
  protected:
    // The executor is left to the caller: an inline one for routing, a manual one to observe the
    // wait. The callbacks capture the fixture, so the delegate must not outlive it, and the
    // designated initialisers have to follow the order of the fields.
    MeetingNotificationDelegate delegate(std::shared_ptr<Executor> executor) {
        MeetingNotificationDelegate::Callbacks callbacks{
            .onOpenNotes = [this](const std::string& path) { calls_.push_back("open " + path); },
            .onStuckRetry = [this](const Uuid& id) { calls_.push_back("retry " + id.string()); },
            .onStuckOpenRecordings = [this] { calls_.push_back("recordings"); },
            .onBothSilentStop =
                [this](std::optional<std::uint64_t> session) {
                    // A missing session becomes "none", which keeps it distinct from any session
                    // number, zero included.
                    calls_.push_back("stop " + (session ? std::to_string(*session) : std::string("none")));
                },
            .onBothSilentKeep =
                [this](std::optional<std::uint64_t> session) {
                    calls_.push_back("keep " + (session ? std::to_string(*session) : std::string("none")));
                }};
        return MeetingNotificationDelegate(coordinator_, std::move(executor), std::move(callbacks),
                                           [] { return kDelegateNow; });
    }
    // Sends one answer through a new delegate and returns what it caused. The inline executor has
    // run the callback by the time handle returns, so calls_ can be read at once. Coordinator
    // outcomes are added after the direct callbacks, whatever their real order. Call it once per
    // test, since outcomes_ is not cleared and a second call would list the first outcome again.
    std::vector<std::string> route(std::string_view action, std::string_view category,
                                   const UserInfo& userInfo, std::string_view request = "orvik.some.notice") {
        delegate(std::make_shared<InlineExecutor>()).handle(action, category, userInfo, request);
        for (const auto& outcome : outcomes_) {
            const auto* record = std::get_if<MeetingNotificationOutcome::RecordRequested>(&outcome.value);
            // An outcome that is not a recording request is read as a skip, so a further kind of
            // outcome would need its own branch here.
            const auto* skip = std::get_if<MeetingNotificationOutcome::Skipped>(&outcome.value);
            calls_.push_back(record ? "coordinator record " + record->meetingExternalId
                                    : "coordinator skip " + skip->meetingExternalId);
        }
        return calls_;
    }

    testing::TempDir temp_;
    std::shared_ptr<InMemoryNotificationCentre> centre_ = std::make_shared<InMemoryNotificationCentre>();
    std::vector<MeetingNotificationOutcome> outcomes_;
    // Its initialiser uses centre_ and temp_, and its callback fills outcomes_, so it stays
    // declared below all three.
    std::shared_ptr<MeetingNotificationCoordinator> coordinator_ =
        std::make_shared<MeetingNotificationCoordinator>(
            std::make_shared<MeetingNotificationScheduler>(centre_),
            MeetingDecisionStore(temp_ / "meeting-decisions.json"),
            [this](const MeetingNotificationOutcome& outcome) { outcomes_.push_back(outcome); });
    std::vector<std::string> calls_;
};

// One answer and the full list of calls it should cause. The name becomes part of the test's name,
// so it has to be unique and made of letters, digits or underscores.
struct RouteCase {
    const char* name;
    const char* action;
    const char* category;
    UserInfo userInfo;
    const char* request;
    std::vector<std::string> calls;
};

// Adds the parameter to the existing fixture, which gives the parameterised test access to route
// and its recording members.
class DelegateRoutingTest : public MeetingNotificationDelegateTest,
                            public ::testing::WithParamInterface<RouteCase> {};

// Comparing the whole list also catches an extra call, and an empty list states that the answer
// must have no effect.
TEST_P(DelegateRoutingTest, EachAnswerReachesItsOneCallbackOrNothing) {
    const auto& param = GetParam();
    EXPECT_EQ(route(param.action, param.category, param.userInfo, param.request), param.calls);
}

// Holds a URL and a meeting id; the expected "open /m/A" shows that the URL is what reaches the
// callback.
const UserInfo kNotesInfo{{"orvik.notesReady.url", "/m/A"}, {"orvik.meetingId", "A"}};

// A "default" action is a click on the notice itself: it opens the notes or the recordings, but
// does nothing for the both-silent notice or a meeting prompt, where a button must be chosen.
// Missing or malformed data, such as the recording id "nope", drops the answer. For prompts the
// user info wins over the identifier: with m1 in the info and "other" in the identifier, m1 is
// skipped. Without info, "orvik.meeting.m9.oneMinute" supplies m9.
INSTANTIATE_TEST_SUITE_P(
    Answers, DelegateRoutingTest,
    ::testing::Values(
        RouteCase{"notesOpenButton",
                  "orvik.notesReady.open",
                  "orvik.meeting.category.notesReady",
                  kNotesInfo,
                  "",
                  {"open /m/A"}},
        RouteCase{
            "notesClick", "default", "orvik.meeting.category.notesReady", kNotesInfo, "", {"open /m/A"}},
        RouteCase{"notesWithoutUrl",
                  "default",
                  "orvik.meeting.category.notesReady",
                  {{"orvik.meetingId", "A"}},
                  "",
                  {}},
        RouteCase{"notesOtherAction", "record", "orvik.meeting.category.notesReady", kNotesInfo, "", {}},
        RouteCase{"stuckClick", "default", "orvik.upload.category.stuck", {}, "", {"recordings"}},
        RouteCase{"stuckRetry",
                  "orvik.upload.stuck.retry",
                  "orvik.upload.category.stuck",
                  {{"orvik.upload.stuck.recordingId", kStuckId}},
                  "",
                  {std::string("retry ") + kStuckId}},
        RouteCase{"stuckRetryNotAUuid",
                  "orvik.upload.stuck.retry",
                  "orvik.upload.category.stuck",
                  {{"orvik.upload.stuck.recordingId", "nope"}},
                  "",
                  {}},
        RouteCase{"stuckLater",
                  "orvik.upload.stuck.later",
                  "orvik.upload.category.stuck",
                  {{"orvik.upload.stuck.recordingId", kStuckId}},
                  "",
                  {}},
        RouteCase{"bothSilentStop",
                  "orvik.health.bothSilent.stop",
                  "orvik.health.category.bothSilent",
                  {{"orvik.health.bothSilent.session", "12"}},
                  "",
                  {"stop 12"}},
        RouteCase{"bothSilentKeepWithoutSession",
                  "orvik.health.bothSilent.keep",
                  "orvik.health.category.bothSilent",
                  {},
                  "",
                  {"keep none"}},
        RouteCase{"bothSilentClick", "default", "orvik.health.category.bothSilent", {}, "", {}},
        RouteCase{"promptRecordFromIdentifier",
                  "record",
                  "orvik.meeting.category.oneMinute",
                  {},
                  "orvik.meeting.m9.oneMinute",
                  {"coordinator record m9"}},
        RouteCase{"promptSkipFromUserInfo",
                  "skip",
                  "orvik.meeting.category.tenMinute",
                  {{"orvik.meetingExternalId", "m1"}},
                  "orvik.meeting.other.tenMinute",
                  {"coordinator skip m1"}},
        RouteCase{"promptClick",
                  "default",
                  "orvik.meeting.category.tenMinute",
                  {{"orvik.meetingExternalId", "m1"}},
                  "orvik.meeting.m1.tenMinute",
                  {}},
        RouteCase{
            "promptWithoutId", "record", "orvik.meeting.category.tenMinute", {}, "orvik.notesReady.x", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeetingNotificationDelegateTest, ASkipIsStoredAtTheDelegatesInstant) {
    route("skip", "orvik.meeting.category.tenMinute", {{"orvik.meetingExternalId", "m1"}});
    EXPECT_EQ(MeetingDecisionStore(temp_ / "meeting-decisions.json").skipped(kDelegateNow),
              std::set<std::string>{"m1"});
    // By 36 hours after the delegate's instant the skip has lapsed, so the stored time matters as
    // well as the id.
    EXPECT_TRUE(MeetingDecisionStore(temp_ / "meeting-decisions.json")
                    .skipped(kDelegateNow + std::chrono::hours(36))
                    .empty());
}

TEST_F(MeetingNotificationDelegateTest, ACallbackRunsOnTheModelsExecutorAndTheAnswerWaitsForIt) {
    // Holds queued work until drain is called, which lets the test look at the moment before the
    // callback runs.
    const auto executor = std::make_shared<ManualExecutor>();
    const auto subject = delegate(executor);
    std::atomic<bool> returned = false;
    // handle blocks until its callback has run, so it needs its own thread; called from the test
    // thread it would never get to drain. The flag is atomic because one thread sets it while the
    // other reads it.
    std::thread worker([&] {
        subject.handle("default", "orvik.upload.category.stuck", {}, "orvik.upload.stuck.current");
        returned = true;
    });
    // Waits until the work is queued. Checking earlier could pass merely because the worker had
    // not started.
    while (executor->pending() == 0) {
        std::this_thread::yield();
    }
    // These checks are EXPECT and not ASSERT on purpose: an early return would destroy a thread
    // that has not been joined, which terminates the program.
    EXPECT_FALSE(returned);
    EXPECT_TRUE(calls_.empty());
    // Runs the callback on the test thread, which in turn lets handle return. The join comes
    // before the final check so that the worker is finished with the fixture.
    executor->drain();
    worker.join();
    EXPECT_EQ(calls_, std::vector<std::string>{"recordings"});
}

}  // namespace
}  // namespace ruzovired
