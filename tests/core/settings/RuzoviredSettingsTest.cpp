/*
 * Checks how the user's settings move between a key-value store and the settings object. Loading
 * takes a value only when it has the right kind and an allowed content, and otherwise falls back
 * to that field's default, so a damaged entry cannot spoil the rest. Saving writes each key with
 * its own kind and removes keys whose value is absent or cannot be encoded. Most tests put raw
 * values into an in-memory store, load and compare, and one goes through a real JSON file. The
 * last one covers two switches that are read from the same store but are not part of the settings
 * object.
 */
#include "settings/RuzoviredSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "settings/HaloFeatures.h"
#include "settings/JsonUserDefaults.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace ruzovired {
namespace {

using Key = RuzoviredSettings::Key;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The stores are addressed by the full key text, so each access in these tests goes through the
// real key table and not through a copy of it.
std::string key(Key k) {
    return std::string(rawValue(k));
}

// Anchors are stored as data and not as text, so a JSON literal has to become bytes before it is
// put under their key.
UserDefaultsData bytesOf(std::string_view text) {
    return UserDefaultsData(text.begin(), text.end());
}

// Every field away from its default, so a field that is not saved or not loaded shows.
RuzoviredSettings everythingChanged() {
    // The arguments are matched by position, and several bools stand side by side, so the compiler
    // cannot notice two of them swapped. A new field needs a value here that differs from its
    // default, or the save and load tests will not cover it.
    return RuzoviredSettings(
        false, "alsa_input.usb-mic", false, RuzoviredAppearance::dark, false, HaloPosition::custom,
        {{"display-a", HaloAnchor{0.25, 0.75}}, {"display-b", {1, 0}}}, MeetingStartPolicy::never, false,
        false, false, false, true, 10'000'000'000, true,
        RecordingsFolderChoice{"/srv/recordings", UserDefaultsData{1, 2, 3}}, false, 0.8);
}

TEST(RuzoviredSettings, AnEmptyStoreLoadsEveryDefault) {
    InMemoryUserDefaults empty;
    const auto loaded = RuzoviredSettings::load(empty);
    // The defaults are spelled out once in full, so changing one in the class fails here. The next
    // check ties the default constructor to the same values.
    const RuzoviredSettings expected(true, std::nullopt, true, RuzoviredAppearance::system, true,
                                     HaloPosition::topCentre, {}, MeetingStartPolicy::ask, true, true, true,
                                     true, false, 40'000'000'000, false, std::nullopt, true, 0.5);
    EXPECT_EQ(loaded, expected);
    EXPECT_EQ(loaded, RuzoviredSettings());
    EXPECT_EQ(RuzoviredSettings::loadGlass(empty), (RuzoviredSettings::Glass{true, 0.5}));
}

// ---- Load rules, one stored value at a time --------------------------------------------------

struct LoadCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    Key key;
    UserDefaultsValue stored;
    // Looks at the one field the stored value should affect, which lets cases with fields of
    // different types share a table.
    std::function<bool(const RuzoviredSettings&)> holds;
};

class LoadRule : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadRule, GivesTheExpectedField) {
    InMemoryUserDefaults defaults;
    // Only this key is set, so whatever the predicate sees comes from the one value or from a
    // default.
    defaults.setObject(key(GetParam().key), GetParam().stored);
    EXPECT_TRUE(GetParam().holds(RuzoviredSettings::load(defaults)));
}

// The explicit std::string matters: a bare const char* converts to bool by a built-in conversion,
// which could store the wrong kind of value.
UserDefaultsValue text(const char* value) {
    return UserDefaultsValue(std::string(value));
}
// Keeps whole numbers as a kind of their own, apart from the doubles and bools that the load rules
// treat differently.
UserDefaultsValue integer(std::int64_t value) {
    return UserDefaultsValue(value);
}

// Texts must match exactly, so "Dark" gives the system appearance. The storage limit must be a
// positive integer: 1 is kept, while 0, -5, a text and 1.5e10 as a double all give 40,000,000,000.
// The glass level takes doubles and integers and clamps them, so 1.7 becomes 1, but infinity and
// NaN give the default 0.5. Anchors held as text are ignored even when the JSON is sound.
const LoadCase kLoadCases[] = {
    {"appearanceLight", Key::appearance, text("light"),
     [](auto& s) { return s.appearance == RuzoviredAppearance::light; }},
    {"appearanceDark", Key::appearance, text("dark"),
     [](auto& s) { return s.appearance == RuzoviredAppearance::dark; }},
    {"appearanceCapitalDark", Key::appearance, text("Dark"),
     [](auto& s) { return s.appearance == RuzoviredAppearance::system; }},
    {"appearanceNotText", Key::appearance, integer(2),
     [](auto& s) { return s.appearance == RuzoviredAppearance::system; }},
    {"startNever", Key::meetingStartPolicy, text("never"),
     [](auto& s) { return s.meetingStartPolicy == MeetingStartPolicy::never; }},
    {"startCapitalNever", Key::meetingStartPolicy, text("Never"),
     [](auto& s) { return s.meetingStartPolicy == MeetingStartPolicy::ask; }},
    {"positionCustom", Key::haloPosition, text("custom"),
     [](auto& s) { return s.haloPosition == HaloPosition::custom; }},
    {"positionTopRight", Key::haloPosition, text("topRight"),
     [](auto& s) { return s.haloPosition == HaloPosition::topRight; }},
    {"positionUnknown", Key::haloPosition, text("bottomCentre"),
     [](auto& s) { return s.haloPosition == HaloPosition::topCentre; }},
    {"positionBritishOnly", Key::haloPosition, text("topCenter"),
     [](auto& s) { return s.haloPosition == HaloPosition::topCentre; }},
    {"warnOne", Key::storageWarnBytes, integer(1), [](auto& s) { return s.storageWarnBytes == 1; }},
    {"warnTwenty", Key::storageWarnBytes, integer(20'000'000'000),
     [](auto& s) { return s.storageWarnBytes == 20'000'000'000; }},
    {"warnZero", Key::storageWarnBytes, integer(0),
     [](auto& s) { return s.storageWarnBytes == 40'000'000'000; }},
    {"warnNegative", Key::storageWarnBytes, integer(-5),
     [](auto& s) { return s.storageWarnBytes == 40'000'000'000; }},
    {"warnText", Key::storageWarnBytes, text("10000000000"),
     [](auto& s) { return s.storageWarnBytes == 40'000'000'000; }},
    {"warnFraction", Key::storageWarnBytes, UserDefaultsValue(1.5e10),
     [](auto& s) { return s.storageWarnBytes == 40'000'000'000; }},
    {"inputDevice", Key::preferredInputDeviceUID, text("mic-1"),
     [](auto& s) { return s.preferredInputDeviceUID == "mic-1"; }},
    {"inputDeviceEmpty", Key::preferredInputDeviceUID, text(""),
     [](auto& s) { return !s.preferredInputDeviceUID; }},
    {"inputDeviceNotText", Key::preferredInputDeviceUID, integer(7),
     [](auto& s) { return !s.preferredInputDeviceUID; }},
    {"glassAboveOne", Key::glassLevel, UserDefaultsValue(1.7), [](auto& s) { return s.glassLevel == 1.0; }},
    {"glassBelowZero", Key::glassLevel, UserDefaultsValue(-0.2), [](auto& s) { return s.glassLevel == 0.0; }},
    {"glassInside", Key::glassLevel, UserDefaultsValue(0.3), [](auto& s) { return s.glassLevel == 0.3; }},
    {"glassInteger", Key::glassLevel, integer(1), [](auto& s) { return s.glassLevel == 1.0; }},
    {"glassInfinite", Key::glassLevel, UserDefaultsValue(kInfinity),
     [](auto& s) { return s.glassLevel == 0.5; }},
    {"glassNotANumber", Key::glassLevel, UserDefaultsValue(std::nan("")),
     [](auto& s) { return s.glassLevel == 0.5; }},
    {"glassText", Key::glassLevel, text("0.9"), [](auto& s) { return s.glassLevel == 0.5; }},
    {"boolFromText", Key::hideWhileSharing, text("false"), [](auto& s) { return s.hideWhileSharing; }},
    {"boolFromInteger", Key::notifySounds, integer(1), [](auto& s) { return !s.notifySounds; }},
    {"anchorsAsText", Key::haloAnchors, text(R"({"d":{"fx":0.1,"fy":0.2}})"),
     [](auto& s) { return s.haloAnchors.empty(); }},
};

// The generator names each test after its case, so a failure points to the rule and not to an
// index.
INSTANTIATE_TEST_SUITE_P(RuzoviredSettings, LoadRule, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Booleans --------------------------------------------------------------------------------

struct BoolField {
    Key key;
    // A pointer to member lets one loop read and write whichever field belongs to the key.
    bool RuzoviredSettings::*field;
    bool defaultValue;
};

// Each row pairs a key with its field and default. A new boolean setting has to be added here by
// hand to be covered by the loop below.
const BoolField kBoolFields[] = {
    {Key::hideWhileSharing, &RuzoviredSettings::hideWhileSharing, true},
    {Key::unplannedCalls, &RuzoviredSettings::unplannedCalls, true},
    {Key::showElapsed, &RuzoviredSettings::showElapsed, true},
    {Key::stopAtMeetingEnd, &RuzoviredSettings::stopAtMeetingEnd, true},
    {Key::notifyUpcoming, &RuzoviredSettings::notifyUpcoming, true},
    {Key::notifyNotesReady, &RuzoviredSettings::notifyNotesReady, true},
    {Key::notifyStuck, &RuzoviredSettings::notifyStuck, true},
    {Key::notifySounds, &RuzoviredSettings::notifySounds, false},
    {Key::autoUpdate, &RuzoviredSettings::autoUpdate, false},
    {Key::glassMatchesMac, &RuzoviredSettings::glassMatchesMac, true},
};

TEST(RuzoviredSettings, EachBooleanLoadsFromItsOwnKeyOnlyWhenStoredAsABoolean) {
    for (const auto& field : kBoolFields) {
        SCOPED_TRACE(key(field.key));
        InMemoryUserDefaults defaults;
        // The opposite of the default is stored, since a value equal to the default would look the
        // same whether it was loaded or ignored.
        defaults.setBool(key(field.key), !field.defaultValue);
        const auto loaded = RuzoviredSettings::load(defaults);
        EXPECT_EQ(loaded.*field.field, !field.defaultValue);
        // No other field moved.
        RuzoviredSettings expected;
        // Comparing whole objects catches a key that also reaches a second field.
        expected.*field.field = !field.defaultValue;
        EXPECT_EQ(loaded, expected);

        // The text spells the opposite of the default. If it were parsed as a boolean the field
        // would flip, so seeing the default shows that the text was ignored.
        defaults.setString(key(field.key), field.defaultValue ? "false" : "true");
        EXPECT_EQ(RuzoviredSettings::load(defaults).*field.field, field.defaultValue);

        RuzoviredSettings saved;
        saved.*field.field = !field.defaultValue;
        // The text from the step above is still under the key, so the save also has to replace a
        // value of the wrong kind.
        saved.save(defaults);
        EXPECT_EQ(defaults.boolValue(key(field.key)), !field.defaultValue);
    }
}

// ---- Halo anchors ----------------------------------------------------------------------------

TEST(RuzoviredSettings, HaloAnchorsLoadWholeOrNotAtAll) {
    struct Case {
        const char* json;
        std::map<std::string, HaloAnchor> expected;
    };
    // One faulty anchor drops the whole map: in the fourth row B lacks fy, so the sound A is lost
    // too. Extra members are ignored and whole numbers such as 1 and 0 are accepted, but a quoted
    // number, a boolean or an array in place of the object is not.
    const std::vector<Case> cases = {
        {R"({"A":{"fx":0.25,"fy":0.5},"B":{"fx":1,"fy":0}})", {{"A", {0.25, 0.5}}, {"B", {1, 0}}}},
        {R"({"A":{"fx":0.25,"fy":0.5,"extra":true}})", {{"A", {0.25, 0.5}}}},
        {"{}", {}},
        {R"({"A":{"fx":0.25,"fy":0.5},"B":{"fx":0.1}})", {}},
        {R"({"A":{"fx":"0.25","fy":0.5}})", {}},
        {R"({"A":{"fx":true,"fy":0.5}})", {}},
        {R"({"A":[0.25,0.5]})", {}},
        {R"([{"fx":0.25,"fy":0.5}])", {}},
        {"not json", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        InMemoryUserDefaults defaults;
        defaults.setData(key(Key::haloAnchors), bytesOf(c.json));
        EXPECT_EQ(RuzoviredSettings::load(defaults).haloAnchors, c.expected);
    }
}

TEST(RuzoviredSettings, AnchorsThatJsonCannotHoldRemoveTheirKey) {
    for (double bad : {kInfinity, std::nan("")}) {
        InMemoryUserDefaults defaults;
        // A value is put there first, so the check at the end shows that the save removed the key
        // and did not merely skip writing it.
        defaults.setData(key(Key::haloAnchors), bytesOf("{}"));
        RuzoviredSettings settings;
        // JSON has no infinity and no NaN, so B cannot be written, and A is not saved without it.
        settings.haloAnchors = {{"A", {0.5, 0.5}}, {"B", {bad, 0.5}}};
        settings.save(defaults);
        EXPECT_FALSE(defaults.object(key(Key::haloAnchors)));
    }
}

// ---- Recordings folder -----------------------------------------------------------------------

TEST(RuzoviredSettings, TheRecordingsFolderNeedsAPathAndTakesTheBookmarkOnlyWithIt) {
    struct Case {
        const char* name;
        std::optional<UserDefaultsValue> path;
        std::optional<UserDefaultsValue> bookmark;
        std::optional<RecordingsFolderChoice> expected;
    };
    const UserDefaultsValue bookmark(UserDefaultsData{7, 7});
    // The path decides: without a usable one the bookmark is dropped, however sound it is. A
    // bookmark of the wrong kind is dropped alone and the path is kept.
    const std::vector<Case> cases = {
        {"path and bookmark", text("/srv/rec"), bookmark,
         RecordingsFolderChoice{"/srv/rec", UserDefaultsData{7, 7}}},
        {"path alone", text("/srv/rec"), std::nullopt, RecordingsFolderChoice{"/srv/rec", std::nullopt}},
        {"bookmark as text", text("/srv/rec"), text("AAA="),
         RecordingsFolderChoice{"/srv/rec", std::nullopt}},
        {"bookmark alone", std::nullopt, bookmark, std::nullopt},
        {"empty path", text(""), bookmark, std::nullopt},
        {"path not text", integer(1), bookmark, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryUserDefaults defaults;
        // An absent value leaves the key unset, which is a different case from an empty or wrongly
        // typed one.
        if (c.path) {
            defaults.setObject(key(Key::recordingsFolder), *c.path);
        }
        if (c.bookmark) {
            defaults.setObject(key(Key::recordingsFolderBookmark), *c.bookmark);
        }
        const auto loaded = RuzoviredSettings::load(defaults);
        EXPECT_EQ(loaded.recordingsFolder, c.expected);

        // Saving what was loaded leaves no stray bookmark behind.
        loaded.save(defaults);
        EXPECT_EQ(defaults.dataValue(key(Key::recordingsFolderBookmark)),
                  c.expected ? c.expected->bookmark : std::nullopt);
        // The check before this one reads the key as data and so could not tell a leftover text
        // from no entry. Looking for any object at all shows that the text bookmark was really
        // removed.
        EXPECT_EQ(defaults.object(key(Key::recordingsFolderBookmark)).has_value(),
                  c.expected && c.expected->bookmark.has_value());
        EXPECT_EQ(defaults.object(key(Key::recordingsFolder)).has_value(), c.expected.has_value());
    }
}

// ---- Saving ----------------------------------------------------------------------------------

TEST(RuzoviredSettings, SavingWritesEveryKeyWithItsKindAndLoadsBackEqual) {
    InMemoryUserDefaults defaults;
    const auto settings = everythingChanged();
    settings.save(defaults);
    EXPECT_EQ(RuzoviredSettings::load(defaults), settings);

    // Works only because everythingChanged() fills both optionals; with either left empty, its key
    // would rightly be missing.
    for (auto k : kAllRuzoviredSettingsKeys) {
        EXPECT_TRUE(defaults.object(key(k))) << key(k);
    }
    EXPECT_EQ(defaults.stringValue(key(Key::appearance)), "dark");
    EXPECT_EQ(defaults.stringValue(key(Key::haloPosition)), "custom");
    EXPECT_EQ(defaults.stringValue(key(Key::meetingStartPolicy)), "never");
    EXPECT_EQ(defaults.integerValue(key(Key::storageWarnBytes)), 10'000'000'000);
    // Compared as a stored value and not as a number, so the kind has to be a double as well.
    EXPECT_EQ(defaults.object(key(Key::glassLevel)), UserDefaultsValue(0.8));
    EXPECT_EQ(defaults.stringValue(key(Key::recordingsFolder)), "/srv/recordings");
    EXPECT_TRUE(defaults.dataValue(key(Key::haloAnchors)));
}

TEST(RuzoviredSettings, SavingTheDefaultsOverAnOldValueResetsItAndRemovesAbsentOptionals) {
    InMemoryUserDefaults defaults;
    // The changed settings go in first, so the defaults must overwrite real values. A save that
    // skipped fields equal to their default would leave the old ones behind.
    everythingChanged().save(defaults);
    RuzoviredSettings().save(defaults);
    EXPECT_EQ(RuzoviredSettings::load(defaults), RuzoviredSettings());
    for (auto absent : {Key::preferredInputDeviceUID, Key::recordingsFolder, Key::recordingsFolderBookmark}) {
        EXPECT_FALSE(defaults.object(key(absent))) << key(absent);
    }
    // An empty map is written as "{}" and keeps its key, unlike anchors that cannot be encoded,
    // whose key is removed.
    EXPECT_EQ(defaults.dataValue(key(Key::haloAnchors)), bytesOf("{}"));
}

TEST(RuzoviredSettings, SavingLeavesKeysOfOthersAlone) {
    InMemoryUserDefaults defaults;
    // These two keys begin with the same prefix as the settings but are not in their key table, so
    // a save that cleared everything under the prefix would fail here.
    defaults.setBool(std::string(HaloFeatures::pauseKey), true);
    defaults.setString("ai.brenvale.ruzovired.lastSeenVersion", "0.4.2");
    everythingChanged().save(defaults);
    EXPECT_EQ(defaults.boolValue(HaloFeatures::pauseKey), true);
    EXPECT_EQ(defaults.stringValue("ai.brenvale.ruzovired.lastSeenVersion"), "0.4.2");
}

TEST(RuzoviredSettings, RoundTripsThroughTheJsonFileAcrossARestart) {
    testing::TempDir dir;
    const auto settings = everythingChanged();
    {
        // The inner scope ends the first store's life before the file is opened again, so the
        // values can only come from what was written to disk.
        JsonUserDefaults defaults(dir / "defaults.json");
        settings.save(defaults);
    }
    JsonUserDefaults reopened(dir / "defaults.json");
    EXPECT_EQ(RuzoviredSettings::load(reopened), settings);
}

// ---- Glass level -----------------------------------------------------------------------------

TEST(RuzoviredSettings, TheGlassLevelIsClampedOnEveryWayIn) {
    struct Case {
        double in;
        double out;
    };
    // Finite values go to the nearer end, so 1e308 gives 1 and -1e-300 gives 0. Infinity of either
    // sign and NaN have no sensible nearest level and give the default 0.5.
    const std::vector<Case> cases = {
        {1.7, 1},         {-0.2, 0},         {0.25, 0.25},        {0, 0},     {1, 1},
        {kInfinity, 0.5}, {-kInfinity, 0.5}, {std::nan(""), 0.5}, {1e308, 1}, {-1e-300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(RuzoviredSettings::clampedGlassLevel(c.in), c.out);

        RuzoviredSettings assigned;
        // Plain assignment clamps too, so code that sets the field directly cannot leave it out of
        // range.
        assigned.glassLevel = c.in;
        EXPECT_EQ(assigned.glassLevel, c.out);

        // Only the last argument matters here; the others are ordinary values that fill the
        // positions before it.
        const RuzoviredSettings built(true, std::nullopt, true, RuzoviredAppearance::system, true,
                                      HaloPosition::topCentre, {}, MeetingStartPolicy::ask, true, true, true,
                                      true, false, 1, false, std::nullopt, true, c.in);
        EXPECT_EQ(built.glassLevel, c.out);

        InMemoryUserDefaults defaults;
        // The raw value goes straight into the store, as an older or edited entry would, and is
        // clamped while loading.
        defaults.setDouble(key(Key::glassLevel), c.in);
        EXPECT_EQ(RuzoviredSettings::loadGlass(defaults).level, c.out);
    }
}

TEST(RuzoviredSettings, LoadGlassReadsOnlyTheTwoGlassKeys) {
    InMemoryUserDefaults defaults;
    everythingChanged().save(defaults);
    // The level and the switch both differ from their defaults, so neither could come from a
    // fallback.
    EXPECT_EQ(RuzoviredSettings::loadGlass(defaults), (RuzoviredSettings::Glass{false, 0.8}));

    InMemoryUserDefaults wrongKinds;
    wrongKinds.setString(key(Key::glassMatchesMac), "false");
    // A boolean is not taken as the number 1: the level falls back to 0.5, although an integer 1
    // is accepted.
    wrongKinds.setBool(key(Key::glassLevel), true);
    EXPECT_EQ(RuzoviredSettings::loadGlass(wrongKinds), (RuzoviredSettings::Glass{true, 0.5}));
}

// ---- Keys and raw texts ----------------------------------------------------------------------

TEST(RuzoviredSettings, KeysAreTheWholeKeyTextsInTableOrder) {
    // These texts name the entries in a user's saved settings, so changing one makes the stored
    // value unreachable and the field returns to its default. The order must match the key table,
    // as the loop compares index by index.
    const std::vector<std::string> expected = {
        "ai.brenvale.ruzovired.hideWhileSharing",
        "ai.brenvale.ruzovired.preferredInputDeviceUID",
        "ai.brenvale.ruzovired.unplannedCalls",
        "ai.brenvale.ruzovired.appearance",
        "ai.brenvale.ruzovired.showElapsed",
        "ai.brenvale.ruzovired.halo.position",
        "ai.brenvale.ruzovired.halo.anchors",
        "ai.brenvale.ruzovired.meetingStartPolicy",
        "ai.brenvale.ruzovired.stopAtMeetingEnd",
        "ai.brenvale.ruzovired.notify.upcoming",
        "ai.brenvale.ruzovired.notify.notesReady",
        "ai.brenvale.ruzovired.notify.stuck",
        "ai.brenvale.ruzovired.notify.sounds",
        "ai.brenvale.ruzovired.storageWarnBytes",
        "ai.brenvale.ruzovired.autoUpdate",
        "ai.brenvale.ruzovired.recordingsFolder",
        "ai.brenvale.ruzovired.recordingsFolderBookmark",
        "ai.brenvale.ruzovired.glass.matchesMac",
        "ai.brenvale.ruzovired.glass.level",
    };
    // An assertion that ends the test, because the loop below would otherwise read past the end of
    // a shorter table.
    ASSERT_EQ(kAllRuzoviredSettingsKeys.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rawValue(kAllRuzoviredSettingsKeys[i]), expected[i]);
        EXPECT_EQ(ruzoviredSettingsKeyFromRawValue(expected[i]), kAllRuzoviredSettingsKeys[i]);
    }
    // Near misses: a key that belongs to another feature, a name without its prefix, the prefix
    // alone, and a valid key with a space after it.
    for (const char* unknown : {"ai.brenvale.ruzovired.halo.pause", "hideWhileSharing",
                                "ai.brenvale.ruzovired.", "ai.brenvale.ruzovired.glass.level "}) {
        EXPECT_FALSE(ruzoviredSettingsKeyFromRawValue(unknown)) << unknown;
    }
}

TEST(RuzoviredSettings, TextEnumerationsListTheirCasesAndBuildOnlyFromExactTexts) {
    // The raw texts are stored, and the case lists are compared by index, so both the spelling and
    // the order are fixed here. Each text is also turned back into its case to show that the two
    // directions agree.
    const std::vector<std::string> appearances = {"system", "light", "dark"};
    for (std::size_t i = 0; i < appearances.size(); ++i) {
        EXPECT_EQ(rawValue(kAllRuzoviredAppearances[i]), appearances[i]);
        EXPECT_EQ(ruzoviredAppearanceFromRawValue(appearances[i]), kAllRuzoviredAppearances[i]);
    }
    const std::vector<std::string> positions = {"topCentre", "topLeft", "topRight", "custom"};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(rawValue(kAllHaloPositions[i]), positions[i]);
        EXPECT_EQ(haloPositionFromRawValue(positions[i]), kAllHaloPositions[i]);
    }
    const std::vector<std::string> policies = {"ask", "never"};
    for (std::size_t i = 0; i < policies.size(); ++i) {
        EXPECT_EQ(rawValue(kAllMeetingStartPolicies[i]), policies[i]);
        EXPECT_EQ(meetingStartPolicyFromRawValue(policies[i]), kAllMeetingStartPolicies[i]);
    }
    EXPECT_FALSE(ruzoviredAppearanceFromRawValue("Light"));
    EXPECT_FALSE(haloPositionFromRawValue(""));
    EXPECT_FALSE(meetingStartPolicyFromRawValue("always"));
    // The presets leave out custom, which has no fixed place of its own and relies on the stored
    // anchors.
    EXPECT_EQ(kHaloPositionPresets,
              (std::array{HaloPosition::topCentre, HaloPosition::topLeft, HaloPosition::topRight}));
}

// ---- Read-only switches ----------------------------------------------------------------------

TEST(HaloFeatures, SwitchesTakeOnlyABooleanAndOtherwiseKeepTheirDefault) {
    struct Case {
        const char* name;
        std::optional<UserDefaultsValue> stored;
        bool pause;
        bool callDetection;
    };
    // The two switches have opposite defaults, false for pause and true for call detection. The
    // same ignored value therefore shows as {false, true}, as with the text "true" or the integer
    // 0, while a real boolean sets both alike.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, false, true},
        {"true", UserDefaultsValue(true), true, true},
        {"false", UserDefaultsValue(false), false, false},
        {"text false", text("false"), false, true},
        {"text true", text("true"), false, true},
        {"integer", integer(0), false, true},
    };
    EXPECT_EQ(HaloFeatures::pauseKey, "ai.brenvale.ruzovired.halo.pause");
    EXPECT_EQ(HaloFeatures::callDetectionKey, "ai.brenvale.ruzovired.halo.callDetection");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InMemoryUserDefaults defaults;
        if (c.stored) {
            // Both keys get the same value, so one row checks the two switches against their
            // different defaults.
            defaults.setObject(HaloFeatures::pauseKey, *c.stored);
            defaults.setObject(HaloFeatures::callDetectionKey, *c.stored);
        }
        EXPECT_EQ(HaloFeatures::isPauseEnabled(defaults), c.pause);
        EXPECT_EQ(HaloFeatures::isCallDetectionEnabled(defaults), c.callDetection);
    }
}

}  // namespace
}  // namespace ruzovired
