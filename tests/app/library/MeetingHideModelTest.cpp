/*
 * Tests the model that hides meetings, offers to undo the latest hide and keeps the list of hidden
 * meetings. A hide sends a meeting's external id and is answered with the server's id, which undo
 * and restore then send back; the model links the two so that a restore can also bring back the
 * row. Answers arrive through the event loop, so tests wait for a state, a number of changed
 * signals or a number of calls before they assert. The client is supplied by a function and may be
 * a recording double, null, one that throws, one that holds its answers, or a real client on a
 * loopback server.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>

#include "common/EventLoopWait.h"
#include "library/LibraryRow.h"
#include "library/model/MeetingHideModel.h"
#include "meetings/doubles/RecordingMeetingHider.h"
#include "meetings/hidden/MeetingHideClient.h"
#include "servers/PairedLoopback.h"

namespace ruzovired {
namespace {

using State = MeetingHideModel::HiddenState;
using Notice = MeetingHideModel::Notice;
// The curly apostrophe is part of the expected text; a straight one would not compare equal.
constexpr const char* kCouldntHide = "Couldn\u2019t hide that meeting.";
constexpr const char* kCouldntRestore = "Couldn\u2019t restore that meeting.";

// A hider whose calls fail with a plain exception, not the server layer's own.
class BrokenMeetingHider final : public MeetingHiding {
  public:
    // Throws a standard exception where the recording hider's failWith takes a MeetingHideError,
    // so a model that caught just the latter would let this one through.
    MeetingHideReceipt hide(const std::string&, std::stop_token) const override {
        throw std::runtime_error("socket gone");
    }
    void restore(const std::string&, std::stop_token) const override {
        throw std::runtime_error("socket gone");
    }
    std::vector<HiddenMeeting> hiddenMeetings(std::stop_token) const override {
        throw std::runtime_error("socket gone");
    }
};

// Holds each hide until the test releases it, to finish overlapping hides in a chosen order.
class GatedMeetingHider final : public MeetingHiding {
  public:
    // Blocks the calling thread until release(), so it works just because the model calls it away
    // from the test's thread. The stop token is not looked at, so each hide that is started has to
    // be released. An id can be used once, as a promise gives out its future a single time.
    MeetingHideReceipt hide(const std::string& externalId, std::stop_token) const override {
        gate(externalId).get_future().wait();
        return {"srv-" + externalId, std::nullopt};
    }
    void restore(const std::string&, std::stop_token) const override {}
    std::vector<HiddenMeeting> hiddenMeetings(std::stop_token) const override { return {}; }
    void release(const std::string& externalId) { gate(externalId).set_value(); }

  private:
    // Whichever of hide() and release() comes first creates the promise, so their order does not
    // matter. The lock covers the lookup alone; the reference stays good after it because a
    // std::map does not move its elements, and a waiting hide does not keep release() out.
    std::promise<void>& gate(const std::string& id) const {
        std::lock_guard guard(lock_);
        return gates_[id];
    }
    // Mutable because the interface's hide() is const yet has to reach the gates.
    mutable std::mutex lock_;
    mutable std::map<std::string, std::promise<void>> gates_;
};

// The uuid must be well formed, as the parsed result is used unchecked. A row without an external
// id stands for one that no hide can match.
LibraryRow hideTestRow(std::optional<std::string> externalId, const char* uuid) {
    return LibraryRow{.id = *Uuid::parse(uuid), .title = "Sync", .meetingExternalId = std::move(externalId)};
}

class MeetingHideModelTest : public ::testing::Test {
  protected:
    std::shared_ptr<RecordingMeetingHider> hider = std::make_shared<RecordingMeetingHider>();
    // A second share of the same hider, typed as the interface the model asks for.
    std::shared_ptr<const MeetingHiding> client = hider;
    bool available = true;
    // Declared last because its function reads available and client: they exist before the model
    // and outlast it. available is read whenever the model asks for a client, so a test can take
    // the client away midway.
    MeetingHideModel model{[this] { return available ? client : nullptr; }, [] { return std::nullopt; }};

    // A hide changes the model twice: as it starts and when its answer is applied.
    void hideAndSettle(const std::string& externalId) {
        int changes = 0;
        // Connected before the hide, so the change announced as it starts is counted too.
        const auto connection = QObject::connect(&model, &MeetingHideModel::changed, [&] { ++changes; });
        model.hide(externalId);
        ASSERT_TRUE(testing::waitUntil([&] { return changes >= 2; }));
        // The connected function refers to the local counter, which is gone once this helper
        // returns, while the model lives on and will signal again.
        QObject::disconnect(connection);
    }
};

TEST_F(MeetingHideModelTest, HidingFiltersTheRowAndOffersUndo) {
    const std::vector<LibraryRow> rows{hideTestRow("e1", "00000000-0000-4000-8000-000000000001"),
                                       hideTestRow(std::nullopt, "00000000-0000-4000-8000-000000000002"),
                                       hideTestRow("e2", "00000000-0000-4000-8000-000000000003")};
    EXPECT_EQ(model.visible(rows), rows);
    hider->answerHideWith({"srv-1", std::nullopt});
    hideAndSettle("e1");
    EXPECT_EQ(model.notice(), (Notice{"e1", "srv-1"}));
    EXPECT_EQ(model.errorLine(), std::nullopt);
    // e1 is filtered out; the row without an external id stays, as does e2.
    EXPECT_EQ(model.visible(rows), (std::vector<LibraryRow>{rows[1], rows[2]}));

    hider->answerHideWith({"srv-2", std::nullopt});
    // Hiding the same meeting again leaves one entry in the set, but the notice moves on to the
    // newer server id, which is the one an undo has to send.
    hideAndSettle("e1");
    EXPECT_EQ(model.hiddenExternalIds(), (std::set<std::string>{"e1"}));
    EXPECT_EQ(model.notice(), (Notice{"e1", "srv-2"}));
}

TEST_F(MeetingHideModelTest, HideFailuresEitherCountAsHiddenOrSetTheErrorLine) {
    struct Case {
        const char* name;
        MeetingHideError failure;
        bool hidden;
        std::optional<std::string> errorLine;
    };
    // A meeting the server does not know, by its own refusal or a bare 404, counts as hidden with
    // no error. The other failures leave it showing and set the error line.
    const std::vector<Case> cases{
        {"the meeting is not found",
         MeetingHideError::refused(MeetingHideErrorKind::meetingNotFound),
         true,
         {}},
        {"a plain 404", MeetingHideError::server(404), true, {}},
        {"another status", MeetingHideError::server(500), false, kCouldntHide},
        {"forbidden", MeetingHideError::refused(MeetingHideErrorKind::forbidden), false, kCouldntHide},
        {"rate limited", MeetingHideError::rateLimited(3.0), false, kCouldntHide},
    };
    for (const auto& c : cases) {
        // A new model per case keeps hidden ids and error lines from carrying over. The hider is
        // shared, so its calls are measured from the count taken before the case.
        MeetingHideModel fresh([this] { return client; }, {});
        hider->answerHideWith({"srv-old", std::nullopt});
        hider->failWith(std::nullopt);
        const auto before = hider->calls().size();
        // Gives the model a notice to lose. The failing hide must leave it alone even when the
        // meeting counts as hidden, since no server id came back to undo with.
        fresh.hide("earlier");
        ASSERT_TRUE(testing::waitUntil([&] { return fresh.notice().has_value(); })) << c.name;
        hider->failWith(c.failure);
        int changes = 0;
        QObject::connect(&fresh, &MeetingHideModel::changed, [&] { ++changes; });
        fresh.hide("e1");
        // One change as the hide starts, one when it ends.
        ASSERT_TRUE(testing::waitUntil([&] { return changes >= 2; })) << c.name;
        // One call for the earlier hide and one for e1, so a failed hide is not tried again.
        EXPECT_EQ(hider->calls().size(), before + 2) << c.name;
        EXPECT_EQ(fresh.hiddenExternalIds().contains("e1"), c.hidden) << c.name;
        EXPECT_EQ(fresh.errorLine(), c.errorLine) << c.name;
        EXPECT_EQ(fresh.notice(), (Notice{"earlier", "srv-old"})) << c.name;
    }
}

TEST_F(MeetingHideModelTest, WithoutAClientNothingIsAskedAndOnlyHideSaysSo) {
    available = false;
    hider->answerHideWith({"srv-1", std::nullopt});
    model.hide("e1");
    EXPECT_EQ(model.errorLine(), kCouldntHide);
    // Were the restore to clear or replace the line, the check after it would fail: without a
    // client it leaves the earlier message standing.
    model.restore("srv-1");
    EXPECT_EQ(model.errorLine(), kCouldntHide);
    std::vector<State::Kind> seen;
    QObject::connect(&model, &MeetingHideModel::changed, [&] { seen.push_back(model.hidden().kind); });
    model.loadHidden();
    // The state goes straight to failed, without loading in between, and does so before
    // loadHidden() returns, as nothing is waited for.
    EXPECT_EQ(seen, (std::vector<State::Kind>{State::Kind::failed}));
    EXPECT_TRUE(hider->calls().empty());
}

TEST_F(MeetingHideModelTest, UndoTakesBackTheNoticedHideOnce) {
    hider->answerHideWith({"srv-1", std::nullopt});
    hideAndSettle("e1");
    model.undo();
    ASSERT_TRUE(testing::waitUntil([&] { return !model.notice(); }));
    EXPECT_TRUE(model.hiddenExternalIds().empty());
    // The notice is gone, so this must do nothing. Posted events are drained before the calls are
    // compared, leaving one hide and one restore.
    model.undo();
    testing::drainPostedEvents();
    using Op = RecordingMeetingHider::Call::Operation;
    EXPECT_EQ(hider->calls(),
              (std::vector<RecordingMeetingHider::Call>{{Op::hide, "e1"}, {Op::restore, "srv-1"}}));
}

TEST_F(MeetingHideModelTest, AFailedUndoKeepsTheNoticeUntilALaterOperationClearsTheLine) {
    hider->answerHideWith({"srv-1", std::nullopt});
    hideAndSettle("e1");
    hider->failWith(MeetingHideError::server(500));
    model.undo();
    ASSERT_TRUE(testing::waitUntil([&] { return model.errorLine().has_value(); }));
    EXPECT_EQ(model.errorLine(), kCouldntRestore);
    // The notice survives the failure, so the undo can be tried again with the same server id.
    EXPECT_EQ(model.notice(), (Notice{"e1", "srv-1"}));

    model.loadHidden();
    // Starting a load leaves the message up, whereas the restore below clears it at once, before
    // its answer has come.
    EXPECT_EQ(model.errorLine(), kCouldntRestore);
    ASSERT_TRUE(testing::waitUntil([&] { return model.hidden().kind == State::Kind::failed; }));
    hider->failWith(std::nullopt);
    model.restore("srv-9");
    EXPECT_EQ(model.errorLine(), std::nullopt);
}

TEST_F(MeetingHideModelTest, LoadingAndRestoringKeepTheHiddenList) {
    const HiddenMeeting board{.id = "h1", .title = "Board"};
    const HiddenMeeting review{.id = "h2", .title = "Review"};
    hider->answerListWith({});
    model.loadHidden();
    // Read straight after the call, so loading has to be set before loadHidden() returns.
    EXPECT_EQ(model.hidden().kind, State::Kind::loading);
    ASSERT_TRUE(testing::waitUntil([&] { return model.hidden().kind != State::Kind::loading; }));
    // An empty answer is a list with nothing in it, a state distinct from loading and failed.
    EXPECT_EQ(model.hidden(), State::listOf({}));

    hider->answerListWith({board, review});
    model.loadHidden();
    ASSERT_TRUE(testing::waitUntil([&] { return model.hidden() == State::listOf({board, review}); }));
    model.restore("h1");
    ASSERT_TRUE(testing::waitUntil([&] { return model.hidden() == State::listOf({review}); }));
    model.restore("nowhere");
    // Two loads and two restores make four calls. Restoring an id that is not listed still asks
    // the server, and draining posted events gives its answer a chance to reach the model before
    // the list is compared.
    ASSERT_TRUE(testing::waitUntil([&] { return hider->calls().size() == 4; }));
    testing::drainPostedEvents();
    EXPECT_EQ(model.hidden(), State::listOf({review}));

    hider->failWith(MeetingHideError::server(503));
    model.restore("h2");
    ASSERT_TRUE(testing::waitUntil([&] { return model.errorLine().has_value(); }));
    EXPECT_EQ(model.errorLine(), kCouldntRestore);
    // The entry leaves the list when a restore succeeds, not when it is asked for, so after a
    // failure h2 is still there.
    EXPECT_EQ(model.hidden(), State::listOf({review}));
}

TEST_F(MeetingHideModelTest, RestoringAMeetingHiddenHereBringsItsRowBack) {
    const std::vector<LibraryRow> rows{hideTestRow("e1", "00000000-0000-4000-8000-000000000001"),
                                       hideTestRow("e2", "00000000-0000-4000-8000-000000000002")};
    hider->answerHideWith({"srv-1", std::nullopt});
    hideAndSettle("e1");
    // Leaves two links behind, srv-1 to e1 and srv-2 to e2, while the notice knows just the
    // second.
    hider->answerHideWith({"srv-2", std::nullopt});
    hideAndSettle("e2");
    EXPECT_TRUE(model.visible(rows).empty());
    // With the notice gone, restoring srv-1 has to find e1 through the model's own record of its
    // hides.
    model.setNotice(std::nullopt);
    model.restore("srv-1");
    ASSERT_TRUE(testing::waitUntil([&] { return model.visible(rows).size() == 1; }));
    EXPECT_EQ(model.visible(rows), (std::vector<LibraryRow>{rows[0]}));
    // A meeting hidden elsewhere knows no external id here: its restore filters nothing more back in.
    model.restore("srv-other");
    // Two hides and two restores. The last one succeeds at the server but matches no hide made
    // here, so e2 stays hidden.
    ASSERT_TRUE(testing::waitUntil([&] { return hider->calls().size() == 4; }));
    testing::drainPostedEvents();
    EXPECT_EQ(model.hiddenExternalIds(), (std::set<std::string>{"e2"}));
}

TEST_F(MeetingHideModelTest, PlainFailuresOfAnyKindAreFailuresToo) {
    MeetingHideModel broken([] { return std::make_shared<BrokenMeetingHider>(); }, {});
    broken.hide("e1");
    ASSERT_TRUE(testing::waitUntil([&] { return broken.errorLine().has_value(); }));
    EXPECT_EQ(broken.errorLine(), kCouldntHide);
    // Unlike a 404, an unknown failure says nothing about the meeting, so it is not counted as
    // hidden.
    EXPECT_TRUE(broken.hiddenExternalIds().empty());
    broken.loadHidden();
    ASSERT_TRUE(testing::waitUntil([&] { return broken.hidden().kind == State::Kind::failed; }));
}

TEST(MeetingHideModelOverlap, TheHideThatFinishesLastLeavesItsNotice) {
    auto gated = std::make_shared<GatedMeetingHider>();
    MeetingHideModel model([gated] { return gated; }, {});
    model.hide("first");
    model.hide("second");
    // The hide begun second is let through first, so the order of finishing is the reverse of the
    // order of starting.
    gated->release("second");
    ASSERT_TRUE(testing::waitUntil([&] { return model.notice().has_value(); }));
    EXPECT_EQ(model.notice(), (Notice{"second", "srv-second"}));
    gated->release("first");
    // The notice goes to the hide that finished last, although it began first; both meetings stay
    // hidden.
    ASSERT_TRUE(testing::waitUntil([&] { return model.notice() == Notice{"first", "srv-first"}; }));
    EXPECT_EQ(model.hiddenExternalIds(), (std::set<std::string>{"first", "second"}));
}

TEST(MeetingHideModelTexts, HiddenByNamesYouAFirstNameOrATeammate) {
    // The second name is nothing but spaces, to show that a blank name is treated like a missing
    // one.
    const MeetingHideModel::Roster roster{{"u7", "Ana Lopez"}, {"u8", "   "}};
    struct Case {
        const char* name;
        std::string hiderId;
        std::optional<std::string> selfId;
        std::string expected;
    };
    // The two lookups differ. The self id is compared without outer spaces or case, so "  USER-1 "
    // is user-1, but the roster needs an exact id, so U7 does not find u7. Two empty ids are equal
    // and still must not read as you. A roster name is cut to its first word.
    const std::vector<Case> cases{
        {"a spaced, differently cased self id", "  USER-1 ", "user-1", "Hidden by you"},
        {"an empty self id is never you", "", "", "Hidden by a teammate"},
        {"a roster name gives the first name", "u7", "user-1", "Hidden by Ana"},
        {"a roster id is exact", "U7", std::nullopt, "Hidden by a teammate"},
        {"a blank roster name", "u8", std::nullopt, "Hidden by a teammate"},
        {"nobody known", "u9", std::nullopt, "Hidden by a teammate"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeetingHideModel::hiddenByText(c.hiderId, c.selfId, roster), c.expected) << c.name;
    }
}

TEST(MeetingHideModelServer, HideUndoLoadAndRestoreTalkToTheWorkspace) {
    using testing::LoopbackAnswer;
    testing::PairedLoopback paired;
    // The paths carry the rule about ids: the hide is posted under the external id ext-1, and its
    // undo is a DELETE under srv-1, the id taken from this answer.
    paired.answerAlways(
        "POST", "/api/ruzovired/meetings/ext-1/hide",
        LoopbackAnswer::json(200, R"({"meetingId":"srv-1","hiddenAt":"2026-03-01T14:05:09Z"})"));
    paired.answerAlways("DELETE", "/api/ruzovired/meetings/srv-1/hide", LoopbackAnswer::json(200, "{}"));
    paired.answerAlways("DELETE", "/api/ruzovired/meetings/h1/hide", LoopbackAnswer::json(200, "{}"));
    // The entry has no title and names its hider as hidden_by, so the client must accept the
    // missing field and map the other one to hiddenBy.
    paired.answerAlways("GET", "/api/ruzovired/meetings/hidden",
                        LoopbackAnswer::json(200, R"([{"id":"h1","hidden_by":"u7"}])"));
    auto client = std::make_shared<MeetingHideClient>(paired.api);
    MeetingHideModel model([client] { return client; }, {});

    model.hide("ext-1");
    ASSERT_TRUE(testing::waitUntil([&] { return model.notice().has_value(); }));
    EXPECT_EQ(model.notice(), (Notice{"ext-1", "srv-1"}));
    model.undo();
    ASSERT_TRUE(testing::waitUntil([&] { return !model.notice(); }));
    EXPECT_EQ(model.errorLine(), std::nullopt);
    model.loadHidden();
    ASSERT_TRUE(testing::waitUntil([&] { return model.hidden().kind == State::Kind::list; }));
    ASSERT_EQ(model.hidden().meetings.size(), 1U);
    EXPECT_EQ(model.hidden().meetings[0].hiddenBy, "u7");
    model.restore("h1");
    // Restoring the one entry leaves an empty list, not a state that has yet to load.
    ASSERT_TRUE(testing::waitUntil([&] { return model.hidden() == State::listOf({}); }));
    EXPECT_EQ(model.errorLine(), std::nullopt);
}

}  // namespace
}  // namespace ruzovired
