/*
 * Pins down the order of work in RuzoviredSettingsStore::set(): it starts from the stored
 * preferences, changes one field, publishes the result, saves it and then tells the owner. Tests
 * compare three views of the settings: the store's published value, the document behind it and
 * what the owner callback received. Assigning a whole value only publishes it, so the next set()
 * loses it again. A store built from a plain value keeps everything in memory but follows the same
 * rule for anchors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TempDir.h"
#include "common/TextFiles.h"
#include "settings/JsonUserDefaults.h"
#include "settings/store/RuzoviredSettingsStore.h"

namespace ruzovired {
namespace {

const std::map<std::string, HaloAnchor> kTwoDisplayAnchors = {
    {"display-a", HaloAnchor{0.25, 0.1}},
    {"display-b", HaloAnchor{0.75, 0.2}},
};

// A live store over a real document in a temporary folder, recording what its owner is told.
class RuzoviredSettingsStoreTest : public ::testing::Test {
  protected:
    // Writes straight to the document and bypasses any store, as another part of the program might
    // do.
    void storeCustomAnchors() {
        auto stored = RuzoviredSettings::load(defaults);
        stored.haloPosition = HaloPosition::custom;
        stored.haloAnchors = kTwoDisplayAnchors;
        stored.save(defaults);
    }

    RuzoviredSettingsStore makeStore() {
        // Returned as a temporary, so the store is built directly in the caller's variable and is
        // neither copied nor moved. The callback also loads the document at the moment it is
        // called, which shows whether saving came first.
        return RuzoviredSettingsStore(defaults, [this](const RuzoviredSettings& value) {
            told.push_back(value);
            storedWhenTold.push_back(RuzoviredSettings::load(defaults));
        });
    }

    testing::TempDir folder;
    std::filesystem::path file = folder / "defaults.json";
    JsonUserDefaults defaults{file};
    std::vector<RuzoviredSettings> told;
    std::vector<RuzoviredSettings> storedWhenTold;
};

struct PresetCase {
    const char* name;
    HaloPosition chosen;
    bool anchorsKept;
};

class RuzoviredSettingsStorePositionTest : public RuzoviredSettingsStoreTest,
                                           public ::testing::WithParamInterface<PresetCase> {};

// The document starts with custom and two anchors. Any of the three presets empties the anchors in
// the published value, in the file and in what the owner is told; choosing custom again keeps
// both.
TEST_P(RuzoviredSettingsStorePositionTest, choosingAPositionKeepsAnchorsOnlyForCustom) {
    storeCustomAnchors();
    auto store = makeStore();
    store.set(&RuzoviredSettings::haloPosition, GetParam().chosen);

    const auto expected = GetParam().anchorsKept ? kTwoDisplayAnchors : std::map<std::string, HaloAnchor>{};
    EXPECT_EQ(store.settings().haloPosition, GetParam().chosen);
    EXPECT_EQ(store.settings().haloAnchors, expected);
    EXPECT_EQ(RuzoviredSettings::load(JsonUserDefaults(file)).haloAnchors, expected);
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0].haloAnchors, expected);
}

INSTANTIATE_TEST_SUITE_P(Positions, RuzoviredSettingsStorePositionTest,
                         ::testing::Values(PresetCase{"topLeft", HaloPosition::topLeft, false},
                                           PresetCase{"topCentre", HaloPosition::topCentre, false},
                                           PresetCase{"topRight", HaloPosition::topRight, false},
                                           PresetCase{"custom", HaloPosition::custom, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The store exists before the anchors are written, so its published value is out of date when
// set() runs. If it saved that value with one field changed, custom and both anchors would be
// overwritten with the old state.
TEST_F(RuzoviredSettingsStoreTest, aWriteStartsFromTheStoredPreferencesSoAnchorsSavedElsewhereSurvive) {
    auto store = makeStore();
    EXPECT_EQ(store.settings().haloPosition, HaloPosition::topCentre);
    storeCustomAnchors();

    store.set(&RuzoviredSettings::notifySounds, true);

    EXPECT_EQ(store.settings().haloPosition, HaloPosition::custom);
    EXPECT_EQ(store.settings().haloAnchors, kTwoDisplayAnchors);
    EXPECT_TRUE(store.settings().notifySounds);
    const auto reread = RuzoviredSettings::load(JsonUserDefaults(file));
    EXPECT_EQ(reread.haloAnchors, kTwoDisplayAnchors);
    EXPECT_TRUE(reread.notifySounds);
}

TEST_F(RuzoviredSettingsStoreTest, anEqualValueStillSavesAndNotifiesOnceWithoutRewritingTheFile) {
    auto store = makeStore();
    store.set(&RuzoviredSettings::showElapsed, false);
    // Taken after the first set(), so the file already holds this value. Replacing the file would
    // give it a new inode, so an equal number afterwards means it was left in place.
    const auto inodeBefore = testing::inodeOf(file);
    told.clear();
    int announcements = 0;
    const auto observation = UserDefaults::observeChanges([&announcements] { ++announcements; });

    store.set(&RuzoviredSettings::showElapsed, false);

    EXPECT_GT(announcements, 0) << "every preference is saved again";
    EXPECT_EQ(told.size(), 1U);
    EXPECT_EQ(testing::inodeOf(file), inodeBefore);
}

TEST_F(RuzoviredSettingsStoreTest, theOwnerIsToldTheWholeValueAfterItWasSaved) {
    auto store = makeStore();
    store.set(&RuzoviredSettings::glassLevel, GlassLevel(0.25));

    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0], store.settings());
    // What the document held during the callback equals what the callback was given, so the save
    // was finished by then.
    EXPECT_EQ(storedWhenTold[0], told[0]);
    EXPECT_DOUBLE_EQ(told[0].glassLevel.value(), 0.25);
}

TEST_F(RuzoviredSettingsStoreTest, theValueIsPublishedBeforeItIsSaved) {
    auto store = makeStore();
    std::vector<bool> storedAtPublication;
    // Loads the document from inside the signal. notifyStuck starts as true, so still reading true
    // there shows that the new false has been published but not yet saved.
    QObject::connect(&store, &RuzoviredSettingsStore::settingsChanged,
                     [&] { storedAtPublication.push_back(RuzoviredSettings::load(defaults).notifyStuck); });

    store.set(&RuzoviredSettings::notifyStuck, false);

    ASSERT_EQ(storedAtPublication.size(), 1U);
    EXPECT_TRUE(storedAtPublication[0]) << "observers see the change before it is stored";
    EXPECT_FALSE(store.settings().notifyStuck);
}

TEST_F(RuzoviredSettingsStoreTest, assigningTheWholeValueOnlyPublishesAndTheNextWriteDiscardsIt) {
    auto store = makeStore();
    RuzoviredSettings assigned;
    assigned.autoUpdate = true;
    store.setSettings(assigned);

    EXPECT_TRUE(store.settings().autoUpdate);
    EXPECT_FALSE(RuzoviredSettings::load(defaults).autoUpdate);
    EXPECT_TRUE(told.empty());

    // set() begins again from the document, where autoUpdate is still false, so the value that was
    // only assigned disappears although another field is being written.
    store.set(&RuzoviredSettings::notifySounds, true);
    EXPECT_FALSE(store.settings().autoUpdate);
}

TEST_F(RuzoviredSettingsStoreTest, aBindingReadsThePublishedFieldAndWritesThroughTheStore) {
    auto store = makeStore();
    auto appearance = store.binding(&RuzoviredSettings::appearance);
    EXPECT_EQ(appearance.get(), RuzoviredAppearance::system);

    appearance.set(RuzoviredAppearance::dark);

    EXPECT_EQ(appearance.get(), RuzoviredAppearance::dark);
    EXPECT_EQ(RuzoviredSettings::load(defaults).appearance, RuzoviredAppearance::dark);
    EXPECT_EQ(told.size(), 1U);
}

// Built from a value instead of a document, so no change to the user defaults is announced.
// Setting notifySounds keeps the anchors because the position is still custom; choosing topRight
// then drops them, just as in a live store.
TEST(RuzoviredSettingsFixedStore, writesOnlyItsPublishedValueAndStillDropsAnchorsForAPreset) {
    int announcements = 0;
    const auto observation = UserDefaults::observeChanges([&announcements] { ++announcements; });
    RuzoviredSettings start;
    start.haloPosition = HaloPosition::custom;
    start.haloAnchors = kTwoDisplayAnchors;
    RuzoviredSettingsStore store(start);

    store.binding(&RuzoviredSettings::notifySounds).set(true);
    EXPECT_TRUE(store.settings().notifySounds);
    EXPECT_EQ(store.settings().haloAnchors, kTwoDisplayAnchors);

    store.set(&RuzoviredSettings::haloPosition, HaloPosition::topRight);
    EXPECT_TRUE(store.settings().haloAnchors.empty());
    EXPECT_EQ(announcements, 0);
}

}  // namespace
}  // namespace ruzovired
