// The item action client end to end: real HTTP to a loopback workspace server through the API
// client.
#include "meetings/clients/ItemActionClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "auth/APIError.h"
#include "meetings/MeetingTimestamp.h"
#include "servers/PairedLoopback.h"

namespace ruzovired {
namespace {

using namespace std::chrono;
using testing::LoopbackAnswer;

constexpr const char* kItemsPath = "/api/ruzovired/items";

class ItemActionClientTest : public ::testing::Test {
  protected:
    // Registers one fixed answer for every POST to the items path. The lambda captures the answer
    // by copy because it runs later, when the request arrives, and the argument may be a temporary
    // that is gone by then.
    void answerWith(const LoopbackAnswer& answer) {
        paired.server.respond("POST", kItemsPath,
                              [answer](const testing::RecordedRequest&) { return answer; });
    }
    // Comparing parsed JSON keeps the tests independent of key order and spacing in the sent text.
    nlohmann::json sentBody() const { return nlohmann::json::parse(paired.onlyRequest().body); }

    testing::PairedLoopback paired;
    // Must stay below paired: members are built in declaration order and this initializer uses
    // paired.api.
    ItemActionClient client{paired.api};
};

TEST_F(ItemActionClientTest, DoneSendsTheActionTheReferenceAndTheMeeting) {
    answerWith(LoopbackAnswer::json(200, "{}"));
    client.done(Whisper::Ref::task("T"), "M", {});

    EXPECT_EQ(paired.onlyRequest().method, "POST");
    EXPECT_EQ(sentBody(),
              nlohmann::json::parse(R"({"action":"done","ref":{"taskId":"T"},"meetingExternalId":"M"})"));
}

TEST_F(ItemActionClientTest, ASignalWithoutAMeetingSendsNoMeetingKey) {
    answerWith(LoopbackAnswer::json(200, "{}"));
    client.done(Whisper::Ref::signal("S"), std::nullopt, {});

    // The whole body is compared, so sending meetingExternalId as null would fail here; without a
    // meeting the key has to be left out.
    EXPECT_EQ(sentBody(), nlohmann::json::parse(R"({"action":"done","ref":{"signalId":"S"}})"));
}

TEST_F(ItemActionClientTest, SnoozeSendsItsEndInUtcWithMilliseconds) {
    answerWith(LoopbackAnswer::json(200, "{}"));
    // 10:00:00.250 at +02:00 is 08:00:00.250 in UTC. The extra 900 microseconds make it .250900,
    // which must go out as .250: the fraction is cut, not rounded up to .251.
    const auto until = *MeetingTimestamp::parse("2026-01-06T10:00:00.250+02:00") + microseconds(900);
    client.snooze(Whisper::Ref::task("T"), until, "M", {});

    EXPECT_EQ(sentBody(),
              nlohmann::json::parse(R"({"action":"snooze","ref":{"taskId":"T"},)"
                                    R"("until":"2026-01-06T08:00:00.250Z","meetingExternalId":"M"})"));
}

TEST_F(ItemActionClientTest, AnySuccessCompletesWhateverItsBody) {
    struct Case {
        const char* name;
        LoopbackAnswer answer;
    };
    const Case cases[] = {
        {"an object", LoopbackAnswer::json(200, R"({"ok":true})")},
        {"no body", LoopbackAnswer::withStatus(204)},
        {"text that is not JSON", LoopbackAnswer::json(200, "done")},
    };
    for (const auto& c : cases) {
        answerWith(c.answer);
        EXPECT_NO_THROW(client.done(Whisper::Ref::task("T"), std::nullopt, {})) << c.name;
    }
}

TEST_F(ItemActionClientTest, ARefusalReachesTheCallerAsTheAPIClientsRejection) {
    answerWith(LoopbackAnswer::json(404, R"({"error":"item_not_found"})"));
    try {
        client.done(Whisper::Ref::task("T"), "M", {});
        // Without this line a call that wrongly returned would skip the catch and the test would
        // pass.
        ADD_FAILURE() << "the action did not fail";
    } catch (const APIError& error) {
        EXPECT_EQ(error, APIError::rejected(404, "item_not_found", std::nullopt));
    }
}

TEST_F(ItemActionClientTest, AnIdThatIsNotUtf8FailsAsABadRequestAndSendsNothing) {
    answerWith(LoopbackAnswer::json(200, "{}"));
    try {
        // The byte 0xFF occurs in no valid UTF-8 text, so this id cannot go into a JSON body. The
        // caller must get an APIError, not an exception of a JSON library.
        client.snooze(Whisper::Ref::task("T\xFF"), system_clock::now(), std::nullopt, {});
        ADD_FAILURE() << "the action did not fail";
    } catch (const APIError& error) {
        EXPECT_EQ(error, APIError::badRequest("item action: body encoding failed"));
    }
    // The server was ready to answer 200, so an empty request list shows that the action failed
    // before anything was sent.
    EXPECT_TRUE(paired.server.requests().empty());
}

}  // namespace
}  // namespace ruzovired
