/*
 * Checks the contract of the UserDefaults stores and the behaviour of the JSON file behind one of
 * them. The typed suite runs the same tests against an in-memory and a JSON store: values keep
 * their kind, threads do not lose each other's writes, and changes are announced. The file suite
 * then drives JsonUserDefaults through a temporary folder, usually by writing with one instance
 * and reading with a second, so that the second can know only what reached the disk. Its cases
 * also cover damaged, unreadable, blocked and missing files, where the store must go on working
 * without destroying what was there.
 */
#include "settings/UserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/LogCapture.h"
#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "settings/JsonUserDefaults.h"
#include "settings/doubles/InMemoryUserDefaults.h"

namespace ruzovired {
namespace {

using testing::LogCapture;

using testing::TempDir;

using testing::inodeOf;
using testing::modeOf;
using testing::readText;
using testing::writeText;

// ---- Both stores keep the kinds apart -------------------------------------------------------

struct InMemoryStore {
    // Every call makes a separate object, so a test cannot reopen this store to find earlier
    // values; it must keep the first one.
    std::unique_ptr<UserDefaults> open() { return std::make_unique<InMemoryUserDefaults>(); }
};

// The folder belongs to the store helper, so repeated open() calls within one test reach the same
// file.
struct JsonStore {
    TempDir dir;
    std::unique_ptr<UserDefaults> open() { return std::make_unique<JsonUserDefaults>(dir / "defaults.json"); }
};

template <class Store>
class EveryUserDefaults : public ::testing::Test {
  protected:
    Store store;
};

using Stores = ::testing::Types<InMemoryStore, JsonStore>;
TYPED_TEST_SUITE(EveryUserDefaults, Stores);

// One stored value with the answer each typed reader must give. An empty optional means the reader
// has to refuse the value rather than convert it.
struct KindCase {
    const char* name;
    UserDefaultsValue stored;
    std::optional<bool> asBool;
    std::optional<std::int64_t> asInteger;
    std::optional<double> asDouble;
    std::optional<std::string> asString;
    std::optional<UserDefaultsData> asData;
};

const std::vector<KindCase>& kindCases() {
    // Integers are the one kind that two readers answer: -7 also reads as the double -7.0. It does
    // not work the other way, as 1.0 is no integer, and the texts "false" and "12" are not parsed.
    // In the last row UserDefaultsData{} is a present but empty value, unlike the bare {} that
    // stands for no answer.
    static const std::vector<KindCase> cases = {
        {"true", UserDefaultsValue(true), true, {}, {}, {}, {}},
        {"false", UserDefaultsValue(false), false, {}, {}, {}, {}},
        {"integer", UserDefaultsValue(std::int64_t{-7}), {}, -7, -7.0, {}, {}},
        {"zero", UserDefaultsValue(std::int64_t{0}), {}, 0, 0.0, {}, {}},
        {"number", UserDefaultsValue(2.5), {}, {}, 2.5, {}, {}},
        {"whole number", UserDefaultsValue(1.0), {}, {}, 1.0, {}, {}},
        {"text false", UserDefaultsValue(std::string("false")), {}, {}, {}, "false", {}},
        {"text 12", UserDefaultsValue(std::string("12")), {}, {}, {}, "12", {}},
        {"data", UserDefaultsValue(UserDefaultsData{0, 1, 255}), {}, {}, {}, {}, UserDefaultsData{0, 1, 255}},
        {"empty data", UserDefaultsValue(UserDefaultsData{}), {}, {}, {}, {}, UserDefaultsData{}},
    };
    return cases;
}

TYPED_TEST(EveryUserDefaults, EachReaderAnswersOnlyForItsOwnKind) {
    auto defaults = this->store.open();
    for (const auto& kind : kindCases()) {
        SCOPED_TRACE(kind.name);
        // All rounds reuse one key, so each value must also fully replace one that was often of
        // another kind.
        defaults->setObject("k", kind.stored);
        EXPECT_EQ(defaults->object("k"), kind.stored);
        EXPECT_EQ(defaults->boolValue("k"), kind.asBool);
        EXPECT_EQ(defaults->integerValue("k"), kind.asInteger);
        EXPECT_EQ(defaults->doubleValue("k"), kind.asDouble);
        EXPECT_EQ(defaults->stringValue("k"), kind.asString);
        EXPECT_EQ(defaults->dataValue("k"), kind.asData);
    }
}

TYPED_TEST(EveryUserDefaults, TypedSettersStoreTheirKindAndRemoveClearsTheKey) {
    auto defaults = this->store.open();
    EXPECT_FALSE(defaults->object("missing"));
    EXPECT_FALSE(defaults->boolValue("missing"));

    defaults->setBool("b", true);
    // Too large for 32 bits, so a narrowing anywhere on the way would show.
    defaults->setInteger("i", 40'000'000'000);
    defaults->setDouble("d", 0.25);
    defaults->setString("s", "light");
    defaults->setData("x", UserDefaultsData{9, 8});
    EXPECT_EQ(defaults->boolValue("b"), true);
    EXPECT_EQ(defaults->integerValue("i"), 40'000'000'000);
    EXPECT_EQ(defaults->doubleValue("d"), 0.25);
    EXPECT_EQ(defaults->stringValue("s"), "light");
    EXPECT_EQ(defaults->dataValue("x"), (UserDefaultsData{9, 8}));

    // Setting another kind under the same key replaces the old value, so the bool reader must stop
    // answering.
    defaults->setString("b", "now text");
    EXPECT_FALSE(defaults->boolValue("b"));
    EXPECT_EQ(defaults->stringValue("b"), "now text");

    defaults->removeObject("i");
    defaults->removeObject("never set");
    EXPECT_FALSE(defaults->object("i"));
    EXPECT_EQ(defaults->doubleValue("d"), 0.25);
}

TYPED_TEST(EveryUserDefaults, ConcurrentWritersAndReadersLoseNothing) {
    auto defaults = this->store.open();
    constexpr int kThreads = 8;
    constexpr int kKeysEach = 8;
    {
        // The threads join when this vector is destroyed at the end of the block, so every write
        // is finished before the checks below start.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The index is captured by value because the loop goes on changing it while the
            // threads run; the store outlives them and is shared by reference.
            threads.emplace_back([&defaults, t] {
                for (int k = 0; k < kKeysEach; ++k) {
                    // Keys are unique to each thread, and the value encodes both indexes: thread
                    // 3, key 5 writes 3005 under "t3.k5". A lost or mixed-up write is therefore
                    // visible.
                    const std::string key = "t" + std::to_string(t) + ".k" + std::to_string(k);
                    defaults->setInteger(key, t * 1000 + k);
                    EXPECT_EQ(defaults->integerValue(key), t * 1000 + k);
                }
            });
        }
    }
    auto reopened = this->store.open();
    // The JSON store is checked through the second instance, which proves the writes reached the
    // file. A reopened in-memory store would be empty, so there the original is checked.
    UserDefaults& check = std::is_same_v<TypeParam, JsonStore> ? *reopened : *defaults;
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeysEach; ++k) {
            EXPECT_EQ(check.integerValue("t" + std::to_string(t) + ".k" + std::to_string(k)), t * 1000 + k);
        }
    }
}

TYPED_TEST(EveryUserDefaults, EverySetAndRemoveIsAnnouncedToTheObserversUntilTheirObservationEnds) {
    auto defaults = this->store.open();
    int announcements = 0;
    std::optional<std::int64_t> seenDuringAnnouncement;
    // Registration is not tied to one store, and lasts as long as the returned object. The
    // callback reads the store itself, which works only if the announcement comes once the value
    // is in place and the read is not blocked.
    auto observation = UserDefaults::observeChanges([&] {
        ++announcements;
        seenDuringAnnouncement = defaults->integerValue("seen");
    });

    defaults->setInteger("seen", 4);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(seenDuringAnnouncement, 4) << "announced after the change, outside the store's lock";
    defaults->setInteger("seen", 4);
    defaults->removeObject("never set");
    EXPECT_EQ(announcements, 3) << "an unchanged value and an absent key are announced too";

    {
        // Moving hands the registration over: the observer still hears the next change, and the
        // end of this block ends the observation although the moved-from variable lives on. The
        // count therefore stays at 4 afterwards.
        auto moved = std::move(observation);
        defaults->setBool("b", true);
        EXPECT_EQ(announcements, 4);
    }
    defaults->setBool("b", false);
    EXPECT_EQ(announcements, 4);
}

// ---- The JSON document on disk ---------------------------------------------------------------

class JsonUserDefaultsFile : public ::testing::Test {
  protected:
    // Two folder levels lie between the temporary folder and the file, so that creating missing
    // parents is tested as well.
    std::filesystem::path file() const { return dir / "config" / "ai.brenvale.ruzovired" / "defaults.json"; }
    std::unique_ptr<JsonUserDefaults> open() const { return std::make_unique<JsonUserDefaults>(file()); }
    void writeFile(const std::string& text) const { writeText(file(), text); }

    TempDir dir;
    LogCapture log;
};

TEST_F(JsonUserDefaultsFile, EveryKindSurvivesAReopenWithItsKind) {
    UserDefaultsData everyByte;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
        everyByte.push_back(static_cast<std::uint8_t>(b));
    }
    // The values sit where a text format easily loses something: both ends of the 64-bit range, a
    // whole double that must not return as an integer, and escapes with multi-byte characters. The
    // data lengths exercise base64 padding: one byte 0x7F becomes "fw==", two bytes 0x7F 0x80
    // become "f4A=".
    const std::vector<std::pair<std::string, UserDefaultsValue>> values = {
        {"bool.true", UserDefaultsValue(true)},
        {"bool.false", UserDefaultsValue(false)},
        {"int.max", UserDefaultsValue(std::numeric_limits<std::int64_t>::max())},
        {"int.min", UserDefaultsValue(std::numeric_limits<std::int64_t>::min())},
        {"int.warn", UserDefaultsValue(std::int64_t{40'000'000'000})},
        {"double.whole", UserDefaultsValue(1.0)},
        {"double.small", UserDefaultsValue(1e-300)},
        {"double.negative", UserDefaultsValue(-0.2)},
        {"text.empty", UserDefaultsValue(std::string())},
        {"text.escapes",
         UserDefaultsValue(std::string("quote \" backslash \\ line\nend \xC3\xA9 \xF0\x9F\x8E\x99"))},
        {"data.everyByte", UserDefaultsValue(everyByte)},
        {"data.one", UserDefaultsValue(UserDefaultsData{0x7F})},
        {"data.two", UserDefaultsValue(UserDefaultsData{0x7F, 0x80})},
    };
    {
        // This instance is gone before the file is opened again, so the values compared below can
        // come only from the disk.
        auto defaults = open();
        for (const auto& [key, value] : values) {
            defaults->setObject(key, value);
        }
    }
    auto reopened = open();
    for (const auto& [key, value] : values) {
        EXPECT_EQ(reopened->object(key), value) << key;
    }
}

TEST_F(JsonUserDefaultsFile, WritesPlainJsonKindsAndDataAsABase64Object) {
    auto defaults = open();
    defaults->setBool("b", false);
    defaults->setInteger("i", 3);
    defaults->setDouble("d", 0.5);
    defaults->setString("s", "dark");
    defaults->setData("x", UserDefaultsData{'h', 'i'});
    const std::string text = readText(file());
    // The searched fragments include the single space after the colon, so they depend on the
    // writer's formatting. The bytes of "hi" encode to "aGk=".
    for (const char* member :
         {R"("b": false)", R"("i": 3)", R"("d": 0.5)", R"("s": "dark")", R"("data": "aGk=")"}) {
        EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
    }
}

TEST_F(JsonUserDefaultsFile, ReadsHandWrittenMembersByTheirJsonKind) {
    struct Case {
        const char* member;
        std::optional<UserDefaultsValue> expected;
    };
    // The spelling of a number decides its kind: 1 is an integer, while 1.0 and 1e3 are doubles.
    // 18446744073709551615 is beyond the signed 64-bit maximum and so reads as a double. Data must
    // be an object with a single "data" member holding padded base64: "AAE=" gives the bytes 0 and
    // 1, but a missing pad, a foreign character, a non-string or an extra member yields no value.
    const std::vector<Case> cases = {
        {"true", UserDefaultsValue(true)},
        {R"("false")", UserDefaultsValue(std::string("false"))},
        {"1", UserDefaultsValue(std::int64_t{1})},
        {"-3", UserDefaultsValue(std::int64_t{-3})},
        {"1.0", UserDefaultsValue(1.0)},
        {"1e3", UserDefaultsValue(1000.0)},
        {"18446744073709551615", UserDefaultsValue(18446744073709551615.0)},
        {R"({"data": "AAE="})", UserDefaultsValue(UserDefaultsData{0, 1})},
        {R"({"data": "AAE"})", std::nullopt},
        {R"({"data": "A*E="})", std::nullopt},
        {R"({"data": 5})", std::nullopt},
        {R"({"data": "AAE=", "more": 1})", std::nullopt},
        {"null", std::nullopt},
        {"[1, 2]", std::nullopt},
        {R"({"a": 1})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        writeFile(std::string(R"({"key": )") + c.member + "}");
        EXPECT_EQ(open()->object("key"), c.expected);
    }
}

TEST_F(JsonUserDefaultsFile, MembersOfOtherKindsSurviveARewrite) {
    writeFile(R"({"list": ["a", "b"], "nested": {"x": {"y": null}}, "nothing": null})");
    auto defaults = open();
    // Any change makes the store write the document again, which is when members it cannot
    // represent as values could get lost.
    defaults->setBool("new", true);
    auto reopened = open();
    EXPECT_EQ(reopened->boolValue("new"), true);
    const std::string text = readText(file());
    for (const char* member : {R"("list")", R"("nested")", R"("y": null)", R"("nothing": null)"}) {
        EXPECT_NE(text.find(member), std::string::npos) << member << " in " << text;
    }
}

TEST_F(JsonUserDefaultsFile, AMissingFileLoadsEmptyAndIsCreatedPrivatelyAtTheFirstChange) {
    auto defaults = open();
    EXPECT_FALSE(defaults->object("anything"));
    // Removing an absent key changes nothing, so it must not bring the file into being.
    defaults->removeObject("anything");
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_TRUE(log.contains("no preferences saved yet"));

    defaults->setBool("b", true);
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(file().parent_path()), 0700u);
    EXPECT_EQ(modeOf(file().parent_path().parent_path()), 0700u);
}

TEST_F(JsonUserDefaultsFile, AnUnreadableFileLoadsEmptyAndIsSetAsideAtTheNextChange) {
    // Balanced brackets make this well-formed JSON; it is refused for its nesting depth alone.
    const std::string tooDeep = "{\"k\":" + std::string(10000, '[') + std::string(10000, ']') + "}";
    // The other cases are a syntax error, two valid documents that are not objects, an empty file
    // and a string with a byte that is not valid UTF-8.
    for (const std::string& corrupt :
         {std::string("{not json"), std::string("[1, 2]"), std::string("\"text\""), std::string(),
          std::string("{\"a\": \"\xFF\"}"), tooDeep}) {
        SCOPED_TRACE(corrupt.substr(0, 20));
        writeFile(corrupt);
        auto defaults = open();
        EXPECT_FALSE(defaults->object("a"));
        // A removal that finds nothing must leave the damaged file exactly as it is; only a real
        // change may move it.
        defaults->removeObject("a");
        EXPECT_EQ(readText(file()), corrupt);

        // The first real change moves the old content to the ".unreadable" name and starts a new
        // document holding just this key.
        defaults->setInteger("after", 1);
        EXPECT_EQ(open()->integerValue("after"), 1);
        EXPECT_FALSE(open()->object("a"));
        const auto aside = file().string() + ".unreadable";
        EXPECT_EQ(readText(aside), corrupt);
        std::filesystem::remove(aside);
    }
    EXPECT_TRUE(log.contains("not a JSON object"));
}

TEST_F(JsonUserDefaultsFile, AFileThatCannotBeReadLoadsEmptyIsLoggedAndIsSetAsideAtTheNextChange) {
    // A folder in the file's place cannot be read as a file, whatever the user's rights. The entry
    // inside it later shows that it was moved whole.
    std::filesystem::create_directories(file() / "inside");
    auto defaults = open();
    EXPECT_FALSE(defaults->object("a"));
    EXPECT_TRUE(log.contains("preferences could not be read"));

    defaults->setBool("b", true);
    EXPECT_TRUE(std::filesystem::exists(file().string() + ".unreadable/inside"));
    EXPECT_EQ(open()->boolValue("b"), true);
}

TEST_F(JsonUserDefaultsFile, AnUnreadableFileThatCannotBeSetAsideIsNeverWrittenOver) {
    // A name so long that "<name>.unreadable" is refused: setting aside fails, even for root.
    const auto longFile = dir / (std::string(245, 'd') + ".json");
    // The name has 250 characters, and ".unreadable" adds 11. The resulting 261 exceed the usual
    // limit of 255 for one name.
    writeText(longFile, "garbled");
    JsonUserDefaults defaults(longFile);

    defaults.setBool("b", true);
    // With no way to keep the old content, the store gives up saving: the file stays untouched,
    // and the new value lives in memory only.
    EXPECT_EQ(readText(longFile), "garbled");
    EXPECT_EQ(defaults.boolValue("b"), true);
    EXPECT_TRUE(log.contains("preferences could not be saved"));
}

TEST_F(JsonUserDefaultsFile, AFailedWriteKeepsTheValueAndIsRetriedAtTheNextChange) {
    // A regular file stands where the parent folder is needed, so neither the folder nor the file
    // can be created.
    const auto blocker = dir / "blocker";
    writeText(blocker, "a file where the folder should be");
    const auto blocked = blocker / "defaults.json";
    JsonUserDefaults defaults(blocked);

    defaults.setBool("first", true);
    EXPECT_EQ(defaults.boolValue("first"), true);
    EXPECT_TRUE(log.contains("preferences could not be saved"));

    std::filesystem::remove(blocker);
    // Once the obstacle is gone, the next change saves everything held in memory, including
    // "first", whose own write had failed.
    defaults.setBool("second", false);
    JsonUserDefaults reopened(blocked);
    EXPECT_EQ(reopened.boolValue("first"), true);
    EXPECT_EQ(reopened.boolValue("second"), false);
}

TEST_F(JsonUserDefaultsFile, AnUnchangedValueDoesNotRewriteTheFile) {
    auto defaults = open();
    defaults->setDouble("d", 1.0);
    // A new inode number is taken as the sign of a rewrite. This relies on the store replacing the
    // file instead of writing into the existing one.
    const auto before = inodeOf(file());
    defaults->setDouble("d", 1.0);
    defaults->removeObject("absent");
    EXPECT_EQ(inodeOf(file()), before);

    // Same value, other kind: a change.
    defaults->setInteger("d", 1);
    EXPECT_NE(inodeOf(file()), before);
    EXPECT_EQ(open()->integerValue("d"), 1);
}

TEST_F(JsonUserDefaultsFile, ValuesJsonCannotHoldReadBackAsTheFileHoldsThem) {
    auto defaults = open();
    // JSON has no notation for infinity or NaN. The live store must already answer nothing, just
    // as a reopened one does, so that a restart does not change the result.
    for (double notFinite : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        defaults->setDouble("d", notFinite);
        EXPECT_FALSE(defaults->doubleValue("d"));
        EXPECT_FALSE(open()->doubleValue("d"));
    }
    // The lone byte 0xFF is not valid UTF-8 and turns into U+FFFD, the bytes EF BF BD, in memory
    // as well as on disk.
    defaults->setString("s", "ok \xFF end");
    EXPECT_EQ(defaults->stringValue("s"), "ok \xEF\xBF\xBD end");
    EXPECT_EQ(open()->stringValue("s"), "ok \xEF\xBF\xBD end");
}

TEST_F(JsonUserDefaultsFile, TheStandardFileIsInTheApplicationsConfigurationFolder) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied before the variable is changed, since setenv may invalidate the pointer that getenv
    // returned.
    const std::string previous = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
    const auto standard = JsonUserDefaults::standardFile();
    // The environment is shared by the whole process, so it is restored before the check. A
    // variable that was unset is unset again, not left as an empty string.
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(standard, dir / "cfg" / "ai.brenvale.ruzovired" / "defaults.json");
}

}  // namespace
}  // namespace ruzovired
