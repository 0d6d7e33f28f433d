#include "support/StrictJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "common/ClockEdgeDates.h"
#include "storage/RecordingChannel.h"

namespace ruzovired::strictjson {
namespace {

using std::chrono::seconds;
using std::chrono::system_clock;

Instant at(std::int64_t unixSeconds) {
    return Instant(seconds(unixSeconds));
}

TEST(StrictJsonDates, WriteWholeSecondsInUtcAndDropTheFraction) {
    EXPECT_EQ(formatDate(at(1741944413)), "2025-03-14T09:26:53Z");
    EXPECT_EQ(formatDate(at(0)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(formatDate(at(1741944413) + std::chrono::milliseconds(999)), "2025-03-14T09:26:53Z");
    // Before 1970 a fraction still rounds towards the past.
    EXPECT_EQ(formatDate(at(-1) + std::chrono::milliseconds(500)), "1969-12-31T23:59:59Z");
}

TEST(StrictJsonDates, ReadOnlyTheOneForm) {
    EXPECT_EQ(parseDate("2025-03-14T09:26:53Z"), at(1741944413));
    EXPECT_EQ(parseDate("2024-02-29T23:59:59Z"), at(1709251199));
    for (const char* text :
         {"2025-03-14T09:26:53.123Z", "2025-03-14T09:26:53+00:00", "2025-03-14 09:26:53Z",
          "2025-03-14T09:26:53z", "2025-03-14T09:26Z", "2025-3-14T09:26:53Z", "2025-02-29T00:00:00Z",
          "2025-13-01T00:00:00Z", "2025-00-10T00:00:00Z", "2025-03-14T24:00:00Z", "2025-03-14T23:60:00Z",
          "2025-03-14T23:59:60Z", "+025-03-14T09:26:53Z", "", "garbage"}) {
        EXPECT_FALSE(parseDate(text)) << text;
    }
}

TEST(StrictJsonDates, ReadOnlyDatesTheClockCanHold) {
    for (const auto& edge : testing::clockEdgeDates()) {
        EXPECT_EQ(parseDate(edge.text), testing::expectedInstant(edge)) << edge.name;
    }
}

TEST(StrictJsonDates, ReportADateBeyondTheClockAsAnyOtherMalformedDate) {
    const auto json = parse(R"({"parkedQuietAt":"1012-03-14T09:26:53Z"})");
    const ObjectReader in(json);
    EXPECT_THROW(in.date("parkedQuietAt"), DecodingError);
}

TEST(StrictJsonWriting, IsCompactKeepsKeyOrderAndEscapesSlashes) {
    nlohmann::ordered_json json;
    ObjectWriter out(json);
    out.string("zeta", "a/b \"q\" é");
    out.integer("alpha", -3);
    out.boolean("flag", false);
    out.enumerationArray("channels", std::vector<RecordingChannel>{});
    out.object("nested", [](ObjectWriter& inner) { inner.date("at", at(0)); });
    EXPECT_EQ(
        serialize(json),
        R"({"zeta":"a\/b \"q\" é","alpha":-3,"flag":false,"channels":[],"nested":{"at":"1970-01-01T00:00:00Z"}})");
}

TEST(StrictJsonWriting, RefusesNumbersJsonCannotCarry) {
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        nlohmann::ordered_json json;
        ObjectWriter out(json);
        out.object("deep", [&](ObjectWriter& inner) { inner.number("x", bad); });
        EXPECT_THROW(serialize(json), EncodingError);
    }
}

TEST(StrictJsonWriting, ReplacesBytesThatAreNotUtf8) {
    nlohmann::ordered_json json;
    ObjectWriter(json).string("t", "ok\xff");
    EXPECT_EQ(serialize(json), "{\"t\":\"ok\xEF\xBF\xBD\"}");
}

TEST(StrictJsonReading, ReadsBothFormsOfTheSlash) {
    const auto json = parse(R"({"a":"x\/y","b":"x/y"})");
    const ObjectReader in(json);
    EXPECT_EQ(in.string("a"), "x/y");
    EXPECT_EQ(in.string("b"), "x/y");
}

TEST(StrictJsonReading, TakesMissingAndNullAsAbsentAndRefusesThemWhereRequired) {
    const auto json = parse(R"({"n":null,"s":"v"})");
    const ObjectReader in(json);
    EXPECT_EQ(in.optionalString("n"), std::nullopt);
    EXPECT_EQ(in.optionalString("missing"), std::nullopt);
    EXPECT_EQ(in.optionalString("s"), "v");
    EXPECT_THROW(in.string("n"), DecodingError);
    EXPECT_THROW(in.string("missing"), DecodingError);
}

TEST(StrictJsonReading, TakesIntegersOnlyWhenWholeAndWithin64Bits) {
    struct Case {
        const char* json;
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"12", 12},
        {"-12", -12},
        {"12.0", 12},
        {"1e3", 1000},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"1e19", std::nullopt},
        {"-1e19", std::nullopt},
        {"12.5", std::nullopt},
        {"\"12\"", std::nullopt},
        {"true", std::nullopt},
        {"[1]", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto json = parse(std::string(R"({"v":)") + c.json + "}");
        const ObjectReader in(json);
        if (c.value) {
            EXPECT_EQ(in.integer("v"), *c.value) << c.json;
        } else {
            EXPECT_THROW(in.integer("v"), DecodingError) << c.json;
        }
    }
}

TEST(StrictJsonReading, RefusesValuesOfTheWrongKind) {
    const auto json =
        parse(R"({"s":1,"b":"true","d":"2025-03-14","u":"not-a-uuid","e":"both","o":[],"a":["me",1]})");
    const ObjectReader in(json);
    EXPECT_THROW(in.string("s"), DecodingError);
    EXPECT_THROW(in.boolean("b"), DecodingError);
    EXPECT_THROW(in.number("b"), DecodingError);
    EXPECT_THROW(in.date("d"), DecodingError);
    EXPECT_THROW(in.uuid("u"), DecodingError);
    EXPECT_THROW(in.enumeration<RecordingChannel>("e"), DecodingError);
    EXPECT_THROW(in.object("o"), DecodingError);
    EXPECT_THROW(in.optionalEnumerationArray<RecordingChannel>("a"), DecodingError);
}

TEST(StrictJsonReading, NamesThePathOfTheFailingValue) {
    const auto json = parse(R"({"upload":{"me":{"uploadId":7}}})");
    const ObjectReader in(json);
    try {
        (void)in.object("upload").object("me").uuid("uploadId");
        FAIL() << "a number read as a UUID";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), "upload.me.uploadId");
    }
}

TEST(StrictJsonReading, ReadsAnArrayOfObjectsElementByElement) {
    const auto json = parse(R"({"items":[{"n":"a"},{"n":7}],"empty":[],"object":{},"mixed":[{},1]})");
    const ObjectReader in(json);
    const auto items = in.objectArray("items");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].string("n"), "a");
    try {
        (void)items[1].string("n");
        FAIL() << "a number read as text";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), "items.1.n");
    }
    EXPECT_TRUE(in.objectArray("empty").empty());
    EXPECT_THROW(in.objectArray("missing"), DecodingError);
    EXPECT_THROW(in.objectArray("object"), DecodingError);
    EXPECT_THROW(in.objectArray("mixed"), DecodingError);
}

TEST(StrictJsonReading, RefusesTextThatIsNotJson) {
    for (const char* text : {"", "{", "{\"a\":1,}", "{'a':1}", "{\"a\":\"\xff\"}"}) {
        EXPECT_THROW(parse(text), DecodingError) << text;
    }
    EXPECT_THROW(ObjectReader(parse("[]")), DecodingError);
}

}  // namespace
}  // namespace ruzovired::strictjson
