/*
 * Checks how the match switch and the glass level of the settings together pick a rendering. Each
 * table row fills a default settings value with one switch state and one level, then compares the
 * rule's answer with the expected rendering.
 */
#include <gtest/gtest.h>

#include <string>

#include "settings/window/SettingsGlassRule.h"

namespace ruzovired {
namespace {

struct SettingsGlassCase {
    const char* name;
    bool matchesMac;
    double level;
    GlassRendering expected;
};

class SettingsGlassRuleTest : public ::testing::TestWithParam<SettingsGlassCase> {};

TEST_P(SettingsGlassRuleTest, followsTheMatchSwitchThenTheLevelBounds) {
    RuzoviredSettings settings;
    settings.glassMatchesMac = GetParam().matchesMac;
    settings.glassLevel = GetParam().level;
    EXPECT_EQ(SettingsGlassRule::glass(settings), GetParam().expected);
}

// The levels sit on the edges: 0.95 is already solid, 0.15 is still tinted and 0.149 is clear. The
// first row's 1.0 lies past the solid bound, yet the switch decides first.
INSTANTIATE_TEST_SUITE_P(
    Levels, SettingsGlassRuleTest,
    ::testing::Values(SettingsGlassCase{"matchWinsOverSolid", true, 1.0, GlassRendering::systemDefault()},
                      SettingsGlassCase{"solidFromNinetyFive", false, 0.95, GlassRendering::solid()},
                      SettingsGlassCase{"tintedAtFifteen", false, 0.15, GlassRendering::tinted(0.15)},
                      SettingsGlassCase{"clearJustBelowFifteen", false, 0.149, GlassRendering::clear()},
                      SettingsGlassCase{"tintedBetween", false, 0.5, GlassRendering::tinted(0.5)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ruzovired
