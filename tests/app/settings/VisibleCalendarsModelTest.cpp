// The visible-calendars model over the scripted calendar server (answers held and released in a
// chosen order), and once each through the real client against the loopback workspace server.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "calendars/CalendarSelectionsClient.h"
#include "calendars/doubles/ScriptedCalendarSelections.h"
#include "common/EventLoopWait.h"
#include "servers/PairedLoopback.h"
#include "settings/calendars/VisibleCalendarsModel.h"
#include "support/BlockingWork.h"

namespace ruzovired {
namespace {

using Kind = VisibleCalendarsState::Kind;
using Call = ScriptedCalendarSelections::Call;
using Operation = Call::Operation;
using TeamConfirm = VisibleCalendarsModel::TeamConfirm;
// The typographic apostrophe is part of the text compared, so a plain ASCII one in the model's
// wording would fail these tests. This line belongs to a load refused while a list is on show; the
// next one covers a refused switch, sharing choice, impact question or reset.
constexpr const char* kCouldntLoad = "Couldn\u2019t load your calendars.";
constexpr const char* kCouldntSave = "Couldn\u2019t save that change.";

// Only the id "a" comes out as primary, so exactly one of the fixture's rows carries that flag.
// The defaults give a selectable calendar that is not shared, and a test names only what it needs
// to differ.
CalendarSelection serverCalendar(const std::string& id, bool selected, bool visibleToTeam = false,
                                 bool selectable = true) {
    return CalendarSelection{.id = id,
                             .name = "Calendar " + id,
                             .color = "#1A73E8",
                             .accessRole = "owner",
                             .primary = id == "a",
                             .selected = selected,
                             .visibleToTeam = visibleToTeam,
                             .selectable = selectable};
}

CalendarSelectionsError calendarsServerError() {
    return CalendarSelectionsError::server(500);
}

// A calendar that fails with a plain exception, not the server access layer's own.
class BrokenCalendarSelections final : public CalendarSelecting {
  public:
    // Each override throws a std::runtime_error, which carries no CalendarSelectionsError for the
    // model to read, so a model that caught only that type would let it through.
    std::vector<CalendarSelection> list(std::stop_token) const override { throw std::runtime_error("gone"); }
    CalendarSelection update(const std::string&, std::optional<bool>, std::optional<bool>,
                             std::stop_token) const override {
        throw std::runtime_error("gone");
    }
    std::vector<CalendarSelection> reset(std::stop_token) const override { throw std::runtime_error("gone"); }
    CalendarVisibilityImpact visibilityImpact(const std::string&, std::stop_token) const override {
        throw std::runtime_error("gone");
    }
};

// Gives each test a model wired to its own scripted server. Requests are numbered from 0 in the
// order they reach that server, and release() takes that number, so a test that adds or drops an
// early request must shift the later indexes too.
class VisibleCalendarsModelTest : public ::testing::Test {
  protected:
    // The three rows start in different positions: "a" is on and private, "b" is off and private,
    // "c" is on and shared with the team. That leaves something to switch either way and one
    // calendar whose sharing can be taken back.
    VisibleCalendarsModelTest() {
        server->setCalendars(
            {serverCalendar("a", true), serverCalendar("b", false), serverCalendar("c", true, true)});
    }

    // Runs the operation and waits until every worker call has ended and its answer is applied
    // (only when no answer is held).
    static void settle(const std::function<void()>& operation) {
        operation();
        idle();
    }
    static void idle() {
        // The order matters: the workers must finish first, because only then have their answers
        // been posted, and draining the events next applies them to the model. Drained the other
        // way round, a late answer would still be queued when the test looks. A failed assertion
        // here leaves only this function, not the calling test.
        ASSERT_TRUE(blockingWorkPool(BlockingWork::serviceCalls).waitForDone(60'000));
        testing::drainPostedEvents();
    }
    // The load uses up request 0, so the first request a test makes afterwards is number 1 and
    // callCount() then reads 2.
    void loadList() {
        settle([&] { model.load(); });
        ASSERT_EQ(model.state().kind, Kind::list);
    }
    // Returns a copy, so a row kept by a test does not follow later changes. An unknown id records
    // a failure and yields an empty row, letting the remaining expectations still run.
    VisibleCalendar row(const std::string& id) const {
        for (const auto& calendar : model.state().calendars) {
            if (calendar.id == id) {
                return calendar;
            }
        }
        ADD_FAILURE() << "no row " << id;
        return {};
    }
    // Reads the scripted server's own rows rather than the model's, to tell a saved change from
    // one that is merely shown. An unknown id also gives false, so only a true result proves
    // anything.
    bool serverSelected(const std::string& id) const {
        for (const auto& calendar : server->calendars()) {
            if (calendar.id == id) {
                return calendar.selected;
            }
        }
        return false;
    }

    std::shared_ptr<ScriptedCalendarSelections> server = std::make_shared<ScriptedCalendarSelections>();
    // The same object as server, seen through the interface the model works with.
    std::shared_ptr<const CalendarSelecting> client = server;
    bool available = true;
    // Declared last because its function reads available and client through this: members are
    // destroyed in reverse order, so the model goes before what it reads. The function checks
    // available on each call, so a test can take the client away after a load.
    VisibleCalendarsModel model{[this] { return available ? client : nullptr; }};
};

TEST_F(VisibleCalendarsModelTest, ALoadShowsTheServersRowsInOrderWithNotesOff) {
    // A new model already reports loading before load() has been called.
    EXPECT_EQ(model.state().kind, Kind::loading);
    loadList();
    // The notes are the last two flags and stay off, since a loaded row was not switched by the
    // user. For "c", visibleToTeam true on the server becomes CalendarSharing::team.
    const std::vector<VisibleCalendar> expected{
        {"a", "Calendar a", "#1A73E8", true, false, true, CalendarSharing::onlyMe, false, false},
        {"b", "Calendar b", "#1A73E8", false, false, false, CalendarSharing::onlyMe, false, false},
        {"c", "Calendar c", "#1A73E8", true, false, false, CalendarSharing::team, false, false},
    };
    EXPECT_EQ(model.state(), VisibleCalendarsState::listOf(expected));
    EXPECT_EQ(model.errorLine(), std::nullopt);
}

TEST_F(VisibleCalendarsModelTest, AServerRowBecomesACalendarRow) {
    struct Case {
        const char* name;
        CalendarSelection selection;
        VisibleCalendar expected;
    };
    // The flags change places between the two types. In a selection they run primary, selected,
    // visibleToTeam, selectable; in a row they run visible, busyOnly, primary. So false, true,
    // false, false becomes visible true, busyOnly true, primary false and onlyMe. A missing color
    // stays missing.
    const Case cases[] = {
        {"a row that cannot be selected is free/busy only",
         {"x", "Holidays", std::nullopt, "freeBusyReader", false, true, false, false},
         {"x", "Holidays", std::nullopt, true, true, false, CalendarSharing::onlyMe, false, false}},
        {"shared with the team",
         {"y", "Work", "#0B8043", "owner", true, false, true, true},
         {"y", "Work", "#0B8043", false, false, true, CalendarSharing::team, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleCalendarsModel::converted(c.selection), c.expected) << c.name;
    }
}

TEST_F(VisibleCalendarsModelTest, LoadFailuresKeepAShownListOrSayWhy) {
    struct Case {
        const char* name;
        bool listShown;
        CalendarSelectionsError failure;
        Kind state;
        std::optional<std::string> errorLine;
    };
    const auto notConnected =
        CalendarSelectionsError::refused(CalendarSelectionsErrorKind::noCalendarConnection);
    // Two kinds of failure are crossed with a list shown or not. A server error leaves a shown
    // list usable and adds the error line, but without a list the state itself becomes failed and
    // the line stays empty. A missing connection replaces even a shown list.
    const Case cases[] = {
        {"a server error over a list keeps it", true, calendarsServerError(), Kind::list, kCouldntLoad},
        {"a server error while loading fails", false, calendarsServerError(), Kind::failed, std::nullopt},
        {"no connection over a list", true, notConnected, Kind::notConnected, std::nullopt},
        {"no connection while loading", false, notConnected, Kind::notConnected, std::nullopt},
    };
    for (const auto& c : cases) {
        auto local = std::make_shared<ScriptedCalendarSelections>();
        local->setCalendars({serverCalendar("a", true)});
        VisibleCalendarsModel fresh([local]() -> std::shared_ptr<const CalendarSelecting> { return local; });
        if (c.listShown) {
            fresh.load();
            ASSERT_TRUE(testing::waitUntil([&] { return fresh.state().kind == Kind::list; })) << c.name;
        }
        // Set only after the first load has ended, so that it is the second load that fails.
        local->failWith(c.failure);
        fresh.load();
        // State and error line are awaited together because in the first case the kind is already
        // list before the answer arrives; only the error line shows that the failure was applied.
        EXPECT_TRUE(testing::waitUntil([&] {
            return fresh.state().kind == c.state && fresh.errorLine() == c.errorLine;
        })) << c.name;
        if (c.state == Kind::list) {
            EXPECT_EQ(fresh.state().calendars.size(), 1u) << c.name;
        }
    }
}

TEST_F(VisibleCalendarsModelTest, AFailureThatIsNotTheServersOwnAlsoFails) {
    // The calendars hold no state, so one static instance can serve every call of this function.
    VisibleCalendarsModel broken([]() -> std::shared_ptr<const CalendarSelecting> {
        static const auto calendars = std::make_shared<BrokenCalendarSelections>();
        return calendars;
    });
    broken.load();
    EXPECT_TRUE(testing::waitUntil([&] { return broken.state().kind == Kind::failed; }));
}

TEST_F(VisibleCalendarsModelTest, ASecondLoadWhileOneIsInFlightSendsNothing) {
    server->hold();
    model.load();
    // Waiting for the first request to reach the server makes sure the next two loads really
    // overlap it, as its answer is still held.
    ASSERT_TRUE(testing::waitUntil([&] { return server->callCount() == 1; }));
    model.load();
    model.load();
    server->release(0);
    ASSERT_TRUE(testing::waitUntil([&] { return model.state().kind == Kind::list; }));
    // Lets anything the extra loads might have posted run before the requests are counted.
    testing::drainPostedEvents();
    EXPECT_EQ(server->callCount(), 1u);

    // With the first load finished, a new one must get through. If the model did not clear its
    // in-flight mark, the count would stay at 1 and the list could never be refreshed.
    model.load();
    server->release(1);
    EXPECT_TRUE(testing::waitUntil([&] { return server->callCount() == 2; })) << "the flag is cleared again";
}

TEST_F(VisibleCalendarsModelTest, WithoutAClientOnlyLoadChangesAnythingAndOnlyWhenNoListShows) {
    loadList();
    available = false;
    // A copy taken while the client was still there, so the comparison below covers the rows and
    // notes as well as the kind.
    const auto shown = model.state();
    model.load();
    model.setVisible("b", true);
    model.chooseSharing("a", CalendarSharing::team);
    model.reset();
    testing::drainPostedEvents();
    EXPECT_EQ(model.state(), shown) << "a shown list stays";
    EXPECT_EQ(server->callCount(), 1u);

    struct Case {
        const char* name;
        VisibleCalendarsState fixed;
        Kind afterLoad;
    };
    // Without a client, load() turns a state that has no list into failed, so the user is not left
    // waiting, while a list survives.
    const Case cases[] = {
        {"loading", {.kind = Kind::loading}, Kind::failed},
        {"not connected", {.kind = Kind::notConnected}, Kind::failed},
        {"a list", VisibleCalendarsState::listOf({{.id = "a", .name = "Work", .visible = true}}), Kind::list},
    };
    for (const auto& c : cases) {
        // This constructor starts the model in a given state with a team question already pending
        // and is given no client function. The load comes last because it is the one call expected
        // to change the state; the calls before it must leave the rows and the pending question
        // alone, confirmTeam() included.
        VisibleCalendarsModel fixed(c.fixed, TeamConfirm{"a", "Work", {3, std::nullopt}});
        fixed.setVisible("a", false);
        fixed.chooseSharing("a", CalendarSharing::team);
        fixed.confirmTeam();
        fixed.reset();
        fixed.load();
        EXPECT_EQ(fixed.state().kind, c.afterLoad) << c.name;
        EXPECT_EQ(fixed.state().calendars, c.fixed.calendars) << c.name;
        EXPECT_EQ(fixed.confirming(), (TeamConfirm{"a", "Work", {3, std::nullopt}})) << c.name;
    }
}

TEST_F(VisibleCalendarsModelTest, ASwitchShowsAtOnceWithItsNoteAndARefusalRollsItBack) {
    settle([&] { model.load(); });
    settle([&] { model.setVisible("a", false); });
    ASSERT_TRUE(row("a").justTurnedOff);

    // The load was request 0 and switching "a" off was request 1, so the switch of "b" held from
    // here on is request 2 and the later one of "c" is request 3.
    server->hold();
    model.setVisible("b", true);
    EXPECT_TRUE(row("b").visible) << "before the answer";
    EXPECT_TRUE(row("b").justTurnedOn);
    EXPECT_FALSE(row("b").justTurnedOff);
    EXPECT_FALSE(row("a").justTurnedOff) << "the other rows' notes go";
    ASSERT_TRUE(testing::waitUntil([&] { return server->callCount() == 3; }));
    // The two optionals are selected and visibleToTeam. An empty one means that setting is not
    // part of the change, so a switch cannot alter the sharing by accident.
    EXPECT_EQ(server->calls().back(), (Call{Operation::update, "b", true, std::nullopt}));
    server->release(2);
    idle();
    EXPECT_TRUE(serverSelected("b"));
    EXPECT_TRUE(row("b").visible);
    EXPECT_TRUE(row("b").justTurnedOn) << "the answer keeps the note";

    // Answers are still being held, so the row can be checked between the switch and its refusal.
    server->failWith(calendarsServerError());
    model.setVisible("c", false);
    ASSERT_TRUE(testing::waitUntil([&] { return server->callCount() == 4; }));
    EXPECT_FALSE(row("b").justTurnedOn);
    server->release(3);
    idle();
    EXPECT_EQ(model.errorLine(), std::optional<std::string>(kCouldntSave));
    // The refusal restores the row that was switched, but not the whole earlier list: the note on
    // "b", cleared when the switch of "c" began, must not come back.
    EXPECT_TRUE(row("c").visible) << "rolled back";
    EXPECT_FALSE(row("c").justTurnedOff);
    EXPECT_FALSE(row("b").justTurnedOn) << "the other notes stay cleared";
}

TEST_F(VisibleCalendarsModelTest, TeamWaitsForTheImpactAndIsSavedOnlyWhenConfirmed) {
    loadList();
    server->answerImpactWith({3, std::nullopt});
    // Choosing the team only asks the server for the impact. The row keeps onlyMe, and the
    // calendar's id and name are kept with the answer for the question put to the user.
    settle([&] { model.chooseSharing("a", CalendarSharing::team); });
    EXPECT_EQ(row("a").sharing, CalendarSharing::onlyMe);
    EXPECT_EQ(model.confirming(), (TeamConfirm{"a", "Calendar a", {3, std::nullopt}}));
    EXPECT_EQ(server->calls().back(), (Call{.operation = Operation::visibilityImpact, .id = "a"}));

    // The answer is held so that the sharing checked below can only come from the model's own
    // immediate change, not from the server.
    server->hold();
    model.confirmTeam();
    EXPECT_EQ(model.confirming(), std::nullopt);
    EXPECT_EQ(row("a").sharing, CalendarSharing::team) << "shown at once";
    ASSERT_TRUE(testing::waitUntil([&] { return server->callCount() == 3; }));
    // The mirror of a switch: selected is left empty and only visibleToTeam is sent.
    EXPECT_EQ(server->calls().back(), (Call{Operation::update, "a", std::nullopt, true}));
    server->release(2);
    idle();
    EXPECT_EQ(row("a").sharing, CalendarSharing::team);
}

TEST_F(VisibleCalendarsModelTest, APendingTeamChoiceIsAbandonedWithoutARequest) {
    loadList();
    struct Case {
        const char* name;
        std::function<void(VisibleCalendarsModel&)> abandon;
        std::size_t requests;
    };
    // The count is of requests caused by the abandoning step itself: cancelling sends none, while
    // switching off and resetting send their own single request and no save of the sharing.
    const Case cases[] = {
        {"cancel", [](VisibleCalendarsModel& m) { m.setConfirming(std::nullopt); }, 0},
        {"switching the calendar off", [](VisibleCalendarsModel& m) { m.setVisible("a", false); }, 1},
        {"a reset", [](VisibleCalendarsModel& m) { m.reset(); }, 1},
    };
    for (const auto& c : cases) {
        settle([&] { model.chooseSharing("a", CalendarSharing::team); });
        ASSERT_TRUE(model.confirming()) << c.name;
        // Taken after the impact request has been answered, so that request is not counted against
        // the step.
        const auto before = server->callCount();
        c.abandon(model);
        // Checked before idle(), because the question must vanish as the step is taken and not
        // when its answer arrives.
        EXPECT_EQ(model.confirming(), std::nullopt) << c.name;
        idle();
        EXPECT_EQ(server->callCount(), before + c.requests) << c.name;
        EXPECT_EQ(row("a").sharing, CalendarSharing::onlyMe) << c.name;
        // The cases share one model, and the second leaves "a" switched off, so it is turned on
        // again for the next round.
        settle([&] { model.setVisible("a", true); });
    }
}

TEST_F(VisibleCalendarsModelTest, ChoosingTheSharingAlreadyShownSendsNothingAndKeepsTheErrorLine) {
    loadList();
    server->answerImpactWith({2, 5});
    settle([&] { model.chooseSharing("a", CalendarSharing::team); });
    ASSERT_TRUE(model.confirming());
    server->failWith(calendarsServerError());
    // A refused switch of another calendar puts up the error line without touching the question
    // pending for "a"; in the test before, switching off "a" itself dropped it.
    settle([&] { model.setVisible("b", true); });
    ASSERT_EQ(model.errorLine(), std::optional<std::string>(kCouldntSave));
    server->failWith(std::nullopt);

    // None of the three has anything to change: "c" is already shared, "a" still shows onlyMe
    // while its question is pending, and "missing" has no row. The count stays at 3, from the
    // load, the impact and the refused switch.
    model.chooseSharing("c", CalendarSharing::team);
    model.chooseSharing("a", CalendarSharing::onlyMe);
    model.chooseSharing("missing", CalendarSharing::team);
    idle();
    EXPECT_EQ(server->callCount(), 3u);
    EXPECT_EQ(model.errorLine(), std::optional<std::string>(kCouldntSave));
    EXPECT_EQ(model.confirming(), (TeamConfirm{"a", "Calendar a", {2, 5}})) << "still pending";
}

TEST_F(VisibleCalendarsModelTest, OnlyMeIsSavedAtOnceAndARefusedImpactSaysSo) {
    loadList();
    // Taking sharing back needs no confirmation, so it goes straight to an update without an
    // impact request.
    settle([&] { model.chooseSharing("c", CalendarSharing::onlyMe); });
    EXPECT_EQ(server->calls().back(), (Call{Operation::update, "c", std::nullopt, false}));
    EXPECT_EQ(row("c").sharing, CalendarSharing::onlyMe);

    server->failWith(calendarsServerError());
    // A refused impact leaves nothing to confirm, so the user gets the error line in place of the
    // question.
    settle([&] { model.chooseSharing("a", CalendarSharing::team); });
    EXPECT_EQ(model.errorLine(), std::optional<std::string>(kCouldntSave));
    EXPECT_EQ(model.confirming(), std::nullopt);
}

TEST_F(VisibleCalendarsModelTest, AResetShowsTheServersListFromAnyStateOrKeepsTheStateWhenRefused) {
    const auto notConnected =
        CalendarSelectionsError::refused(CalendarSelectionsErrorKind::noCalendarConnection);
    struct Case {
        const char* name;
        std::optional<CalendarSelectionsError> loadFailure;
        Kind before;
    };
    const Case cases[] = {
        {"from not connected", notConnected, Kind::notConnected},
        {"from failed", calendarsServerError(), Kind::failed},
        {"from a list", std::nullopt, Kind::list},
    };
    for (const auto& c : cases) {
        auto local = std::make_shared<ScriptedCalendarSelections>();
        local->setCalendars({serverCalendar("a", true)});
        // The reset answers with an id that the load never returned, so finding "r" at the end
        // proves the rows came from the reset and not from the earlier list.
        local->answerResetWith({serverCalendar("r", true)});
        VisibleCalendarsModel fresh([local]() -> std::shared_ptr<const CalendarSelecting> { return local; });
        // An empty failure lets the load succeed, which is how the last case reaches a list.
        local->failWith(c.loadFailure);
        fresh.load();
        ASSERT_TRUE(testing::waitUntil([&] { return fresh.state().kind == c.before; })) << c.name;

        local->failWith(calendarsServerError());
        fresh.reset();
        ASSERT_TRUE(testing::waitUntil([&] { return fresh.errorLine().has_value(); })) << c.name;
        EXPECT_EQ(fresh.errorLine(), std::optional<std::string>(kCouldntSave)) << c.name;
        // A refused reset adds only the error line: not connected, failed and list each stay what
        // they were.
        EXPECT_EQ(fresh.state().kind, c.before) << c.name;

        local->failWith(std::nullopt);
        fresh.reset();
        // Read before any event is processed, so the line is cleared by the call itself and not by
        // the later success.
        EXPECT_EQ(fresh.errorLine(), std::nullopt) << c.name << ": cleared as it starts";
        idle();
        ASSERT_EQ(fresh.state().kind, Kind::list) << c.name;
        ASSERT_EQ(fresh.state().calendars.size(), 1u) << c.name;
        EXPECT_EQ(fresh.state().calendars[0].id, "r") << c.name;
    }
}

TEST_F(VisibleCalendarsModelTest, OfTwoSwitchesOfOneCalendarOnlyTheLatestAnswerCounts) {
    struct Case {
        const char* name;
        bool firstRefused;
    };
    const Case cases[] = {
        {"both accepted, answers reversed", false},
        {"the first refused late, after the second's success", true},
    };
    for (const auto& c : cases) {
        auto local = std::make_shared<ScriptedCalendarSelections>();
        local->setCalendars({serverCalendar("a", true), serverCalendar("b", false)});
        VisibleCalendarsModel fresh([local]() -> std::shared_ptr<const CalendarSelecting> { return local; });
        fresh.load();
        ASSERT_TRUE(testing::waitUntil([&] { return fresh.state().kind == Kind::list; })) << c.name;
        int changes = 0;
        // Connected after the load, so that only the switches and their answers are counted.
        QObject::connect(&fresh, &VisibleCalendarsModel::changed, [&] { ++changes; });

        local->hold();
        if (c.firstRefused) {
            local->failWith(calendarsServerError());
        }
        fresh.setVisible("a", false);
        ASSERT_TRUE(testing::waitUntil([&] { return local->callCount() == 2; })) << c.name;
        // The refusal is lifted once the first switch has reached the server and before the second
        // is sent, so it applies to request 1 alone.
        local->failWith(std::nullopt);
        fresh.setVisible("a", true);
        ASSERT_TRUE(testing::waitUntil([&] { return local->callCount() == 3; })) << c.name;

        // The later request is answered first. By then there are three changes: one for each
        // switch as it is made and one for this answer.
        local->release(2);
        ASSERT_TRUE(testing::waitUntil([&] { return changes == 3; })) << c.name;
        local->release(1);
        idle();

        // A fourth change would mean the overtaken answer was applied. Visibility alone could miss
        // that, since rolling back the first switch would also leave "a" visible; the count, the
        // note and the error line would show the difference.
        EXPECT_EQ(changes, 3) << c.name << ": the earlier answer is dropped";
        EXPECT_TRUE(local->calendars()[0].selected) << c.name << ": the server keeps the second";
        EXPECT_TRUE(fresh.state().calendars[0].visible) << c.name;
        EXPECT_TRUE(fresh.state().calendars[0].justTurnedOn) << c.name;
        EXPECT_EQ(fresh.errorLine(), std::nullopt) << c.name;
    }
}

TEST_F(VisibleCalendarsModelTest, TwoCalendarsSwitchedTogetherKeepTheirOwnOutcomes) {
    loadList();
    server->hold();
    server->failWith(calendarsServerError());
    model.setVisible("a", false);
    ASSERT_TRUE(testing::waitUntil([&] { return server->callCount() == 2; }));
    server->failWith(std::nullopt);
    model.setVisible("b", true);
    ASSERT_TRUE(testing::waitUntil([&] { return server->callCount() == 3; }));
    // Request 1 is the refused switch of "a" and request 2 the accepted one of "b". Both are in
    // flight together, so the later switch must overtake only an earlier one of the same calendar.
    server->release(1);
    server->release(2);
    idle();
    // The success for "b" must not wipe the message about "a", as that change is still unsaved.
    EXPECT_EQ(model.errorLine(), std::optional<std::string>(kCouldntSave));
    EXPECT_TRUE(row("a").visible) << "the refused one rolls back";
    EXPECT_TRUE(row("b").visible) << "the other keeps its answer";
    EXPECT_TRUE(row("b").justTurnedOn);
}

// Through the real client over HTTP: one load, one switch, one reset.
TEST(VisibleCalendarsModelOverHTTP, LoadsSwitchesAndResetsThroughTheRealClient) {
    testing::PairedLoopback paired;
    // The slash in the id is deliberate: it has to travel as %2F, or the path would gain another
    // segment and miss the answer registered for the PUT.
    const std::string work =
        R"({"id":"w/1","name":"Work","color":"#0B8043","accessRole":"owner","primary":true,"selected":true,)"
        R"("visible_to_team":false,"selectable":true})";
    const std::string workOff =
        R"({"id":"w/1","name":"Work","color":"#0B8043","accessRole":"owner","primary":true,"selected":false,)"
        R"("visible_to_team":false,"selectable":true})";
    // Has no color at all, which the client must accept, and selectable false, which the model
    // shows as busyOnly.
    const std::string holidays =
        R"({"id":"h","name":"Holidays","accessRole":"freeBusyReader","primary":false,"selected":false,)"
        R"("visible_to_team":false,"selectable":false})";
    paired.answerAlways("GET", "/api/ruzovired/calendars",
                        testing::LoopbackAnswer::json(200, "[" + work + "," + holidays + "]"));
    paired.answerAlways("PUT", "/api/ruzovired/calendars/w%2F1", testing::LoopbackAnswer::json(200, workOff));
    // Answers with one row where the load gives two, so the size of the list tells when the reset
    // has been applied.
    paired.answerAlways("POST", "/api/ruzovired/calendars/reset",
                        testing::LoopbackAnswer::json(200, "[" + work + "]"));
    const auto client = std::make_shared<CalendarSelectionsClient>(paired.api);
    VisibleCalendarsModel model([client]() -> std::shared_ptr<const CalendarSelecting> { return client; });

    model.load();
    ASSERT_TRUE(testing::waitUntil([&] { return model.state().kind == Kind::list; }));
    ASSERT_EQ(model.state().calendars.size(), 2u);
    EXPECT_TRUE(model.state().calendars[1].busyOnly);

    model.setVisible("w/1", false);
    // The same two steps as the fixture's idle(), spelled out because this test does not use the
    // fixture.
    ASSERT_TRUE(blockingWorkPool(BlockingWork::serviceCalls).waitForDone(60'000));
    testing::drainPostedEvents();
    EXPECT_EQ(paired.server.requestCount("PUT", "/api/ruzovired/calendars/w%2F1"), 1u);
    EXPECT_FALSE(model.state().calendars[0].visible);
    EXPECT_TRUE(model.state().calendars[0].justTurnedOff);
    // The setting that was not changed is left out of the body altogether, not sent as null or
    // false.
    EXPECT_EQ(paired.server.requests().back().body, R"({"selected":false})");

    model.reset();
    ASSERT_TRUE(testing::waitUntil([&] { return model.state().calendars.size() == 1; }));
    // The reset's row has selected true, so it undoes the switch made above.
    EXPECT_TRUE(model.state().calendars[0].visible);
    EXPECT_EQ(model.errorLine(), std::nullopt);
}

}  // namespace
}  // namespace ruzovired
