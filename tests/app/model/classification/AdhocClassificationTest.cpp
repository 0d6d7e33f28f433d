/*
 * Checks how answers on the classify card become ad-hoc PATCH requests, entries in the file of
 * owed classifications, and the error sentence shown. A test installs a card as the pending one,
 * answers it through halo() or calls AdhocClassification directly, then settles and reads the
 * requests, the file and the card. A save with a client takes the card away and writes down what
 * is owed before anything is sent; a discard deletes the recording and cancels its meeting. Work
 * waits on drained executors, so what is checked before settle() is what the call did at once.
 */
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/model/RecordingFlowsFixture.h"
#include "consent/AdhocOwedStore.h"
#include "halo/HaloModel.h"
#include "halo/cards/classify/ClassifyCard.h"
#include "model/ModelFlowMap.h"
#include "model/classification/AdhocClassification.h"
#include "model/classification/ModelClassificationServices.h"
#include "model/folder/RecordingsFolderFlow.h"
#include "model/owed/OwedRequests.h"
#include "model/services/ServerStack.h"
#include "recordings/ElectionLoop.h"
#include "storage/RecordingStore.h"
#include "upload/doubles/ScriptedAudioTransfer.h"

namespace ruzovired::testing {
namespace {

constexpr const char* classifyAdhocId = "adhoc-7c1d2e3f-1111-4222-8333-444455556666";
constexpr const char* classifyDealId = "3f0c1a2b-4c5d-4e6f-8a9b-0c1d2e3f4a5b";
constexpr const char* classifyDealsPath = "/api/ruzovired/deals";

// The classify card's answers over the production flows: the owed store and the drain are real, the
// server is the loopback one.
class ClassifyCardAnswers : public RecordingFlowsFixture {
  protected:
    // Installs the new card as the pending one in place of the card before it. halo() answers
    // whichever card is pending, so tests that do not look at the card ignore the result.
    std::shared_ptr<ClassifyCard> card(std::optional<Uuid> itemId = std::nullopt) {
        auto made = std::make_shared<ClassifyCard>(
            ClassifyCard::Fields{.externalId = classifyAdhocId, .itemId = itemId});
        model->setPendingClassification(made);
        return made;
    }
    // The "classify" object of every ad-hoc PATCH that carried one, in order.
    std::vector<nlohmann::json> classifications() const {
        std::vector<nlohmann::json> sent;
        for (const auto& request : server.requests()) {
            if (request.method != "PATCH" || request.path() != adhocPath)
                continue;
            const auto body = nlohmann::json::parse(request.body);
            // A cancel is a PATCH to the same path without this object, so such a body is passed
            // over and not treated as an error.
            if (body.contains("classify"))
                sent.push_back(body["classify"]);
        }
        return sent;
    }
    static RuzoviredDeal deal() { return RuzoviredDeal{.id = classifyDealId, .name = "Acme renewal"}; }
    // The path hangs on the state root of the built flows, so buildFlows() has to come first. It
    // is the file the flows use themselves, which lets a test seed it, read it or remove it.
    std::filesystem::path owedFile() const {
        return model->flowMap().recordingsFolderFlow().stateRoot() / "adhoc-owed.json";
    }
};

TEST_F(ClassifyCardAnswers, ASavedDealIsOwedAtTheNextRevisionAndSentWithItsTrimmedTitle) {
    auto& built = buildFlows();
    auto answer = std::make_shared<LoopbackAnswer>(LoopbackAnswer::json(200, R"({"ok":true,"revision":2})"));
    answerWith("PATCH", adhocPath, answer);
    // Seeds the file with a first classification, which takes revision 1. The save below must go
    // one higher, to 2, which shows that the revision is worked out from the file and not from
    // what this run has sent.
    AdhocOwedStore(owedFile())
        .recordClassification(classifyAdhocId, std::nullopt, AdhocMeetingType::adhoc, std::nullopt, clockNow);
    auto pending = card();
    pending->setName("  Renewal call \n");
    pending->setSelectedType(AdhocMeetingType::deal);
    pending->setSelectedDeal(deal());

    built.halo().saveClassification();
    EXPECT_EQ(built.pendingClassification(), nullptr) << "the card leaves at once";
    // Read through a new store object before settle(), so the answer is known to be on disk before
    // any request goes out.
    EXPECT_EQ(AdhocOwedStore(owedFile()).classification(classifyAdhocId)->revision, 2);
    settle();

    ASSERT_EQ(classifications().size(), 1u);
    EXPECT_EQ(classifications()[0], nlohmann::json({{"revision", 2},
                                                    {"meetingType", "deal"},
                                                    {"title", "Renewal call"},
                                                    {"dealId", classifyDealId}}));
    EXPECT_FALSE(built.lastError());
}

TEST_F(ClassifyCardAnswers, WhatASaveLeavesOut) {
    struct Case {
        const char* name;
        std::string typed;
        AdhocMeetingType type;
        nlohmann::json sent;
    };
    const std::vector<Case> cases = {
        {"a name of spaces and newlines sends no title",
         " \n ",
         AdhocMeetingType::internalMeeting,
         {{"revision", 1}, {"meetingType", "internal"}}},
        {"a deal picked then abandoned is not sent",
         "Standup",
         AdhocMeetingType::adhoc,
         {{"revision", 1}, {"meetingType", "adhoc"}, {"title", "Standup"}}},
    };
    auto& built = buildFlows();
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, R"({"ok":true,"revision":1})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An entry left by the previous case would push this save to revision 2, while both
        // expected bodies say 1.
        std::filesystem::remove(owedFile());
        auto pending = card();
        // Both cases pick a deal first and then change the type, so a dealId in the body would
        // mean the abandoned choice was still sent.
        pending->setSelectedType(AdhocMeetingType::deal);
        pending->setSelectedDeal(deal());
        pending->setName(c.typed);
        pending->setSelectedType(c.type);
        // The requests of both cases pile up on one server, so each case counts from here and
        // compares the last body.
        const auto before = classifications().size();

        built.halo().saveClassification();
        settle();

        ASSERT_EQ(classifications().size(), before + 1);
        EXPECT_EQ(classifications().back(), c.sent);
    }
}

TEST_F(ClassifyCardAnswers, ASaveTheServerRefusesForTheSignInSaysSo) {
    auto& built = buildFlows();
    // A 401 alone might be cured by a new token, so the token request is refused too. Only then is
    // the sign-in itself the reason for the failure.
    server.script("PATCH", adhocPath, LoopbackAnswer::json(401, R"({"error":"unauthorized"})"));
    server.script("POST", "/auth/v1/token", LoopbackAnswer::json(400, R"({"error":"invalid_grant"})"));
    card();
    built.halo().saveClassification();
    settle();
    EXPECT_EQ(built.lastError(), "Couldn't classify the recording: not signed in.");
}

TEST_F(ClassifyCardAnswers, AClassificationSentOnceGoesAtRevisionOneAndIsOnlyLogged) {
    auto& built = buildFlows();
    // The first send gets a 200 and the second a 503, and one log line is all that tells them
    // apart: there is no error sentence for either.
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, R"({"ok":true,"revision":1})"));
    server.script("PATCH", adhocPath, LoopbackAnswer::json(503, R"({"error":"unavailable"})"));

    built.flowMap().adhocClassification().sendOnce(classifyAdhocId, "Standup", AdhocMeetingType::adhoc,
                                                   std::nullopt);
    built.flowMap().adhocClassification().sendOnce(classifyAdhocId, "Standup", AdhocMeetingType::adhoc,
                                                   std::nullopt);
    settle();

    ASSERT_EQ(classifications().size(), 2u);
    EXPECT_EQ(classifications()[0]["revision"], 1);
    EXPECT_FALSE(std::filesystem::exists(owedFile())) << "nothing is owed";
    EXPECT_EQ(logs.countContaining("with no owed drain"), 1);
    EXPECT_FALSE(built.lastError());
    // No file and no task are left, so nothing would send the refused classification again.
    EXPECT_TRUE(built.flowMap().owedRequests().tasks().empty());
}

TEST_F(ClassifyCardAnswers, ASaveWithoutAnAdhocClientRemovesTheCardAndSaysSo) {
    auto& built = buildFlows(false);
    card();
    built.halo().saveClassification();
    // Checked without settle(): with no client the failure is known inside the call, so the card
    // and the sentence have changed by the time it returns.
    EXPECT_EQ(built.pendingClassification(), nullptr);
    EXPECT_EQ(built.lastError(), "Couldn't classify the recording: not signed in.");
}

TEST_F(ClassifyCardAnswers, DealsReachOnlyTheCardStillPending) {
    auto& built = buildFlows();
    const std::string deals =
        R"({"deals":[{"id":")" + std::string(classifyDealId) + R"(","name":"Acme renewal"}]})";
    // One answer for each of the two loads below.
    server.script("GET", classifyDealsPath, LoopbackAnswer::json(200, deals));
    server.script("GET", classifyDealsPath, LoopbackAnswer::json(200, deals));
    auto shown = card();
    built.flowMap().adhocClassification().loadDeals(shown);
    settle();
    EXPECT_EQ(shown->deals(), std::vector<RuzoviredDeal>{deal()});
    EXPECT_FALSE(shown->dealsUnavailable());

    auto replaced = card();
    built.flowMap().adhocClassification().loadDeals(replaced);
    // Replaces the card while its load still waits for settle(). Replaced any later, the card
    // would already have its deals.
    card();
    settle();
    EXPECT_TRUE(replaced->deals().empty()) << "an answer for a replaced card changes nothing";
}

TEST_F(ClassifyCardAnswers, ADealsLoadTheServerFailsMarksTheDealsUnavailableAndSaysWhy) {
    auto& built = buildFlows();
    server.script("GET", classifyDealsPath, LoopbackAnswer::json(503, R"({"error":"unavailable"})"));
    auto shown = card();
    // A new card has no deal selected, so without this the check that the deal is dropped would
    // prove nothing.
    shown->setSelectedDeal(deal());

    built.flowMap().adhocClassification().loadDeals(shown);
    settle();

    EXPECT_TRUE(shown->dealsUnavailable());
    EXPECT_TRUE(shown->deals().empty());
    EXPECT_FALSE(shown->selectedDeal()) << "a deal picked from an older list is not kept";
    EXPECT_EQ(logs.countContaining("adhoc-classify: deals unavailable \u2014 "), 1);
    EXPECT_EQ(built.pendingClassification(), shown) << "the card stays for a save without a deal";
    EXPECT_FALSE(built.lastError());
}

TEST_F(ClassifyCardAnswers, WithoutADealsClientTheDealsAreUnavailableAtOnce) {
    auto& built = buildFlows(false);
    auto shown = card();
    built.flowMap().adhocClassification().loadDeals(shown);
    // No settle() here, because there is no request whose answer could set this later.
    EXPECT_TRUE(shown->dealsUnavailable());
    EXPECT_EQ(requests("GET", classifyDealsPath), 0u);
}

TEST_F(ClassifyCardAnswers, ADiscardWhoseMarkFailsKeepsTheCard) {
    auto& built = buildFlows();
    // A random id names no stored recording, so marking it as discarded fails. The discard must
    // stop there: the card stays for another try and the meeting is not cancelled.
    auto pending = card(Uuid::random());
    built.halo().confirmDiscardClassification();
    EXPECT_EQ(built.lastError(), "The recording could not be discarded. Try again.");
    EXPECT_EQ(built.pendingClassification(), pending);
    // Settled before counting, so that a cancel still waiting on an executor would show up.
    settle();
    EXPECT_EQ(requests("PATCH", adhocPath), 0u);
}

TEST_F(ClassifyCardAnswers, ADiscardDeletesTheRecordingAndCancelsTheMeeting) {
    struct Case {
        const char* name;
        LoopbackAnswer cancelAnswer;
        std::optional<std::string> sentence;
    };
    // The recording is deleted in all three cases, and the server's answer decides only the
    // sentence. The status 409 is not enough for it: the error must be "not_cancellable", so
    // "conflict" leaves no sentence.
    const std::vector<Case> cases = {
        {"accepted", LoopbackAnswer::json(200, "{}"), std::nullopt},
        {"already transcribed", LoopbackAnswer::json(409, R"({"error":"not_cancellable"})"),
         "Orvik already transcribed this recording, so it stays in Orvik. Delete it there if you don't want "
         "it."},
        {"another conflict", LoopbackAnswer::json(409, R"({"error":"conflict"})"), std::nullopt},
    };
    auto& built = buildFlows();
    // One shared answer serves the route, and each case writes its own into it before the discard.
    auto cancelAnswer = std::make_shared<LoopbackAnswer>(cases[0].cancelAnswer);
    answerWith("PATCH", adhocPath, cancelAnswer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *cancelAnswer = c.cancelAnswer;
        // The sentence of the second case could otherwise still be there when the third expects
        // none.
        built.setLastError(std::nullopt);
        const Uuid item = storedRecording(built, classifyAdhocId);
        built.flowMap().serverStack().recordingStore()->finalize(item, 60);
        // Taken once the recording is stored, so the list built below holds just what this discard
        // sent.
        const auto firstRequest = server.requests().size();
        card(item);

        built.halo().confirmDiscardClassification();
        EXPECT_EQ(built.pendingClassification(), nullptr);
        settle();

        // item() throws for a recording the store does not have, which is how the tests here tell
        // that it was deleted.
        EXPECT_THROW(built.flowMap().serverStack().recordingStore()->item(item), std::exception) << "deleted";
        EXPECT_EQ(built.lastError(), c.sentence);
        std::vector<std::string> sent;
        const auto all = server.requests();
        for (auto request = all.begin() + static_cast<std::ptrdiff_t>(firstRequest); request != all.end();
             ++request)
            sent.push_back(request->method + " " + request->path());
        // Just the last request is compared, so other requests may come before the cancel.
        EXPECT_EQ(sent.back(), std::string("PATCH ") + adhocPath);
    }
}

TEST_F(ClassifyCardAnswers, ADiscardDeletesTheRecordingOnlyOnceItsElectionHasEnded) {
    // Set before buildFlows(), so that the flows are built with it and the test can later see
    // which transfers were stopped.
    auto transfers = std::make_shared<ScriptedAudioTransfer>();
    audioTransfer = transfers;
    auto& built = buildFlows();
    ASSERT_TRUE(built.flowMap().serverStack().electionLoop());
    // The role "pending" with a retry after 600 seconds keeps resolve() waiting, so the discard
    // meets an election that is still running.
    server.script(
        "POST", "/api/ruzovired/recordings",
        LoopbackAnswer::json(200, R"({"meetingId":"srv-1","role":"pending","retryAfterSeconds":600})"));
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    const Uuid item = storedRecording(built, classifyAdhocId);
    built.flowMap().serverStack().recordingStore()->finalize(item, 60);
    built.flowMap().serverStack().recordingStore()->bindAuthorization(item, "auth-1", "srv-1", std::nullopt);
    const auto requestsBefore = server.requests().size();
    std::optional<ElectionLoop::Resolution> resolution;
    // resolve() blocks until the election ends, so it needs a thread of its own while the test
    // drains the executors. The result is read only after join(), which makes the write on that
    // thread visible here.
    std::thread flight([&] { resolution = built.flowMap().serverStack().electionLoop()->resolve(item); });
    // Without this wait the discard could run before the election had started, and the test would
    // not cover the case it is for.
    ASSERT_TRUE(server.waitForRequests(requestsBefore + 1)) << "the election reported the recording";
    card(item);

    built.halo().confirmDiscardClassification();
    // Drains main alone. The step that ends the election is still queued on the background
    // executor, so the recording must be there.
    main->drain();
    EXPECT_NO_THROW(built.flowMap().serverStack().recordingStore()->item(item))
        << "nothing goes while the election runs";

    // This work ends the election, which lets resolve() return long before its 600 seconds are
    // over and join() finish. The deletion follows in settle(), so the recording is still there
    // when the election lets go of it.
    background->drain();
    flight.join();
    EXPECT_EQ(resolution, ElectionLoop::Resolution::cancelled);
    EXPECT_FALSE(transfers->cancelled().empty()) << "its transfers were stopped too";
    EXPECT_NO_THROW(built.flowMap().serverStack().recordingStore()->item(item))
        << "the election ended with the folder there";
    settle();

    EXPECT_THROW(built.flowMap().serverStack().recordingStore()->item(item), std::exception);
    EXPECT_EQ(requests("PATCH", adhocPath), 1u);
}

TEST_F(ClassifyCardAnswers, TheLibrarysLastDeleteCancelsOnlyAnAdhocMeeting) {
    auto& built = buildFlows();
    server.script("PATCH", adhocPath, LoopbackAnswer::json(200, "{}"));
    int done = 0;
    // The count is 1 without settle(), so for an id that is not ad-hoc the callback runs inside
    // the call. It has to run in this case too, or a caller that waits for it would not go on.
    built.flowMap().adhocClassification().retireMeetingOfDeletedRecording("m-calendar", [&] { ++done; });
    EXPECT_EQ(done, 1);
    built.flowMap().adhocClassification().retireMeetingOfDeletedRecording(classifyAdhocId, [&] { ++done; });
    settle();
    EXPECT_EQ(done, 2);
    // One PATCH over both calls means that the first sent none.
    ASSERT_EQ(requests("PATCH", adhocPath), 1u);
    EXPECT_EQ(nlohmann::json::parse(server.requests().back().body)["cancel"], true);
}

TEST_F(ClassifyCardAnswers, TheClassificationIsNotBuiltWithoutItsMainExecutorOrClock) {
    auto& built = buildFlows(false);
    // The services are usable in both cases, so the exception can come only from the piece that is
    // missing.
    ModelClassificationServices services(built, productionFlows());
    const std::function<Instant()> clock = [this] { return clockNow; };
    const struct {
        const char* name;
        std::shared_ptr<Executor> main;
        // A std::function made from nullptr is empty, and calling it throws
        // std::bad_function_call. Refusing it in the constructor moves that failure from the first
        // use of the clock to the build.
        std::function<Instant()> now;
    } cases[] = {
        {"no main executor", nullptr, clock},
        {"no clock", main, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(std::make_shared<AdhocClassification>(c.main, c.now, services), std::invalid_argument);
    }
}

}  // namespace
}  // namespace ruzovired::testing
