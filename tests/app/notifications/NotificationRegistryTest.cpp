/*
 * Covers the file that remembers which notices are on screen: a registry saved and loaded again
 * must compare equal, a damaged file must yield the entries that still make sense, and the default
 * path must follow the state folder from the environment. The tests work in temporary folders, so
 * nothing of the user's own state is read or written.
 */
#include "notifications/NotificationRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "notifications/SystemNotificationPlacer.h"

namespace ruzovired {
namespace {

TEST(NotificationRegistry, KeepsTheShownNoticesOfOneServerInAPrivateFile) {
    testing::TempDir temp;
    const auto file = temp / "state/ai.brenvale.ruzovired/notifications.json";
    NotificationRegistry registry;
    registry.owner = ":1.42";
    registry.shown["orvik.upload.stuck.current"] = {
        7, "orvik.upload.category.stuck", {{"orvik.upload.stuck.recordingId", "0B3C"}}};
    // An entry with neither category nor payload must survive the round trip as well.
    registry.shown["orvik.runaway-stop.A"] = {8, std::nullopt, {}};
    registry.save(file);

    EXPECT_EQ(NotificationRegistry::load(file), registry);
    EXPECT_EQ(registry.identifierFor(8), "orvik.runaway-stop.A");
    EXPECT_EQ(registry.identifierFor(9), std::nullopt);
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file-type bits of st_mode, leaving owner read and write and nothing for
    // group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600U);
}

TEST(NotificationRegistry, ReadsWhatItCanOfADamagedFile) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> identifiers;
    };
    // A bad entry costs just itself. An id must fit 32 unsigned bits, so -1 and 4294967296 (2^32,
    // one past the largest) are dropped, as are a numeric category, a numeric payload value and a
    // notice that is no object.
    const std::vector<Case> cases = {
        {"not JSON", "{\"owner\":", {}},
        {"not an object", "[1, 2]", {}},
        {"entries of the wrong kind",
         R"({"owner": ":1.2", "notices": {"good": {"id": 3}, "negative": {"id": -1}, "huge": {"id": 4294967296},
             "category": {"id": 4, "category": 5}, "info": {"id": 5, "userInfo": {"k": 1}}, "plain": "x"}})",
         {"good"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir temp;
        testing::writeText(temp / "notifications.json", c.text);
        std::vector<std::string> identifiers;
        for (const auto& [identifier, entry] :
             NotificationRegistry::load(temp / "notifications.json").shown) {
            identifiers.push_back(identifier);
        }
        EXPECT_EQ(identifiers, c.identifiers);
    }
    testing::TempDir empty;
    EXPECT_EQ(NotificationRegistry::load(empty / "missing.json"), NotificationRegistry{});
}

TEST(NotificationRegistry, LivesInTheApplicationsStateFolder) {
    testing::TempDir temp;
    const char* previous = std::getenv("XDG_STATE_HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_STATE_HOME", temp.path().c_str(), 1);
    // The path is read while the override is in place; the old value is then put back, or the
    // variable removed if there was none, for the tests that follow.
    const auto file = SystemNotificationPlacer::defaultRegistryFile();
    if (saved)
        ::setenv("XDG_STATE_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(file, temp / "ai.brenvale.ruzovired/notifications.json");
}

}  // namespace
}  // namespace ruzovired
