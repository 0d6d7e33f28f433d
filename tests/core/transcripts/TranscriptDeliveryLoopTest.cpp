// The transcript delivery loop end to end: the real API client over HTTP to a loopback server that
// keeps a pending set of deliveries, and a real recording store.
#include "transcripts/TranscriptDeliveryLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FeedTestKit.h"

namespace ruzovired {

// Checks which deliveries a drain stores, which it acknowledges and which it leaves pending. For a
// delivery with text and a matching recording, the loop writes the transcript into the store and
// then posts the acknowledgement, which removes it from the server's set. A delivery without text
// is acknowledged at once, an unmatched one only after a grace and only when no recording could
// still turn up for it. Time moves through advanceClock() alone, so the tests of the grace drain
// one loop repeatedly and step the clock in between.
void PrintTo(const TranscriptDeliveryLoop::Drained& counts, std::ostream* out) {
    *out << "stored " << counts.stored << ", skipped " << counts.skipped;
}

namespace {

using namespace std::chrono_literals;
using DeliveryOutcome = TranscriptDeliveryLoop::DrainOutcome;
using testing::LoopbackAnswer;

constexpr const char* kDeliveriesPath = "/api/ruzovired/transcripts";
constexpr const char* kUnmatchedLine = "delivery d-1 has no local recording; leaving pending";

DeliveryOutcome deliveriesDrained(int stored, int skipped) {
    return DeliveryOutcome::drained({.stored = stored, .skipped = skipped});
}

// An unset option leaves its key out of the object. The explicit null form is covered separately
// by NullOptionalFieldsReadAsAbsent.
nlohmann::json deliveryJson(const std::string& id, std::optional<std::string> meetingId,
                            std::optional<std::string> text) {
    nlohmann::json delivery{
        {"deliveryId", id}, {"callId", "call-" + id}, {"createdAt", "2025-03-14T09:00:00Z"}};
    if (meetingId) {
        delivery["meetingId"] = *meetingId;
    }
    if (text) {
        delivery["transcriptText"] = *text;
    }
    return delivery;
}

// The server's side of the feed: a GET lists the deliveries still pending, an acknowledgement
// answered with a 2xx status takes its delivery out of the set.
class PendingDeliveries {
  public:
    // Both handlers keep a pointer to this object, so it has to stay at its address for as long as
    // requests can arrive. The mutex member already rules out copying and moving it.
    explicit PendingDeliveries(testing::LoopbackServer& server) {
        server.respond("GET", kDeliveriesPath, [this](const testing::RecordedRequest&) {
            const std::lock_guard guard(mutex_);
            auto list = nlohmann::json::array();
            for (const auto& [order, delivery] : pending_) {
                list.push_back(delivery);
            }
            return LoopbackAnswer::json(200, nlohmann::json{{"deliveries", list}}.dump());
        });
        server.respond("POST", kDeliveriesPath, [this](const testing::RecordedRequest& request) {
            const std::lock_guard guard(mutex_);
            // Integer division keeps the hundreds digit: 200 to 299 give 2 and remove the
            // delivery, while 500 gives 5 and leaves it listed for the next GET.
            if (ackAnswer_.status / 100 == 2) {
                const auto id = nlohmann::json::parse(request.body).at("deliveryId").get<std::string>();
                std::erase_if(pending_, [&](const auto& entry) { return entry.second["deliveryId"] == id; });
            }
            return ackAnswer_;
        });
    }

    // The running number as key makes a GET list deliveries in the order they were added, and lets
    // two entries with the same deliveryId stand side by side.
    void add(nlohmann::json delivery) {
        const std::lock_guard guard(mutex_);
        pending_.emplace(next_++, std::move(delivery));
    }
    // Applies to acknowledgements that arrive from now on, so a test can fail the first drain and
    // let the next one succeed.
    void answerAcksWith(LoopbackAnswer answer) {
        const std::lock_guard guard(mutex_);
        ackAnswer_ = std::move(answer);
    }
    std::size_t pendingCount() const {
        const std::lock_guard guard(mutex_);
        return pending_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::map<int, nlohmann::json> pending_;
    int next_ = 0;
    LoopbackAnswer ackAnswer_ = LoopbackAnswer::json(200, R"({"status":"ok"})");
};

class TranscriptDeliveryLoopTest : public testing::FeedFixture {
  protected:
    // Empty functions leave the loop without a way to ask about the folder in use or a move. A
    // store given as the last argument takes the place of the fixture's own.
    std::unique_ptr<TranscriptDeliveryLoop> loopWith(
        TranscriptDeliveryLoop::AudioRootNow audioRootNow = {},
        TranscriptDeliveryLoop::FolderMoveInProgress folderMoveInProgress = {},
        std::shared_ptr<RecordingStore> over = nullptr) {
        return std::make_unique<TranscriptDeliveryLoop>(
            over ? over : store, api, TranscriptDeliveryLoop::defaultUnmatchedGrace, clock(),
            std::move(audioRootNow), std::move(folderMoveInProgress));
    }
    // A load followed by a store, not one atomic addition. That is enough because the tests call
    // it between drains and nothing else sets the clock.
    void advanceClock(std::chrono::seconds step) { wallNow = wallNow.load() + step; }
    std::size_t gets() const { return server.requestCount("GET", kDeliveriesPath); }
    std::size_t acks() const { return server.requestCount("POST", kDeliveriesPath); }
    // Bodies come in the order the server recorded the requests, retries included.
    std::vector<nlohmann::json> ackBodies() const {
        std::vector<nlohmann::json> bodies;
        for (const auto& request : server.requests()) {
            if (request.method == "POST") {
                bodies.push_back(nlohmann::json::parse(request.body));
            }
        }
        return bodies;
    }

    // Registers its handlers while the fixture is being built, after the inherited server exists.
    // A test that calls respond() for the same path later replaces the handler.
    PendingDeliveries feed{server};
};

// ---- Stored transcripts ----

TEST_F(TranscriptDeliveryLoopTest, AMatchingTranscriptIsSealedIntoTheNewestFinalizedRecordingBeforeItsAck) {
    // All three recordings belong to srv-1. The last one begun is not finalized, so the right
    // target is the middle one: neither the oldest nor simply the newest.
    const auto older = recording("evt-1", "srv-1");
    const auto newer = recording("evt-1", "srv-1");
    const auto unfinished = recording("evt-1", "srv-1", false);
    const std::string text = "Alice: the plan stands.";
    feed.add(deliveryJson("d-1", "srv-1", text));
    // Holding back the answer stops the loop inside its acknowledgement, so the file checks below
    // prove that the transcript was on disk before the delivery was confirmed.
    feed.answerAcksWith(LoopbackAnswer::json(200, R"({"status":"ok"})").heldUntilReleased());
    const auto loop = loopWith();

    // Runs on a second thread because the drain blocks until releaseHeld() is called.
    auto drained = std::async(std::launch::async, [&] { return loop->drain(); });
    ASSERT_TRUE(server.waitForHeld(1));
    // The sealed file is 28 bytes longer than its text: 23 characters here make 51 bytes. The next
    // check makes sure the text cannot be read in it.
    EXPECT_EQ(std::filesystem::file_size(transcriptFile(newer)), 28 + text.size());
    EXPECT_EQ(testing::readText(transcriptFile(newer)).find(text), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(transcriptFile(older)));
    EXPECT_FALSE(std::filesystem::exists(transcriptFile(unfinished)));
    // Must come before drained.get(), which would otherwise wait for an answer that is still held.
    server.releaseHeld();

    EXPECT_EQ(drained.get(), deliveriesDrained(1, 0));
    EXPECT_EQ(ackBodies(), std::vector<nlohmann::json>{nlohmann::json({{"deliveryId", "d-1"}})});
    EXPECT_EQ(store->item(newer).transcriptEncryptedBytes, static_cast<std::int64_t>(28 + text.size()));
}

TEST_F(TranscriptDeliveryLoopTest, ADeliveryWithoutTextIsAcknowledgedAtOnceEvenWhenItsRecordingExists) {
    const auto id = recording("evt-1", "srv-1");
    feed.add(deliveryJson("d-1", "srv-1", std::nullopt));

    // Both counts stay 0 although an acknowledgement went out: nothing was stored, and nothing was
    // left pending either.
    EXPECT_EQ(loopWith()->drain(), deliveriesDrained(0, 0));
    EXPECT_EQ(acks(), 1u);
    EXPECT_FALSE(std::filesystem::exists(transcriptFile(id)));
}

TEST_F(TranscriptDeliveryLoopTest, AnEmptyTranscriptIsSealedAndAcknowledged) {
    const auto id = recording("evt-1", "srv-1");
    feed.add(deliveryJson("d-1", "srv-1", ""));

    // Empty text is a transcript, unlike absent text: it is stored and counted. The file then
    // holds just the 28 bytes that sealing adds.
    EXPECT_EQ(loopWith()->drain(), deliveriesDrained(1, 0));
    EXPECT_EQ(std::filesystem::file_size(transcriptFile(id)), 28u);
    EXPECT_EQ(acks(), 1u);
}

TEST_F(TranscriptDeliveryLoopTest, AnAcknowledgementAnsweredWithABodyThatIsNotJsonCounts) {
    recording("evt-1", "srv-1");
    feed.add(deliveryJson("d-1", "srv-1", "text"));
    // A 200 without a JSON body. The status alone settles the acknowledgement, so the delivery
    // counts as stored.
    feed.answerAcksWith(LoopbackAnswer::withStatus(200));

    EXPECT_EQ(loopWith()->drain(), deliveriesDrained(1, 0));
    EXPECT_EQ(feed.pendingCount(), 0u);
}

TEST_F(TranscriptDeliveryLoopTest, AFailedAcknowledgementKeepsTheTranscriptAndTheNextDrainStoresItAgain) {
    const auto id = recording("evt-1", "srv-1");
    feed.add(deliveryJson("d-1", "srv-1", "text"));
    feed.answerAcksWith(LoopbackAnswer::json(500, "{}"));
    const auto loop = loopWith();

    // The transcript was written but not acknowledged, so the delivery counts as skipped, not
    // stored.
    EXPECT_EQ(loop->drain(), deliveriesDrained(0, 1));
    // The first attempt plus the client's own retries, all within a single drain.
    EXPECT_EQ(acks(), 1u + api->maxTransientRetries());
    ASSERT_TRUE(std::filesystem::exists(transcriptFile(id)));
    const auto firstSeal = testing::inodeOf(transcriptFile(id));

    feed.answerAcksWith(LoopbackAnswer::json(200, R"({"status":"ok"})"));
    EXPECT_EQ(loop->drain(), deliveriesDrained(1, 0));
    // A new inode shows that the second drain wrote the file again instead of keeping the first
    // one. Repeating a delivery therefore has to be harmless.
    EXPECT_NE(testing::inodeOf(transcriptFile(id)), firstSeal);
    EXPECT_EQ(feed.pendingCount(), 0u);
}

// ---- Unmatched deliveries ----

struct GraceCase {
    const char* name;
    // Which folder the loop is told is in use; unset gives the loop no way to ask.
    std::function<TranscriptDeliveryLoop::AudioRootNow(const std::filesystem::path& root)> currentFolder;
    // The store's root is written with a detour through a parent step.
    bool detouredStoreRoot;
    bool acknowledgedAfterGrace;
};

// Folders are compared by where they lead, not by spelling: a trailing separator or a detour
// through ".." still names the store's folder. When no folder can be named, or another one is in
// use, the missing recording may simply be elsewhere, so the delivery must not be acknowledged.
const GraceCase kGraceCases[] = {
    {"NoCurrentFolderToAsk",
     [](const std::filesystem::path&) { return TranscriptDeliveryLoop::AudioRootNow{}; }, false, true},
    {"TheStoresOwnFolder",
     [](const std::filesystem::path& root) { return [root] { return std::optional(root); }; }, false, true},
    {"TheStoresFolderWithATrailingSeparator",
     [](const std::filesystem::path& root) { return [root] { return std::optional(root / ""); }; }, false,
     true},
    {"TheSameFolderWithoutTheStoresParentStep",
     [](const std::filesystem::path& root) { return [root] { return std::optional(root); }; }, true, true},
    {"NoFolderCanBeNamed",
     [](const std::filesystem::path&) { return [] { return std::optional<std::filesystem::path>(); }; },
     false, false},
    {"AnotherFolder",
     [](const std::filesystem::path& root) {
         return [root] { return std::optional(root.parent_path() / "elsewhere"); };
     },
     false, false},
};

class UnmatchedGraceTest : public TranscriptDeliveryLoopTest,
                           public ::testing::WithParamInterface<GraceCase> {};

TEST_P(UnmatchedGraceTest, AnUnmatchedDeliveryWaitsOutTheGraceAndIsAcknowledgedOnlyAgainstTheFolderInUse) {
    const auto& param = GetParam();
    auto over = store;
    if (param.detouredStoreRoot) {
        // The detour folder has to exist, or the file system could not follow the ".." step out of
        // it. The second store then opens the same recordings with the same keys.
        std::filesystem::create_directories(disk.temp.path() / "detour");
        over = std::make_shared<RecordingStore>(disk.temp.path() / "detour" / ".." / "recordings", disk.keys);
    }
    // A finalized, bound recording of another meeting, so the store is not empty and nothing in it
    // casts doubt on the delivery's absence.
    recording("evt-2", "srv-2");
    feed.add(deliveryJson("d-1", "srv-gone", "text"));
    const auto loop = loopWith(param.currentFolder(disk.root), {}, over);

    EXPECT_EQ(loop->drain(), deliveriesDrained(0, 1));
    // The grace runs from the drain that first saw the delivery, not from its createdAt, which is
    // already three hours old. At 899 seconds it still waits; one more second makes 900, which is
    // enough.
    advanceClock(899s);
    EXPECT_EQ(loop->drain(), deliveriesDrained(0, 1));
    EXPECT_EQ(acks(), 0u);
    EXPECT_EQ(log.count(kUnmatchedLine), 2);

    advanceClock(1s);
    loop->drain();
    if (param.acknowledgedAfterGrace) {
        EXPECT_EQ(ackBodies(), std::vector<nlohmann::json>{nlohmann::json({{"deliveryId", "d-1"}})});
        EXPECT_EQ(log.count("delivery d-1 unmatched past grace; acking to unblock the queue"), 1);
        return;
    }
    // More waiting changes nothing while the folder is in doubt. The log line is expected twice:
    // once at 900 seconds and once at 10,900.
    advanceClock(10'000s);
    EXPECT_EQ(loop->drain(), deliveriesDrained(0, 1));
    EXPECT_EQ(acks(), 0u);
    EXPECT_EQ(log.count("delivery d-1 unmatched, but the recordings folder is unavailable; leaving pending"),
              2);
}

INSTANTIATE_TEST_SUITE_P(Folders, UnmatchedGraceTest, ::testing::ValuesIn(kGraceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Declared ahead because DoubtCase holds pointers to members of this class, while the class itself
// needs DoubtCase as its parameter type.
class AbsenceDoubtTest;

// Something that may still be, or become, the delivery's recording; `clear` takes it away.
struct DoubtCase {
    const char* name;
    void (AbsenceDoubtTest::*arrange)();
    void (AbsenceDoubtTest::*clear)();
    // Appears word for word in the log line that explains why the delivery stays pending.
    const char* reason;
};

// The arranging and clearing steps are public because the table below takes their addresses from
// outside the class.
class AbsenceDoubtTest : public TranscriptDeliveryLoopTest, public ::testing::WithParamInterface<DoubtCase> {
  public:
    // A lone brace is not valid JSON, so the folder looks like a recording whose meeting cannot be
    // determined.
    void layCorruptRecording() { testing::writeText(disk.root / corrupt.string() / "meta.json", "{"); }
    void removeCorruptRecording() { std::filesystem::remove_all(disk.root / corrupt.string()); }
    void addUnboundRecording() { unbound = recording("m", std::nullopt); }
    // Bound to a meeting other than the delivery's, so the recording is ruled out instead of
    // becoming a match.
    void bindTheRecording() { store->bindAuthorization(unbound, "auth-x", "srv-other", std::nullopt); }
    void startMove() { moving = true; }
    void finishMove() { moving = false; }

  protected:
    // Atomic because the loop reads it through a callback, whichever thread that runs on.
    std::atomic<bool> moving = false;

  private:
    Uuid corrupt = Uuid::random();
    Uuid unbound = Uuid::random();
};

const DoubtCase kDoubtCases[] = {
    {"ARecordingThatCannotBeRead", &AbsenceDoubtTest::layCorruptRecording,
     &AbsenceDoubtTest::removeCorruptRecording, "unreadable recordings"},
    {"AFinalizedRecordingNotYetBound", &AbsenceDoubtTest::addUnboundRecording,
     &AbsenceDoubtTest::bindTheRecording, "a recording not yet bound"},
    {"AFolderMoveInProgress", &AbsenceDoubtTest::startMove, &AbsenceDoubtTest::finishMove,
     "a folder move in progress"},
};

TEST_P(AbsenceDoubtTest, AnUnmatchedDeliveryStaysPendingPastTheGraceUntilItsAbsenceIsProven) {
    const auto& param = GetParam();
    (this->*param.arrange)();
    feed.add(deliveryJson("d-1", "srv-gone", "text"));
    // The folder in use is the store's own, so only the arranged doubt can hold back the
    // acknowledgement.
    const auto loop = loopWith([this] { return std::optional(disk.root); }, [this] { return moving.load(); });

    loop->drain();
    advanceClock(10'000s);
    EXPECT_EQ(loop->drain(), deliveriesDrained(0, 1));
    EXPECT_EQ(acks(), 0u);
    // Expected once although two drains ran: the first was still within the grace and logs the
    // ordinary waiting line instead.
    EXPECT_EQ(log.count("delivery d-1 unmatched, but its absence cannot be proven (" +
                        std::string(param.reason) + "); leaving pending"),
              1);

    (this->*param.clear)();
    // The clock is not moved again. The grace has already run out, so the delivery is acknowledged
    // as soon as the doubt is gone.
    loop->drain();
    EXPECT_EQ(acks(), 1u);
    EXPECT_EQ(feed.pendingCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Doubts, AbsenceDoubtTest, ::testing::ValuesIn(kDoubtCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranscriptDeliveryLoopTest, ADiscardedRecordingNotYetBoundDoesNotHoldBackTheAcknowledgement) {
    const auto discarded = recording("m", std::nullopt);
    // The counterpart to AFinalizedRecordingNotYetBound: once discarded, an unbound recording no
    // longer counts as a possible match, and the delivery goes out at 900 seconds.
    store->markDiscarded(discarded, wallNow.load());
    feed.add(deliveryJson("d-1", "srv-gone", "text"));
    const auto loop = loopWith([this] { return std::optional(disk.root); });

    loop->drain();
    advanceClock(900s);
    loop->drain();
    EXPECT_EQ(acks(), 1u);
}

// ---- Pages ----

TEST_F(TranscriptDeliveryLoopTest, AnEmptyFirstPageEndsTheDrainAfterOneRequest) {
    EXPECT_EQ(loopWith()->drain(), deliveriesDrained(0, 0));
    EXPECT_EQ(gets(), 1u);
}

TEST_F(TranscriptDeliveryLoopTest, APageWithoutProgressIsNotFetchedAgain) {
    feed.add(deliveryJson("d-1", "srv-gone", "text"));
    // This one names no meeting at all, so it cannot match a recording, yet having text it is not
    // acknowledged at once. With both deliveries skipped, another request would only return the
    // same page.
    feed.add(deliveryJson("d-2", std::nullopt, "text"));

    EXPECT_EQ(loopWith()->drain(), deliveriesDrained(0, 2));
    EXPECT_EQ(gets(), 1u);
}

TEST_F(TranscriptDeliveryLoopTest, PagesThatAlwaysProgressAreReadTwentyTimesInOneDrain) {
    std::atomic<int> served = 0;
    // Replaces the feed's GET handler with one that never runs dry. Each page holds a new delivery
    // without text, whose acknowledgement counts as progress, so only the loop's limit of 20 pages
    // ends the drain.
    server.respond("GET", kDeliveriesPath, [&served](const testing::RecordedRequest&) {
        const auto delivery = deliveryJson("d-" + std::to_string(++served), std::nullopt, std::nullopt);
        return LoopbackAnswer::json(200, nlohmann::json{{"deliveries", {delivery}}}.dump());
    });

    EXPECT_EQ(loopWith()->drain(), deliveriesDrained(0, 0));
    EXPECT_EQ(gets(), 20u);
    EXPECT_EQ(acks(), 20u);
}

struct UnreadablePageCase {
    const char* name;
    const char* body;
};

// Each row breaks one thing. A createdAt of "x" is acceptable, since any text will do there, so
// TranscriptNotText fails because of its list alone.
const UnreadablePageCase kUnreadablePages[] = {
    {"MissingCallId",
     R"({"deliveries":[{"deliveryId":"d-1","createdAt":"2025-03-14T09:00:00Z","transcriptText":"t"}]})"},
    {"MissingCreatedAt", R"({"deliveries":[{"deliveryId":"d-1","callId":"c","transcriptText":"t"}]})"},
    {"CreatedAtNotText", R"({"deliveries":[{"deliveryId":"d-1","callId":"c","createdAt":5}]})"},
    {"TranscriptNotText",
     R"({"deliveries":[{"deliveryId":"d-1","callId":"c","createdAt":"x","transcriptText":["t"]}]})"},
    {"DeliveriesNotAList", R"({"deliveries":{}})"},
    {"NotJson", "deliveries"},
};

class UnreadablePageTest : public TranscriptDeliveryLoopTest,
                           public ::testing::WithParamInterface<UnreadablePageCase> {};

TEST_P(UnreadablePageTest, AnUnreadablePageEndsTheDrainWithoutAnyAcknowledgement) {
    server.respond("GET", kDeliveriesPath,
                   [body = std::string(GetParam().body)](const testing::RecordedRequest&) {
                       return LoopbackAnswer::json(200, body);
                   });

    EXPECT_EQ(loopWith()->drain(), DeliveryOutcome::transient("unreadable deliveries page"));
    EXPECT_EQ(acks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Pages, UnreadablePageTest, ::testing::ValuesIn(kUnreadablePages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranscriptDeliveryLoopTest, NullOptionalFieldsReadAsAbsent) {
    // Null reads as absent for both optional fields, an unknown key is ignored, and createdAt is
    // kept as text without being parsed as a date.
    const auto page = TranscriptDeliveryLoop::WireDeliveriesPage::decode(
        R"({"deliveries":[{"deliveryId":"d","callId":"c","meetingId":null,"createdAt":"not a date",)"
        R"("transcriptText":null,"extra":1}]})");
    EXPECT_EQ(page.deliveries, (std::vector<TranscriptDeliveryLoop::WireDelivery>{
                                   {"d", "c", std::nullopt, "not a date", std::nullopt}}));
}

struct RefusalCase {
    const char* name;
    LoopbackAnswer answer;
    DeliveryOutcome outcome;
};

const RefusalCase kRefusals[] = {
    {"RecordingDisabled", LoopbackAnswer::json(403, R"({"error":"recording_disabled"})"),
     DeliveryOutcome::suppressed()},
    {"TooManyRequests", LoopbackAnswer::json(429, R"({"error":"slow_down"})"),
     DeliveryOutcome::rateLimited()},
    {"NotFoundWithoutCode", LoopbackAnswer::withStatus(404), DeliveryOutcome::refused("rejected 404")},
};

class FeedRefusalTest : public TranscriptDeliveryLoopTest,
                        public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FeedRefusalTest, ARefusedFeedRequestEndsTheDrainWithItsOutcome) {
    server.respond("GET", kDeliveriesPath,
                   [answer = GetParam().answer](const testing::RecordedRequest&) { return answer; });

    EXPECT_EQ(loopWith()->drain(), GetParam().outcome);
    // A single request, even for the 429: these refusals are retried neither by the client nor by
    // the loop.
    EXPECT_EQ(gets(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Refusals, FeedRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TranscriptDeliveryLoopTest, AnUnreadableRecordingsFolderLeavesEveryDeliveryPending) {
    // Root can read a folder whatever its permissions, so under root the check would prove
    // nothing.
    if (testing::reranUnprivileged()) {
        return;
    }
    recording("evt-1", "srv-1");
    feed.add(deliveryJson("d-1", "srv-1", "text"));
    // The delivery does have a recording here. A folder that cannot be listed must not pass for
    // one without a match, or the delivery could end up acknowledged and its transcript lost.
    std::filesystem::permissions(disk.root, std::filesystem::perms::none);

    const auto outcome = loopWith()->drain();
    // Access is restored before the expectations, so the temporary folder can be cleaned up even
    // when one of them fails.
    std::filesystem::permissions(disk.root, std::filesystem::perms::owner_all);
    EXPECT_EQ(outcome, DeliveryOutcome::transient("recordings folder unreadable"));
    EXPECT_EQ(acks(), 0u);
    EXPECT_EQ(log.count("recordings folder unreadable; leaving every delivery pending"), 1);
}

// ---- One drain at a time ----

TEST_F(TranscriptDeliveryLoopTest, ADrainAfterShutDownMakesNoRequest) {
    const auto loop = loopWith();
    loop->shutDown();

    // The shutdown is checked before the feed is asked, hence no request at all.
    EXPECT_EQ(loop->drain(), DeliveryOutcome::shutDown());
    EXPECT_EQ(gets(), 0u);
}

TEST_F(TranscriptDeliveryLoopTest, ASecondDrainWhileTheFirstIsWaitingForItsPageIsTurnedAway) {
    const auto loop = loopWith();
    // The first value is the outcome of the drain started second, which ends while the other still
    // waits for its held page.
    const auto [second, first] = overlappingDrains(*loop, kDeliveriesPath, R"({"deliveries":[]})");

    EXPECT_EQ(second, DeliveryOutcome::alreadyDraining());
    EXPECT_EQ(first, deliveriesDrained(0, 0));
    EXPECT_EQ(gets(), 1u);
}

}  // namespace
}  // namespace ruzovired
