// Whispers as the feed sends them: each element read on its own, the unreadable ones dropped.
#include "meetings/feed/Whisper.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "meetings/feed/LossyWhisperList.h"
#include "meetings/feed/MeetingsResponse.h"
#include "support/StrictJson.h"

namespace ruzovired {
namespace {

// A whisper with every optional key left out, as JSON.
nlohmann::json bareWhisperJson(const std::string& text = "Send the deck", std::int64_t rank = 1) {
    // These five keys are the ones a whisper cannot do without: the table below drops it when one
    // of them is missing or has an unreadable value. The optional keys are added case by case.
    return {{"kind", "overdue_commitment"},
            {"text", text},
            {"quote", "I'll send it Monday"},
            {"ref", {{"taskId", "t1"}}},
            {"rank", rank}};
}

// The decoded twin of `bareWhisperJson` for the same arguments. The quote and the task id are
// written out in both, so a change in one needs the same change in the other, or every kept
// whisper compares unequal.
Whisper bareWhisper(const std::string& text = "Send the deck", std::int64_t rank = 1) {
    return Whisper{.kind = Whisper::Kind::overdueCommitment,
                   .text = text,
                   .quote = "I'll send it Monday",
                   .ref = Whisper::Ref::task("t1"),
                   .rank = rank};
}

// What a list holding only that whisper keeps of it.
std::optional<Whisper> whisperReadAlone(const nlohmann::json& whisper) {
    // `json::array` wraps the element explicitly, since a plain braced list could be taken for
    // something other than a list of one. Decoding goes through the list because that is where
    // unreadable elements are dropped.
    const auto items = LossyWhisperList::decode(nlohmann::json::array({whisper})).items;
    // An EXPECT and not an ASSERT, which needs a function that returns void.
    EXPECT_LE(items.size(), 1U);
    return items.empty() ? std::nullopt : std::optional(items.front());
}

// Each case changes the bare JSON and states the matching change to the bare whisper, so a key
// that leaks into another field shows up as an inequality.
TEST(Whisper, EachKeyIsReadByItsOwnRule) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        // Applied to the bare whisper; nothing when the whisper is dropped.
        std::optional<std::function<void(Whisper&)>> expect;
    };
    // An empty `expect` means the whisper must vanish, while `unchanged` below is a present
    // function that does nothing, meaning the whisper must be kept exactly as the bare one.
    const auto dropped = std::nullopt;
    const auto unchanged = [](Whisper&) {};
    const Case cases[] = {
        {"no optional key leaves all four absent", [](auto&) {}, unchanged},
        {"every optional key is read",
         [](auto& w) {
             w["speaker"] = "Ada";
             w["sourceDate"] = "2026-02-27";
             w["offsetSeconds"] = 12.5;
             w["due"] = "2026-03-02";
         },
         [](Whisper& w) {
             w.speaker = "Ada";
             w.sourceDate = "2026-02-27";
             w.offsetSeconds = 12.5;
             w.due = "2026-03-02";
         }},
        {"a whole offset is the same number of seconds", [](auto& w) { w["offsetSeconds"] = 12; },
         [](Whisper& w) { w.offsetSeconds = 12.0; }},
        {"null optionals are absent",
         [](auto& w) {
             // The key stays in the object with a null value, which is a different input from
             // leaving the key out.
             w["speaker"] = nullptr;
             w["offsetSeconds"] = nullptr;
         },
         unchanged},
        {"each kind is read", [](auto& w) { w["kind"] = "deal_risk"; },
         [](Whisper& w) { w.kind = Whisper::Kind::dealRisk; }},
        {"a signal ref",
         [](auto& w) {
             // Replaces the whole ref, so the task id of the bare whisper is gone and the signal
             // is the only id.
             w["ref"] = {{"signalId", "s1"}};
         },
         [](Whisper& w) { w.ref = Whisper::Ref::signal("s1"); }},
        {"a task with a null signal is a task",
         [](auto& w) {
             // A null id does not count, so exactly one id is left. With text in both keys, as in
             // a later case, the whisper is dropped.
             w["ref"] = {{"taskId", "t"}, {"signalId", nullptr}};
         },
         [](Whisper& w) { w.ref = Whisper::Ref::task("t"); }},
        {"a snake-case source date is ignored", [](auto& w) { w["source_date"] = "2026-02-27"; }, unchanged},
        {"an unknown kind", [](auto& w) { w["kind"] = "risk"; }, dropped},
        {"a kind in another letter case", [](auto& w) { w["kind"] = "Deal_risk"; }, dropped},
        {"a ref with both ids",
         [](auto& w) {
             w["ref"] = {{"taskId", "t"}, {"signalId", "s"}};
         },
         dropped},
        {"an empty ref", [](auto& w) { w["ref"] = nlohmann::json::object(); }, dropped},
        {"a task id that is a number",
         [](auto& w) {
             w["ref"] = {{"taskId", 5}};
         },
         dropped},
        {"a ref of only a snake-case task id",
         [](auto& w) {
             // The misspelt key is not an id at all, which leaves the ref with none.
             w["ref"] = {{"task_id", "t"}};
         },
         dropped},
        {"no ref", [](auto& w) { w.erase("ref"); }, dropped},
        {"no rank", [](auto& w) { w.erase("rank"); }, dropped},
        {"a rank written as text", [](auto& w) { w["rank"] = "1"; }, dropped},
        {"a rank with a fraction", [](auto& w) { w["rank"] = 1.5; }, dropped},
        {"no quote", [](auto& w) { w.erase("quote"); }, dropped},
        {"a text that is a number", [](auto& w) { w["text"] = 3; }, dropped},
        {"a speaker that is a number", [](auto& w) { w["speaker"] = 3; }, dropped},
        {"an offset written as text", [](auto& w) { w["offsetSeconds"] = "12"; }, dropped},
        {"an element that is not an object", [](auto& w) { w = 5; }, dropped},
    };
    for (const auto& c : cases) {
        auto json = bareWhisperJson();
        c.change(json);
        std::optional<Whisper> expected;
        // Tests whether a change was given, not what it does; `expected` stays empty for the
        // dropped cases and then equals only an empty result.
        if (c.expect) {
            expected = bareWhisper();
            (*c.expect)(*expected);
        }
        EXPECT_EQ(whisperReadAlone(json), expected) << c.name;
    }
}

TEST(Whisper, AnUnreadableRefSaysItNeedsExactlyOneId) {
    try {
        // Decodes the ref directly, because the list would drop the whisper and the error with it.
        // The second argument is the path the error must report.
        Whisper::Ref::decode(nlohmann::json::object(), "ref");
        FAIL() << "an empty ref must not read";
    } catch (const strictjson::DecodingError& error) {
        EXPECT_EQ(error.path(), "ref");
        EXPECT_EQ(error.description(), "ref needs exactly one id");
    }
}

TEST(Whisper, WhispersDifferingOnlyInRankAreNotEqual) {
    // The other tests compare whole whispers, so a wrongly read rank would pass unnoticed if
    // equality left the rank out.
    EXPECT_NE(bareWhisper("x", 1), bareWhisper("x", 2));
}

TEST(LossyWhisperList, KeepsTheReadableWhispersInTheServersOrderWithoutSortingOrMerging) {
    auto unknownKind = bareWhisperJson("second");
    unknownKind["kind"] = "risk";
    // The ranks run 5, 1, 1 once the unknown kind is dropped: an ascending sort would move "first"
    // to the end, and merging would leave one "third".
    const auto list = nlohmann::json::array(
        {bareWhisperJson("first", 5), unknownKind, bareWhisperJson("third", 1), bareWhisperJson("third", 1)});
    EXPECT_EQ(
        LossyWhisperList::decode(list).items,
        (std::vector<Whisper>{bareWhisper("first", 5), bareWhisper("third", 1), bareWhisper("third", 1)}));
}

TEST(LossyWhisperList, AnEmptyListHasNoWhispers) {
    EXPECT_TRUE(LossyWhisperList::decode(nlohmann::json::array()).items.empty());
}

// The whispers of the one row `{"externalId":"x","whispers":<whispers>}` of a feed.
std::vector<Whisper> rowWhispers(const nlohmann::json& whispers) {
    // The extra braces around the row make `meetings` a list of one object instead of an object.
    const nlohmann::json body = {{"meetings", {{{"externalId", "x"}, {"whispers", whispers}}}}};
    const auto response = MeetingsResponse::decode(body);
    EXPECT_EQ(response.meetings.size(), 1U);
    // A failed EXPECT does not stop the function, and `front()` on an empty vector is undefined,
    // so the empty case is handled here.
    return response.meetings.empty() ? std::vector<Whisper>{} : response.meetings.front().whispers;
}

TEST(MeetingFeedRowWhispers, AMalformedWhisperBetweenTwoValidOnesLeavesTheTwoInOrder) {
    const auto whispers = nlohmann::json::array(
        {bareWhisperJson("first"), {{"kind", "deal_risk"}, {"text", "no ref"}}, bareWhisperJson("last")});
    EXPECT_EQ(rowWhispers(whispers), (std::vector<Whisper>{bareWhisper("first"), bareWhisper("last")}));
}

// `rowWhispers` also checks that one row came back, so bad whispers must cost the row its whispers
// but not its place in the feed.
TEST(MeetingFeedRowWhispers, WhispersThatAreNotAListLeaveTheRowWithNone) {
    const std::pair<const char*, nlohmann::json> cases[] = {
        {"an object", bareWhisperJson()},
        {"a text", "whispers"},
        {"null", nullptr},
    };
    for (const auto& [name, whispers] : cases) {
        EXPECT_TRUE(rowWhispers(whispers).empty()) << name;
    }
}

}  // namespace
}  // namespace ruzovired
