/*
 * Checks the snapshot catalogue as a whole and then the settings window's share of it. Some tests
 * compare plain data, such as names, widths, model lines and control titles, with tables written
 * out here; others build a scene's view or render its picture and inspect the live widgets. Most
 * settings tests start from the scene list or pick one entry by name, and an unknown name comes
 * back as an empty optional that fails the test. The reduce-transparency override and
 * XDG_DATA_HOME belong to the whole run, so a test that changes one has to undo it for the tests
 * after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include "app/snapshot/SceneRenderingChecks.h"
#include "appearance/AppearanceService.h"
#include "chrome/PaletteLabel.h"
#include "common/TempDir.h"
#include "halo/glass/HaloMaterial.h"
#include "settings/calendars/VisibleCalendarRow.h"
#include "settings/calendars/VisibleCalendarsCard.h"
#include "settings/login/LoginItemModel.h"
#include "settings/scenes/SettingsSceneView.h"
#include "settings/scenes/SettingsSplitScenes.h"
#include "snapshot/Snapshot.h"

namespace ruzovired {
namespace {

// This line and the sidebar line open the model lines of each worked scene, in this order, so the
// table of worked scenes lists only what follows them.
const char* const settingsTitleLine =
    "window title: Orvik Settings \u00b7 opened by Settings\u2026 while Halo is on";
const char* const settingsSidebarLine =
    "sidebar: Meetings \u00b7 General \u00b7 Appearance \u00b7 Recording \u00b7 Notifications \u00b7 Storage "
    "\u00b7 Account \u00b7 Software Update";
// Two tests expect this text: the light recording scene and the menu line built straight from the
// fixture devices. A change to those devices has to be made here as well. The literals join into
// one string, with one divider before the real devices and another before the virtual one.
const char* const settingsFixedMicrophoneLine =
    "microphone menu: Automatic (follows your computer) | \u2014 | Built-in Audio Analog Stereo | AirPods "
    "Pro | "
    "\u2014 | Microsoft Teams Audio";

// Searches the list from the start and returns a copy of the first match, so the caller's surface
// does not depend on the list it came from.
std::optional<Snapshot::Surface> settingsSurfaceNamed(const std::string& name) {
    for (auto& surface : SettingsSplitScenes::surfaces()) {
        if (surface.name == name) {
            return surface;
        }
    }
    // An unknown or renamed scene ends here, which is why callers assert has_value() before they
    // dereference the result.
    return std::nullopt;
}

// Finds the scene description, not the surface made from it; SettingsSplitScenes::surface() turns
// it into one whose view can be built.
std::optional<SettingsSplitScenes::Scene> settingsSceneNamed(const std::string& name) {
    for (auto& scene : SettingsSplitScenes::scenes()) {
        if (scene.name == name) {
            return scene;
        }
    }
    return std::nullopt;
}

// Sets the run's reduce-transparency override for one test and clears it after.
class SettingsOverrideScope {
  public:
    explicit SettingsOverrideScope(std::optional<bool> value) {
        HaloMaterial::setReduceTransparencyOverride(value);
    }
    // Clears the override instead of putting back an earlier value, so scopes must not be nested:
    // the inner one would end the outer one's effect too early.
    ~SettingsOverrideScope() { HaloMaterial::setReduceTransparencyOverride(std::nullopt); }
    // A copy would clear the override when it died, while the first scope was still meant to hold
    // it.
    SettingsOverrideScope(const SettingsOverrideScope&) = delete;
    SettingsOverrideScope& operator=(const SettingsOverrideScope&) = delete;
};

TEST(SnapshotCatalogueWhole, HasUniqueNamesAndTheWidthsOfEveryGroup) {
    const auto surfaces = Snapshot::surfaces();
    std::set<std::string> names;
    std::map<double, int> byWidth;
    for (const auto& surface : surfaces) {
        // insert() reports false for a name already in the set, so the second surface of that name
        // is the one reported. Lookups by name rely on this, since they stop at the first match.
        EXPECT_TRUE(names.insert(surface.name).second) << surface.name << " appears twice";
        ++byWidth[surface.pngWidth];
    }
    EXPECT_EQ(surfaces.size(), 166U);
    // Number of surfaces for each picture width. The counts add up to the total above (16 + 21 +
    // 50 + 16 + 46 + 14 + 1 + 2 = 166), so a new surface changes both. The maps must be equal, so
    // a width not listed here fails too.
    const std::map<double, int> expectedByWidth{{600, 16}, {550, 21}, {520, 50}, {436, 16},
                                                {760, 46}, {324, 14}, {1174, 1}, {320, 2}};
    EXPECT_EQ(byWidth, expectedByWidth);
}

// Every text a surface shows or names for a screen reader: labels, buttons and accessible names.
std::vector<QString> catalogueSurfaceTexts(QWidget& root) {
    std::vector<QString> texts;
    auto widgets = root.findChildren<QWidget*>();
    // findChildren() returns descendants at every depth but not the widget it is called on, so the
    // root is added by hand to have its own texts checked.
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        // Tooltips and accessible descriptions are gathered too. Unset properties add empty
        // strings, which do no harm because no foreign word is found in them. Text that a widget
        // paints without putting it in one of these properties is not seen.
        texts.push_back(widget->accessibleName());
        texts.push_back(widget->accessibleDescription());
        texts.push_back(widget->toolTip());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts.push_back(label->text());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            texts.push_back(button->text());
        }
    }
    return texts;
}

// Looks only at the texts of the live widgets, not at the model lines, which is why lines such as
// "macOS 26: yes" can stand in the catalogue while the same word on a label fails.
TEST(SnapshotCatalogueWhole, SpeaksInTheWordsOfALinuxDesktop) {
    struct ForeignWord {
        const char* word;
        const char* why;
    };
    const std::vector<ForeignWord> foreignWords{
        {"menu bar", "a Linux panel has a tray"},
        {"Login Items", "a Linux desktop has startup applications"},
        {"FaceTime", "no FaceTime on Linux"},
        {"Privacy", "the sound settings grant the microphone"},
        {"Accessibility", "no desktop setting reduces transparency"},
        {"System Settings", "a Linux desktop has its own settings"},
        {"MacBook", "a Linux sound server names its own devices"},
        {"/Volumes", "removable disks mount under /media or /run/media"},
        {"macOS", "this is a Linux application"},
    };
    for (const auto& surface : Snapshot::surfaces()) {
        const auto view = surface.view();
        ASSERT_NE(view, nullptr) << surface.name;
        for (const QString& text : catalogueSurfaceTexts(*view)) {
            for (const auto& foreign : foreignWords) {
                // A substring match that ignores case: "Open Menu Bar" fails on "menu bar", and a
                // listed word inside a longer one counts as well.
                EXPECT_FALSE(text.contains(QString::fromUtf8(foreign.word), Qt::CaseInsensitive))
                    << surface.name << " shows \"" << text.toStdString() << "\": " << foreign.why;
            }
        }
    }
}

TEST(SettingsSplitScenes, RunInOrderFromGeneralDarkToMeetingsGlassDarkBetweenTheChecklistAndTheMenu) {
    const auto scenes = SettingsSplitScenes::surfaces();
    ASSERT_EQ(scenes.size(), 46U);
    EXPECT_EQ(scenes.front().name, "settings-split-general-dark");
    EXPECT_EQ(scenes.back().name, "settings-split-meetings-glass-dark");
    for (const auto& scene : scenes) {
        EXPECT_EQ(scene.pngWidth, 760) << scene.name;
    }
    const auto all = Snapshot::surfaces();
    // Finds where the settings scenes begin in the whole catalogue. If the name is missing, the
    // index stops at all.size() and the upper bound check below fails.
    std::size_t first = 0;
    while (first < all.size() && all[first].name != "settings-split-general-dark") {
        ++first;
    }
    // Both bounds must hold before the neighbours are read: the first makes first - 1 valid, the
    // second first + 46. With the block starting at 100, its 46 scenes fill 100 to 145, so 99 must
    // be the checklist scene and 146 a menu scene.
    ASSERT_GT(first, 0U);
    ASSERT_LT(first + 46, all.size());
    EXPECT_EQ(all[first - 1].name, "halo-checklist-error");
    // rfind() with position 0 can match only at the start, so this is a prefix test; the menu
    // scene may have any ending.
    EXPECT_EQ(all[first + 46].name.rfind("halo-menu", 0), 0U) << all[first + 46].name;
}

TEST(SettingsSplitScenes, WorkedScenesCarryTheirLinesAndTitles) {
    struct WorkedScene {
        const char* name;
        std::vector<std::string> linesAfterSidebar;
        std::vector<std::string> titles;
    };
    const std::vector<WorkedScene> workedScenes{
        {"settings-split-appearance-glass-reduce-transparency-dark",
         {"selected pane: Appearance \u00b7 scheme: dark",
          "glass: match mac false level 0.3 \u00b7 reduce transparency: on",
          "open at login: not registered \u00b7 call detection: on \u00b7 macOS 26: yes",
          "window glass: solid"},
         {}},
        {"settings-split-recording-light",
         {"selected pane: Recording \u00b7 scheme: light",
          "glass: match mac true level 0.5 \u00b7 reduce transparency: default",
          "open at login: not registered \u00b7 call detection: on \u00b7 macOS 26: no",
          settingsFixedMicrophoneLine},
         {}},
        {"settings-split-meetings-glass-dark",
         {"selected pane: Meetings \u00b7 scheme: dark",
          "glass: match mac false level 0.15 \u00b7 reduce transparency: default",
          "open at login: not registered \u00b7 call detection: on \u00b7 macOS 26: no",
          "window glass: tinted 0.15", "meetings list: hover"},
         {}},
        {"settings-split-storage-light",
         {"selected pane: Storage \u00b7 scheme: light",
          "glass: match mac true level 0.5 \u00b7 reduce transparency: default",
          "open at login: not registered \u00b7 call detection: on \u00b7 macOS 26: no"},
         {"Change\u2026", "Reset to default", "Reveal in Files", "Choose\u2026"}},
        {"settings-split-general-glass-clear-dark",
         {"selected pane: General \u00b7 scheme: dark",
          "glass: match mac false level 0.0 \u00b7 reduce transparency: default",
          "open at login: not registered \u00b7 call detection: on \u00b7 macOS 26: no",
          "window glass: clear 0.0"},
         {"Meetings\u2026"}},
        {"settings-split-meetings-quiet-today-light",
         {"selected pane: Meetings \u00b7 scheme: light",
          "glass: match mac true level 0.5 \u00b7 reduce transparency: default",
          "open at login: not registered \u00b7 call detection: on \u00b7 macOS 26: no",
          "meetings list: quietToday"},
         {}},
    };
    for (const auto& worked : workedScenes) {
        const auto surface = settingsSurfaceNamed(worked.name);
        ASSERT_TRUE(surface.has_value()) << worked.name;
        std::vector<std::string> lines{settingsTitleLine, settingsSidebarLine};
        lines.insert(lines.end(), worked.linesAfterSidebar.begin(), worked.linesAfterSidebar.end());
        // Whole vectors are compared, so a line that is missing, added or out of order fails.
        // Scenes that match the system glass have no "window glass" line in the table, while the
        // others have one after the "open at login" line.
        EXPECT_EQ(surface->modelLines, lines) << worked.name;
        EXPECT_EQ(surface->controlTitles, worked.titles) << worked.name;
    }
}

TEST(SettingsSplitScenes, OnlyScenesThatLeaveTheSystemGlassSayHowTheWindowGlassDraws) {
    for (const auto& scene : SettingsSplitScenes::scenes()) {
        const auto lines = SettingsSplitScenes::modelLines(scene);
        const bool hasGlassLine = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            // The prefix has to include "window", because each worked scene also has a line
            // starting with "glass: " whatever its glass setting is.
            return line.rfind("window glass: ", 0) == 0;
        });
        EXPECT_EQ(hasGlassLine, !scene.glassMatchesMac) << scene.name;
    }
}

TEST(SettingsSplitScenes, TheRunsReduceTransparencyMakesGlassSolidButLeavesTheSceneWordAtDefault) {
    // Must be set before the surface is looked up, because modelLines is data the surface already
    // carries when it is read below.
    SettingsOverrideScope scope(true);
    const auto surface = settingsSurfaceNamed("settings-split-general-glass-clear-light");
    ASSERT_TRUE(surface.has_value());
    // Guards the fixed indexes below. The order is title, sidebar, pane, glass settings, login and
    // window glass, so 3 holds the scene's own setting and 5 the glass that results. Without the
    // override this level of 0.0 would give "clear 0.0".
    ASSERT_EQ(surface->modelLines.size(), 6U);
    EXPECT_EQ(surface->modelLines[3], "glass: match mac false level 0.0 \u00b7 reduce transparency: default");
    EXPECT_EQ(surface->modelLines[5], "window glass: solid");
}

TEST(SettingsSplitScenes, WindowGlassLineTakesTheFirstRuleThatApplies) {
    struct GlassCase {
        const char* name;
        bool matchesMac;
        double level;
        bool reduceTransparency;
        const char* line;
    };
    // The rows pin the order of the rules. Reduced transparency wins even over the system glass,
    // then the system glass wins over the level. After that, levels below 0.15 are clear, those
    // from 0.15 up to but not including 0.95 are tinted, and the rest are solid. So 0.149 gives
    // "clear 0.149", unrounded, and 0.15 gives "tinted 0.15".
    const std::vector<GlassCase> glassCases{
        {"clear at zero", false, 0, false, "window glass: clear 0.0"},
        {"just below the clear bound", false, 0.149, false, "window glass: clear 0.149"},
        {"tinted from the clear bound", false, 0.15, false, "window glass: tinted 0.15"},
        {"tinted in the middle", false, 0.6, false, "window glass: tinted 0.6"},
        {"solid from the solid bound", false, 0.95, false, "window glass: solid"},
        {"solid at one", false, 1, false, "window glass: solid"},
        {"reduced transparency at any level", false, 0.15, true, "window glass: solid"},
        {"reduced transparency over the system glass", true, 0.5, true, "window glass: solid"},
        {"the system glass", true, 0.5, false, "window glass: match my mac"},
    };
    for (const auto& glass : glassCases) {
        EXPECT_EQ(
            SettingsSplitScenes::windowGlassLine(glass.matchesMac, glass.level, glass.reduceTransparency),
            glass.line)
            << glass.name;
    }
}

TEST(SettingsSplitScenes, MicrophoneMenuLineListsRealThenVirtualDevicesEachAfterADivider) {
    struct MicrophoneCase {
        const char* name;
        std::vector<InputDevice> devices;
        std::string line;
    };
    // A divider belongs to the group after it, so an empty group leaves none behind: no devices
    // give no divider, virtual devices alone give one, and the fixture with both kinds gives two.
    const std::vector<MicrophoneCase> microphoneCases{
        {"no devices", {}, "microphone menu: Automatic (follows your computer)"},
        {"only virtual devices",
         {{1, "a", "Loopback", false, true}, {2, "b", "Null Output", false, true}},
         "microphone menu: Automatic (follows your computer) | \u2014 | Loopback | Null Output"},
        {"the fixed devices", SettingsSplitScenes::recordingFixtureDevices(), settingsFixedMicrophoneLine},
    };
    for (const auto& microphone : microphoneCases) {
        EXPECT_EQ(SettingsSplitScenes::microphoneMenuLine(microphone.devices), microphone.line)
            << microphone.name;
    }
}

TEST(SettingsSplitScenes, TheGeneralScenesShowTheLoginItemOff) {
    for (const auto* name : {"settings-split-general-dark", "settings-split-general-light"}) {
        const auto scene = settingsSceneNamed(name);
        ASSERT_TRUE(scene.has_value()) << name;
        // The view has to stay in this local, since the settings pointer below refers to the
        // object it owns.
        const auto view = SettingsSplitScenes::surface(*scene).view();
        auto* settings = dynamic_cast<SettingsSceneView*>(view.get());
        ASSERT_NE(settings, nullptr) << name;
        const auto* login = settings->host().loginItem();
        ASSERT_NE(login, nullptr) << name;
        EXPECT_FALSE(login->isEnabled()) << name;
    }
}

TEST(SettingsSplitScenes, ShownAsAPictureTheCalendarsCardKeepsTheStateItWasGiven) {
    struct Case {
        const char* name;
        // Points to the accessor of the one body that should be showing, so the same loop can
        // serve the loading and the not connected scenes.
        QWidget& (VisibleCalendarsCard::*body)() const;
    };
    const Case cases[] = {
        {"settings-split-meetings-calendars-loading-light", &VisibleCalendarsCard::placeholder},
        {"settings-split-meetings-calendars-loading-dark", &VisibleCalendarsCard::placeholder},
        {"settings-split-meetings-calendars-not-connected-light", &VisibleCalendarsCard::notConnectedRow},
        {"settings-split-meetings-calendars-not-connected-dark", &VisibleCalendarsCard::notConnectedRow},
    };
    for (const auto& c : cases) {
        const auto surface = settingsSurfaceNamed(c.name);
        ASSERT_TRUE(surface.has_value()) << c.name;
        // Shown as the writer shows a picture: the window's load on showing must not run.
        const auto view = surface->view();
        // Set before show(), so that the widget goes through showing and layout without a window
        // appearing on the screen.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        AppearanceService::setSnapshotRendering(view.get(), true);
        view->show();
        // Delivers what showing has posted, so a state change queued by it would happen before the
        // card is examined and not go unnoticed.
        QCoreApplication::sendPostedEvents();
        const auto* card = view->findChild<VisibleCalendarsCard*>();
        ASSERT_NE(card, nullptr) << c.name;
        for (QWidget* body : {&card->placeholder(), &card->notConnectedRow(), &card->failedRow()}) {
            // Exactly one of the three bodies may be showing, and it must be the expected one; the
            // failed row is in the list only to prove it stays hidden. isHidden() is used because
            // isVisible() would also depend on the parents.
            EXPECT_EQ(!body->isHidden(), body == &(card->*c.body)()) << c.name;
        }
        view->hide();
    }
}

// Every calendar row keeps the room its layout asks for, so a note ends 10 points above the
// divider under it as the name of a row without a note does; a pane too crowded for the card and
// the meetings list below it takes the room from the list.
TEST(SettingsSplitScenes, EveryCalendarRowKeepsItsSpacingUnderItsNote) {
    // Counts the notes measured, so the test cannot pass merely because no scene showed one.
    int notes = 0;
    for (const auto& surface : SettingsSplitScenes::surfaces()) {
        if (surface.name.find("calendars") == std::string::npos) {
            continue;
        }
        SCOPED_TRACE(surface.name);
        // The rows are measured inside the callback, on the view being rendered, so their heights
        // are those of the picture.
        Snapshot::pngData(surface, [&](QWidget& view) {
            for (const auto* row : view.findChildren<VisibleCalendarRow*>()) {
                if (!row->isVisible()) {
                    continue;
                }
                const auto name = row->name().text().toStdString();
                // A row lower than its minimum hint has been squeezed by a crowded pane, which
                // would eat into the spacing before anything else looked wrong.
                EXPECT_GE(row->height(), row->minimumSizeHint().height()) << name;
                const auto& note = row->note();
                if (note.isHidden()) {
                    continue;
                }
                ++notes;
                // Maps the note's bottom edge into the row's coordinates and takes it from the
                // row's height. In a row 60 high, a note ending at 50 leaves 10 and passes; one
                // ending at 51 leaves 9 and fails.
                EXPECT_GE(row->height() - note.mapTo(row, QPoint(0, note.height())).y(), 10) << name;
            }
        });
    }
    EXPECT_GT(notes, 0) << "no scene showed a calendar note";
}

TEST(SettingsSplitScenes, RenderingTheStorageSceneCreatesNoDefaultRecordingsFolder) {
    testing::TempDir data;
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied before setenv(), which may invalidate the pointer from getenv(). Afterwards the
    // pointer is only compared with null, to tell a variable that was unset from one that was set
    // to an empty string.
    const std::string kept = previous != nullptr ? previous : "";
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    const auto surface = settingsSurfaceNamed("settings-split-storage-light");
    ASSERT_TRUE(surface.has_value());
    EXPECT_TRUE(Snapshot::pngData(*surface).has_value());
    // The directory must have no entries at all, so anything the rendering leaves under the data
    // home fails, not only a recordings folder. The picture is required above, so the check cannot
    // pass because nothing was drawn.
    EXPECT_TRUE(std::filesystem::is_empty(data.path()));
    if (previous != nullptr) {
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(SettingsSplitScenes, EachSceneRendersTwiceItsWidthTheSameBytesAndTextThatFits) {
    // Takes the whole list, so a scene added to the settings scenes is covered without a change
    // here.
    expectScenesRenderTwiceTheirWidthIdenticallyWithTextThatFits(SettingsSplitScenes::surfaces());
}

}  // namespace
}  // namespace ruzovired
