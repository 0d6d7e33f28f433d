/*
 * Pins down the JSON form of the values stored beside the audio, and the arithmetic of two of
 * them. The encoding tests compare whole strings, so key names, key order and number formatting
 * are all fixed; decoding is looser and finds keys by name. Damaged input must raise a
 * SideDataDecodingError that names the key at fault. The last two tests cover OffsetMap, which
 * translates trimmed time back to source time, and ChannelTrimStats, which is filled from such a
 * map.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "capture/encoding/ChannelEnvelope.h"
#include "capture/encoding/ChannelFill.h"
#include "capture/encoding/ChannelPauses.h"
#include "capture/encoding/ChannelTrimStats.h"
#include "capture/encoding/OffsetMap.h"
#include "capture/encoding/SideDataDecodingError.h"

namespace ruzovired {
namespace {

using nlohmann::ordered_json;

// Uses the ordered json type because it writes keys in the order they were inserted; the plain
// type would sort them and the string comparisons would fail.
template <class T>
std::string encoded(const T& value) {
    return ordered_json(value).dump();
}

// Returns the value or lets the decoding exception pass through to the caller, which the refusal
// test relies on.
template <class T>
T decoded(std::string_view text) {
    return ordered_json::parse(text).get<T>();
}

TEST(SideDataJson, EncodesEveryValueWithItsKeysInOrder) {
    // Peaks are written as one text blob instead of a JSON array, and no peaks give an empty
    // string. In the values below, rates and seconds keep a decimal point (48000.0) while frame
    // counts are plain integers.
    EXPECT_EQ(encoded(ChannelEnvelope{0.05, {0.5F, 0.25F}}),
              R"({"windowDuration":0.05,"peaksData":"AAAAPwAAgD4="})");
    EXPECT_EQ(encoded(ChannelEnvelope{0.05, {}}), R"({"windowDuration":0.05,"peaksData":""})");
    EXPECT_EQ(encoded(ChannelFill{48000, 960, {{0, 480}, {600, 60}}}),
              R"({"sampleRate":48000.0,"totalFrames":960,"segments":[{"startFrame":0,"frameCount":480},)"
              R"({"startFrame":600,"frameCount":60}]})");
    EXPECT_EQ(encoded(ChannelPauses{16000, 100, {{10, 1.5}}}),
              R"({"sampleRate":16000.0,"totalFrames":100,"points":[{"frame":10,"gapSeconds":1.5}]})");
    EXPECT_EQ(encoded(OffsetMap{{{0, 0, 1.25}, {3.75, 1.25, 1.25}}, 5}),
              R"({"segments":[{"sourceStart":0.0,"trimmedStart":0.0,"duration":1.25},)"
              R"({"sourceStart":3.75,"trimmedStart":1.25,"duration":1.25}],"sourceDurationSeconds":5.0})");
    EXPECT_EQ(encoded(ChannelTrimStats{"them", 5, 2.5}),
              R"({"channel":"them","sourceSeconds":5.0,"retainedSeconds":2.5})");
}

TEST(SideDataJson, DecodesWhatItEncodesAndFindsKeysByName) {
    // The window duration is not a round number, so the comparison also shows that the double
    // survives the text form exactly.
    const ChannelEnvelope envelope{0.0500226757, {1.0F, 0.0F, 0.125F}};
    EXPECT_EQ(decoded<ChannelEnvelope>(encoded(envelope)), envelope);
    const ChannelFill fill{44100, 5, {{1, 2}}};
    EXPECT_EQ(decoded<ChannelFill>(encoded(fill)), fill);
    const ChannelPauses pauses{48000, 7, {{0, 0.1}, {5, 2}}};
    EXPECT_EQ(decoded<ChannelPauses>(encoded(pauses)), pauses);
    const OffsetMap map{{{0.5, 0, 1}}, 3};
    EXPECT_EQ(decoded<OffsetMap>(encoded(map)), map);

    // The keys come in another order and the number types are swapped: 4.0 is accepted as the
    // integer 4 because it has no fraction, and the integers 2 and 8000 are accepted as doubles.
    EXPECT_EQ(decoded<ChannelPauses>(
                  R"({"points":[{"gapSeconds":2,"frame":3}],"totalFrames":4.0,"sampleRate":8000})"),
              (ChannelPauses{8000, 4, {{3, 2.0}}}));
    EXPECT_EQ(decoded<ChannelTrimStats>(R"({"retainedSeconds":1,"sourceSeconds":2,"channel":"other"})"),
              (ChannelTrimStats{"other", 2, 1}));
    EXPECT_EQ(decoded<ChannelEnvelope>(R"({"windowDuration":0.05,"peaksData":""})").peaks.size(), 0U);
    // The largest integer still reads; one above it is refused (below).
    EXPECT_EQ(decoded<ChannelFill>(R"({"sampleRate":1,"totalFrames":9223372036854775807,"segments":[]})")
                  .totalFrames,
              std::numeric_limits<std::int64_t>::max());
    // The plain json type works as well as the ordered one.
    EXPECT_EQ(nlohmann::json::parse(encoded(fill)).get<ChannelFill>(), fill);
}

TEST(SideDataJson, RefusesDamagedOrIncompleteValuesNamingTheKey) {
    struct Case {
        const char* text;
        std::function<void(std::string_view)> decode;
        std::string key;
        // Left empty where only the key is checked.
        std::string description;
    };
    // These wrappers fix the type to decode and discard the value, so rows for different types fit
    // in one table.
    auto envelope = [](std::string_view text) { decoded<ChannelEnvelope>(text); };
    auto fill = [](std::string_view text) { decoded<ChannelFill>(text); };
    auto pauses = [](std::string_view text) { decoded<ChannelPauses>(text); };
    auto map = [](std::string_view text) { decoded<OffsetMap>(text); };
    auto stats = [](std::string_view text) { decoded<ChannelTrimStats>(text); };
    // The rows cover missing keys, wrong types and bad blobs. A fault inside a segment is reported
    // under the inner key, such as frameCount, not under segments. A total of 1.5 is refused
    // because it has a fraction, and 9223372036854775808 because it is one more than a signed
    // 64-bit integer can hold. A blob of 6 bytes fails since a float takes 4.
    const Case cases[] = {
        {R"({"windowDuration":0.05,"peaksData":"AAAAAAAA"})", envelope, "peaksData",
         "peak blob length 6 is not a whole number of Float32s"},
        {R"({"windowDuration":0.05,"peaksData":"%%%%"})", envelope, "peaksData", ""},
        {R"({"peaksData":""})", envelope, "windowDuration", ""},
        {R"({"windowDuration":"0.05","peaksData":""})", envelope, "windowDuration", ""},
        {R"({"sampleRate":1,"totalFrames":1.5,"segments":[]})", fill, "totalFrames", ""},
        {R"({"sampleRate":1,"totalFrames":1,"segments":[{"startFrame":0}]})", fill, "frameCount", ""},
        {R"({"sampleRate":1,"totalFrames":9223372036854775808,"segments":[]})", fill, "totalFrames",
         "\"totalFrames\" is not an integer"},
        {R"({"sampleRate":1,"totalFrames":1,"points":{}})", pauses, "points", ""},
        {R"({"segments":[]})", map, "sourceDurationSeconds", ""},
        {R"({"segments":[{"sourceStart":0,"trimmedStart":0}],"sourceDurationSeconds":1})", map, "duration",
         ""},
        {R"({"channel":1,"sourceSeconds":1,"retainedSeconds":1})", stats, "channel", ""},
    };
    for (const auto& c : cases) {
        try {
            c.decode(c.text);
            // Reached only if decoding succeeded. An exception of another type is not caught here
            // and fails the test by itself.
            ADD_FAILURE() << "decoded " << c.text;
        } catch (const SideDataDecodingError& error) {
            EXPECT_EQ(error.key(), c.key) << c.text;
            if (!c.description.empty()) {
                EXPECT_EQ(error.description(), c.description);
            }
        }
    }
}

TEST(OffsetMap, DerivesItsDurationsAndTranslatesTrimmedTimesBack) {
    // Two kept stretches of 1.25 s out of 5 s: 2.5 s retained, 2.5 s removed, a fraction of 0.5.
    const OffsetMap map{{{0, 0, 1.25}, {3.75, 1.25, 1.25}}, 5};
    EXPECT_EQ(map.retainedDuration(), 2.5);
    EXPECT_EQ(map.removedDuration(), 2.5);
    EXPECT_EQ(map.retainedFraction(), 0.5);
    EXPECT_FALSE(map.isSilent());
    struct Case {
        double trimmed;
        std::optional<double> source;
    };
    // Trimmed time 1.3 lies 0.05 s into the second segment, so it maps to 3.75 + 0.05 = 3.8. Just
    // past the end there is a small tolerance: 2.5005 is held to the source end of 5.0, but 2.502
    // has no source time, nor has a negative time.
    const Case cases[] = {{0, 0.0},
                          {1.0, 1.0},
                          {1.3, 3.8},
                          {2.5, 5.0},
                          {2.5005, 5.0},
                          {2.502, std::nullopt},
                          {-0.1, std::nullopt}};
    for (const auto& c : cases) {
        const auto source = map.sourceTime(c.trimmed);
        // Has to be an assertion that stops the test, because the optionals are dereferenced next.
        ASSERT_EQ(source.has_value(), c.source.has_value()) << c.trimmed;
        if (source) {
            EXPECT_NEAR(*source, *c.source, 1e-9) << c.trimmed;
        }
    }
    const OffsetMap silent{{}, 5};
    EXPECT_TRUE(silent.isSilent());
    EXPECT_EQ(silent.removedDuration(), 5);
    EXPECT_EQ(silent.sourceTime(0), std::nullopt);
    // A source duration of zero gives the fraction 0 instead of a division by zero.
    EXPECT_EQ(OffsetMap{}.retainedFraction(), 0);
    // Retaining 6 s of a 5 s source would give -1, so the removed time is held at 0.
    EXPECT_EQ((OffsetMap{{{0, 0, 6}}, 5}).removedDuration(), 0);
}

TEST(ChannelTrimStats, TakesTheChannelTextAndTheMapsDurations) {
    // The source seconds come from the map's source duration, and the retained seconds from the
    // sum of its segments, 1.25 + 1.25.
    const ChannelTrimStats stats(AudioChunk::Channel::them, OffsetMap{{{0, 0, 1.25}, {3.75, 1.25, 1.25}}, 5});
    EXPECT_EQ(stats, (ChannelTrimStats{"them", 5, 2.5}));
    EXPECT_EQ(stats.removedSeconds(), 2.5);
    // Retaining more than the source, 2 s of 1 s, reports 0 removed and not a negative time.
    EXPECT_EQ((ChannelTrimStats{"me", 1, 2}).removedSeconds(), 0);
    const auto json = ordered_json(stats);
    // The removed seconds are derived on demand, so they must not appear as a fourth key.
    EXPECT_EQ(json.size(), 3U);
}

}  // namespace
}  // namespace ruzovired
