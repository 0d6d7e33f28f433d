/*
 * Checks how the glass look is derived from two preferences and a global tint value, how changes
 * to the stored preferences reach a subscriber, and how reduced transparency is decided. The
 * stored tests write through a real preferences store in a temporary folder, then drain the event
 * loop, because looks are delivered on a later turn and not during the write. The store, the
 * override and the compositor probe are process-wide, so the tests that set them put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <QtCore/QDateTime>

#include "common/EventLoopWait.h"
#include "common/TempDir.h"
#include "halo/glass/GlassAppearance.h"
#include "halo/glass/HaloMaterial.h"
#include "settings/JsonUserDefaults.h"
#include "settings/RuzoviredSettings.h"

namespace ruzovired {
namespace {

using testing::drainPostedEvents;
using testing::TempDir;

// Matching the Mac wins at any level. Otherwise the level picks the look, with each lower bound
// inclusive: below 0.15 is clear, 0.15 up to but not including 0.95 is tinted, and from 0.95 it is
// solid.
TEST(GlassLook, TheTwoPreferencesMapToOneLook) {
    struct Case {
        const char* name;
        bool matchesMac;
        double level;
        GlassRendering look;
    };
    const std::vector<Case> cases = {
        {"matching at 0", true, 0, GlassRendering::systemDefault()},
        {"matching at 1", true, 1, GlassRendering::systemDefault()},
        {"just under clear", false, 0.1499, GlassRendering::clear()},
        {"zero", false, 0, GlassRendering::clear()},
        {"lowest tint", false, 0.15, GlassRendering::tinted(0.15)},
        {"highest tint", false, 0.9499, GlassRendering::tinted(0.9499)},
        {"solid from 0.95", false, 0.95, GlassRendering::solid()},
        {"one", false, 1, GlassRendering::solid()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GlassRendering(c.matchesMac, c.level), c.look);
    }
    // The level takes part in the comparison; without that, the tinted cases above would pass with
    // any level.
    EXPECT_NE(GlassRendering::tinted(0.5), GlassRendering::tinted(0.6));
}

// Finite numbers are clamped, so 1.5 gives 1 and -0.2 gives 0, while an infinite one gives 0 and
// not 1. Text may have spaces around it or a tab in front, but a trailing newline makes it
// unreadable and yields 0.
TEST(GlassTint, AnyGlobalValueReadsAsATintWithinZeroAndOne) {
    struct Case {
        const char* name;
        QVariant value;
        double tint;
    };
    const std::vector<Case> cases = {
        {"none", QVariant(), 0},
        {"0.35", QVariant(0.35), 0.35},
        {"1.5", QVariant(1.5), 1},
        {"-0.2", QVariant(-0.2), 0},
        {"true", QVariant(true), 1},
        {"spaced text", QVariant(QString(" 0.4 ")), 0.4},
        {"tabbed text", QVariant(QString("\t0.4")), 0.4},
        {"text ending in a newline", QVariant(QString("0.4\n")), 0},
        {"letters", QVariant(QString("abc")), 0},
        {"inf", QVariant(QString("inf")), 0},
        {"nan", QVariant(QString("nan")), 0},
        {"infinite number", QVariant(std::numeric_limits<double>::infinity()), 0},
        {"a date", QVariant(QDateTime::fromSecsSinceEpoch(0)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(GlassAppearance::tint(c.value), c.tint);
    }
}

// A real preferences file in a temporary configuration folder, as the standard store.
class StoredGlass : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        // Copied into a string because setenv may invalidate the pointer that getenv returned.
        previousConfig_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        // The variable is already changed when the store is reset and fetched again, so the store
        // opens in the temporary folder and not in the user's own configuration.
        GlassAppearance::setStandardDefaults(nullptr);
        defaults = GlassAppearance::standardDefaults();
    }
    void TearDown() override {
        GlassAppearance::setStandardDefaults(nullptr);
        // An unset variable and an empty one are different states, hence the optional and the
        // separate unset.
        if (previousConfig_) {
            setenv("XDG_CONFIG_HOME", previousConfig_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    void setLevel(double level) {
        defaults->setDouble(std::string(rawValue(RuzoviredSettings::Key::glassLevel)), level);
    }
    void setMatching(bool matching) {
        defaults->setBool(std::string(rawValue(RuzoviredSettings::Key::glassMatchesMac)), matching);
    }

    TempDir config;
    std::shared_ptr<UserDefaults> defaults;

  private:
    std::optional<std::string> previousConfig_;
};

TEST_F(StoredGlass, NothingStoredIsTheSystemDefaultLookFromTheConfigurationFile) {
    ASSERT_TRUE(defaults);
    EXPECT_EQ(GlassAppearance::storedRendering(), GlassRendering::systemDefault());
    // The level has no effect while matching is on, so matching is turned off first.
    setMatching(false);
    setLevel(0.5);
    EXPECT_EQ(GlassAppearance::storedRendering(), GlassRendering::tinted(0.5));
    EXPECT_TRUE(std::filesystem::exists(config / "ai.brenvale.ruzovired" / "defaults.json") ||
                !std::filesystem::is_empty(config.path()));
}

TEST_F(StoredGlass, ChangesEmitTheLookOnTheMainLoopNeverTwiceInARow) {
    setMatching(false);
    setLevel(0.5);
    std::vector<GlassRendering> seen;
    // The returned object must be kept: its destruction ends the delivery.
    auto subscription =
        GlassAppearance::storedRenderingChanges([&](GlassRendering look) { seen.push_back(look); });
    drainPostedEvents();
    EXPECT_TRUE(seen.empty()) << "nothing at subscription";

    // Even an unrelated key triggers a look at the preferences. With no earlier look to compare
    // against, the unchanged 0.5 is delivered.
    defaults->setString("ai.brenvale.ruzovired.unrelated", "x");
    EXPECT_TRUE(seen.empty()) << "delivered on a later turn of the main loop";
    drainPostedEvents();
    EXPECT_EQ(seen, std::vector<GlassRendering>{GlassRendering::tinted(0.5)}) << "the first always passes";

    setLevel(0.6);
    drainPostedEvents();
    // Both writes happen before the loop turns, so the delivery finds 0.1, which is clear, and the
    // tint of 0.2 is never seen. The later 0.05 is clear as well and is dropped as a repeat, like
    // the unrelated writes after it.
    setLevel(0.2);
    setLevel(0.1);
    drainPostedEvents();
    setLevel(0.05);
    drainPostedEvents();
    for (int i = 0; i < 5; ++i) {
        defaults->setInteger("ai.brenvale.ruzovired.unrelated", i);
    }
    drainPostedEvents();
    EXPECT_EQ(seen, (std::vector<GlassRendering>{GlassRendering::tinted(0.5), GlassRendering::tinted(0.6),
                                                 GlassRendering::clear()}));
}

TEST_F(StoredGlass, NothingArrivesAfterTheSubscriptionEnds) {
    int seen = 0;
    {
        // A first look passes even when it equals the default, so a subscription that outlived
        // this block would raise the count to 1.
        auto subscription = GlassAppearance::storedRenderingChanges([&](GlassRendering) { ++seen; });
        setLevel(0.3);
    }
    drainPostedEvents();
    EXPECT_EQ(seen, 0) << "a change posted before the end is dropped too";
}

TEST(ReduceTransparency, TheOverrideWinsOverTheCompositorProbeAndChangesArePublished) {
    bool compositorAbsent = true;
    // The probe refers to a local variable, so it has to be removed before the test returns.
    HaloMaterial::setCompositorAbsentProbe([&] { return compositorAbsent; });
    std::vector<bool> published;
    auto connection = QObject::connect(&HaloMaterial::changes(), &HaloMaterial::reduceTransparencyChanged,
                                       [&](bool reduce) { published.push_back(reduce); });
    EXPECT_TRUE(HaloMaterial::effectiveReduceTransparency());
    compositorAbsent = false;
    HaloMaterial::displayOptionsChanged();
    HaloMaterial::setReduceTransparencyOverride(true);
    HaloMaterial::displayOptionsChanged();
    // Three calls give two entries: the compositor's return publishes false, the override
    // publishes true, and the effective value does not change after that.
    EXPECT_EQ(published, (std::vector<bool>{false, true})) << "the override holds at a later notification";

    HaloMaterial::setReduceTransparencyOverride(std::nullopt);
    HaloMaterial::setCompositorAbsentProbe(nullptr);
    EXPECT_FALSE(HaloMaterial::effectiveReduceTransparency()) << "no probe: never reduced";
    QObject::disconnect(connection);
}

}  // namespace
}  // namespace ruzovired
