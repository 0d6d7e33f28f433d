/*
 * Builds a fixed catalogue of Settings window scenes and turns each into a snapshot surface. Small
 * append functions fill one vector with scene values; surface() then pairs a scene with a closure
 * that builds its view later and with text worked out at once. When the closure runs, the scene
 * becomes a set of host dependencies, the host makes the window, and glass and colour scheme are
 * applied last. Picture and text come from the same scene value along separate paths, so a new
 * field may have to be handled in both.
 */
#include "settings/scenes/SettingsSplitScenes.h"

#include <charconv>
#include <utility>

#include <QtWidgets/QScrollArea>

#include "appearance/AppearanceService.h"
#include "halo/glass/GlassRendering.h"
#include "halo/glass/HaloMaterial.h"
#include "library/model/LibraryWindowModel.h"
#include "settings/panes/AccountInfo.h"
#include "settings/panes/RecordingPaneText.h"
#include "settings/scenes/SettingsSceneView.h"
#include "settings/scenes/SnapshotLoginItem.h"
#include "settings/storage/RecordingsFolderChanger.h"
#include "settings/window/SettingsPaneStyle.h"
#include "settings/window/SettingsSplitWindow.h"
#include "settings/window/SettingsWindow.h"
#include "support/BundleIdentifier.h"
#include "support/XdgPaths.h"

namespace ruzovired {
namespace {

// Passed to each surface as its width. The view is not resized to it here, so it has to agree with
// the width the window gives itself.
constexpr double settingsSceneWidth = 760;

// The shortest text that reads back as the same value, always with a fractional part.
std::string settingsSceneReal(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code of to_chars is not looked at.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    // A whole value comes out without a point: 1 gives "1" and becomes "1.0", 0 becomes "0.0",
    // while 0.15 stays as it is. Text with an exponent is left alone, because ".0" after the
    // exponent would not read back as a number.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

// The word goes into the model lines and also ends the names made by settingsSceneName, so
// changing it renames those scenes.
const char* settingsSceneSchemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? "dark" : "light";
}

std::string settingsSceneLoginText(LoginItemStatus status) {
    switch (status) {
        case LoginItemStatus::enabled:
            return "on";
        case LoginItemStatus::notFound:
            return "not found";
        // Leaves the switch for the shared return below, which also answers for a value outside
        // the enum.
        case LoginItemStatus::notRegistered:
            break;
    }
    return "not registered";
}

// Only the scheme, the recordings folder and the two glass values vary by scene; the rest is the
// same for all. The arguments are positional and many are plain booleans, so a swapped pair would
// still compile. isMacOS26 has no place here: it shows up in the model lines alone.
RuzoviredSettings settingsSceneValues(const SettingsSplitScenes::Scene& scene) {
    std::optional<RecordingsFolderChoice> folder;
    if (scene.recordingsFolder) {
        folder = RecordingsFolderChoice::fromURL(*scene.recordingsFolder);
    }
    return RuzoviredSettings(
        true, std::nullopt, true,
        scene.scheme == ColorScheme::dark ? RuzoviredAppearance::dark : RuzoviredAppearance::light, true,
        HaloPosition::topCentre, {}, MeetingStartPolicy::ask, true, true, true, true, false, 40'000'000'000,
        false, std::move(folder), scene.glassMatchesMac, scene.glassLevel);
}

// The default folder as the live changer would name it, worked out without creating anything.
std::filesystem::path settingsSceneDefaultRoot() {
    // With no data home the path starts at /nonexistent, so the function still returns a full path
    // and has no failure for the changer to handle.
    const auto data = xdg::dataHome();
    return data.value_or(std::filesystem::path("/nonexistent")) / kBundleIdentifier / "recordings";
}

// Every folder is a writable local directory; nothing is asked of the file system.
RecordingsFolderProbe settingsSceneProbe() {
    // Since the answers don't depend on the path, a scene may name a folder that this machine
    // doesn't have and still show it as usable.
    RecordingsFolderProbe probe;
    probe.isDirectory = [](const std::filesystem::path&) { return true; };
    probe.isWritable = [](const std::filesystem::path&) { return true; };
    probe.isReadOnlyVolume = [](const std::filesystem::path&) { return false; };
    probe.isLocalVolume = [](const std::filesystem::path&) { return true; };
    probe.resolveBookmark = [](const std::vector<std::uint8_t>&) -> std::optional<std::filesystem::path> {
        return std::nullopt;
    };
    return probe;
}

std::unique_ptr<RecordingsFolderChanger> settingsSceneFolderChanger(RuzoviredSettingsStore& store,
                                                                    LibraryWindowModel&) {
    RecordingsFolderChanger::Dependencies deps;
    deps.defaultRoot = &settingsSceneDefaultRoot;
    deps.probe = settingsSceneProbe();
    deps.isLive = [] { return false; };
    deps.isRecordingNow = [] { return false; };
    // Answers like a cancelled dialog, so change() returns right after asking and no plan is made.
    deps.pickFolder = [](const std::filesystem::path&) -> std::optional<std::filesystem::path> {
        return std::nullopt;
    };
    deps.rebuild = [] {};
    return std::make_unique<RecordingsFolderChanger>(store, std::move(deps));
}

// The fixture's list scrolls within the pane as the library's does; the window shows its top.
QWidget* settingsSceneMeetingsList(MeetingsListFixture::Scene fixture) {
    // scrollsRows must be set before the inputs are moved into the list. The list is returned
    // without a parent, so the caller has to take ownership of it.
    auto inputs = MeetingsListFixture::inputs(fixture);
    inputs.scrollsRows = true;
    auto* list = new MeetingsListView(std::move(inputs), MeetingsListView::Callbacks{});
    // An idle list shows no scroll bar, as the desktop's overlay bars do.
    for (auto* scroll : list->findChildren<QScrollArea*>()) {
        // findChildren searches all levels but sees only the scroll areas that exist now, so one
        // the list created later would keep its bar.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return list;
}

SettingsWindowHost::Dependencies settingsSceneDependencies(const SettingsSplitScenes::Scene& scene) {
    // The host keeps these callbacks after this function has returned, and the scene is only
    // borrowed, so each lambda that needs scene data captures a copy of it.
    SettingsWindowHost::Dependencies deps;
    deps.fixedSettings = settingsSceneValues(scene);
    deps.makeLoginItem = [status = scene.loginStatus] { return std::make_unique<SnapshotLoginItem>(status); };
    deps.refreshGrants = [] {};
    deps.openNotificationSettings = [] {};
    deps.currentDisplayID = []() -> std::optional<std::string> { return std::nullopt; };
    deps.callDetectionRuns = true;
    // The three grants are packed in the order microphone, call audio, notifications and unpacked
    // by index below, so both places must keep that order. The three request callbacks do nothing.
    deps.recordingPermissions = [granted = std::array{scene.microphoneGranted, scene.systemAudioGranted,
                                                      scene.notificationsGranted}] {
        return RecordingPermissions{granted[0], granted[1], granted[2], [] {}, [] {}, [] {}};
    };
    deps.inputDevices = [devices = scene.inputDevices] { return devices; };
    deps.applyAppearance = [](RuzoviredAppearance) {};
    // The resolved value, not the scene's optional, so the window gets the same answer that
    // settingsSceneView uses when it picks the glass.
    deps.reduceTransparency = SettingsSplitScenes::resolvedReduceTransparency(scene);
    deps.accountInfo = [] { return AccountInfo{{}, {}, "hana-thinkpad", {}, {}}; };
    deps.signOut = [] {};
    deps.openDeviceRegistry = [] {};
    deps.openThirdPartyNotices = [] {};
    // A library over no folder: nothing is read.
    deps.makeLibrary = [] {
        return std::make_unique<LibraryWindowModel>(LibraryWindowModel::Dependencies{});
    };
    // Without calendars in the scene the factory stays unset, which differs from a factory that
    // gives a model in the notConnected state.
    if (scene.visibleCalendars) {
        deps.makeVisibleCalendars = [calendars = *scene.visibleCalendars] {
            return std::make_unique<VisibleCalendarsModel>(calendars.state, calendars.confirming);
        };
    }
    deps.visibleCalendarsExpanded = scene.visibleCalendarsExpanded;
    deps.openCalendarIntegration = [] {};
    deps.updater = []() -> std::shared_ptr<SoftwareUpdating> { return nullptr; };
    deps.makeFolderChanger = &settingsSceneFolderChanger;
    deps.storageEnvironment.location = []() -> std::optional<std::filesystem::path> { return std::nullopt; };
    // Calendar and clock both come from the meetings fixture, so dates worked out from them agree
    // with the fixture's rows.
    deps.storageEnvironment.calendar = [] { return MeetingsListFixture::calendar(); };
    deps.storageEnvironment.now = [] { return MeetingsListFixture::now(); };
    deps.storageEnvironment.onReveal = [](const std::filesystem::path&) {};
    deps.storageEnvironment.home = "/home/user";
    if (scene.meetingsFixture) {
        deps.makeMeetingsList = [fixture = *scene.meetingsFixture] {
            return settingsSceneMeetingsList(fixture);
        };
    }
    return deps;
}

// Runs once for each view that is built, so two builds of one scene share no window, store or
// login item.
std::unique_ptr<QWidget> settingsSceneView(const SettingsSplitScenes::Scene& scene) {
    auto view = std::make_unique<SettingsSceneView>(settingsSceneDependencies(scene), scene.pane);
    // The host takes the reduced transparency as a dependency, but the glass of the split window
    // is set here by hand, once the host has made that window.
    if (SettingsSplitScenes::resolvedReduceTransparency(scene)) {
        view->host().window()->split().setGlass(GlassRendering::solid());
    }
    // Forced on the outer widget after its constructor has made the window its child, so the
    // scheme is set on a tree that already holds the whole window.
    AppearanceService::forceScheme(view.get(), scene.scheme);
    return view;
}

// The plain loaded list, with no Team choice on hold. Scenes that need another state start from a
// copy of this value.
SettingsSplitScenes::Calendars settingsSceneCalendarList() {
    return {VisibleCalendarsState::listOf(SettingsSplitScenes::visibleCalendarsFixture()), std::nullopt};
}

// Works on a copy of the fixture, so the shared list stays unchanged. For ("pto", true) that one
// calendar becomes visible with justTurnedOn set and justTurnedOff cleared; false gives the
// reverse. An id that matches no calendar leaves the list as it was.
SettingsSplitScenes::Calendars settingsSceneCalendarsChanged(const std::string& id, bool turnedOn) {
    auto calendars = SettingsSplitScenes::visibleCalendarsFixture();
    for (auto& calendar : calendars) {
        if (calendar.id == id) {
            calendar.visible = turnedOn;
            calendar.justTurnedOn = turnedOn;
            calendar.justTurnedOff = !turnedOn;
        }
    }
    return {VisibleCalendarsState::listOf(std::move(calendars)), std::nullopt};
}

using SettingsScene = SettingsSplitScenes::Scene;

// Sets the three fields that tell scenes apart; everything else keeps the default from Scene until
// the caller changes it.
SettingsScene settingsScene(SettingsPane pane, ColorScheme scheme, std::string name) {
    SettingsScene scene;
    scene.pane = pane;
    scene.scheme = scheme;
    scene.name = std::move(name);
    return scene;
}

// The stem "general-calendars" with the dark scheme gives "settings-split-general-calendars-dark".
std::string settingsSceneName(const std::string& stem, ColorScheme scheme) {
    return "settings-split-" + stem + "-" + settingsSceneSchemeName(scheme);
}

// The panes that need no fixture data, three in two schemes, so six scenes. Dark comes before
// light here, the other way round from the paired loops further down, and that order is part of
// the catalogue.
void appendBaselineScenes(std::vector<SettingsScene>& scenes) {
    for (const auto pane : {SettingsPane::general, SettingsPane::appearance, SettingsPane::meetings}) {
        for (const auto scheme : {ColorScheme::dark, ColorScheme::light}) {
            scenes.push_back(
                settingsScene(pane, scheme, settingsSceneName(std::string(rawValue(pane)), scheme)));
        }
    }
}

// Storage and recording need a folder and a device list to have something to show, so they are set
// up by hand, in the light scheme only.
void appendSingleScenes(std::vector<SettingsScene>& scenes) {
    auto storage = settingsScene(SettingsPane::storage, ColorScheme::light, "settings-split-storage-light");
    storage.recordingsFolder = SettingsSplitScenes::storageFixtureFolder();
    scenes.push_back(std::move(storage));
    auto recording =
        settingsScene(SettingsPane::recording, ColorScheme::light, "settings-split-recording-light");
    recording.inputDevices = SettingsSplitScenes::recordingFixtureDevices();
    scenes.push_back(std::move(recording));
}

void appendMeetingsCalendarScenes(std::vector<SettingsScene>& scenes) {
    struct CalendarCase {
        const char* suffix;
        SettingsSplitScenes::Calendars calendars;
        bool expanded;
    };
    // One list serves several cases. confirm is a copy, so putting a Team choice on hold there
    // doesn't reach the "list" and "list-expanded" cases.
    const auto list = settingsSceneCalendarList();
    auto confirm = list;
    confirm.confirming = VisibleCalendarsModel::TeamConfirm{"team", "Sales team", {12, std::nullopt}};
    VisibleCalendarsState loading;
    loading.kind = VisibleCalendarsState::Kind::loading;
    VisibleCalendarsState notConnected;
    notConnected.kind = VisibleCalendarsState::Kind::notConnected;
    const std::vector<CalendarCase> cases{
        {"loading", {loading, std::nullopt}, false},
        {"list", list, false},
        {"list-expanded", list, true},
        {"just-on", settingsSceneCalendarsChanged("pto", true), false},
        {"not-connected", {notConnected, std::nullopt}, false},
        {"confirm-team", confirm, false},
        {"just-off", settingsSceneCalendarsChanged("customers", false), true},
    };
    // All seven cases in light come first, then the same seven in dark: 14 scenes. The suffix
    // "just-on" in light becomes "settings-split-meetings-calendars-just-on-light".
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const auto& entry : cases) {
            auto scene =
                settingsScene(SettingsPane::meetings, scheme,
                              settingsSceneName(std::string("meetings-calendars-") + entry.suffix, scheme));
            scene.visibleCalendars = entry.calendars;
            scene.visibleCalendarsExpanded = entry.expanded;
            scenes.push_back(std::move(scene));
        }
    }
    // The same loaded list again, this time with the general pane open.
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto scene =
            settingsScene(SettingsPane::general, scheme, settingsSceneName("general-calendars", scheme));
        scene.visibleCalendars = list;
        scenes.push_back(std::move(scene));
    }
}

// These labels already end in the scheme, so settingsSceneName is not used. A row's label and its
// scheme field must be kept in step by hand.
void appendGlassScenes(std::vector<SettingsScene>& scenes) {
    struct AppearanceGlassCase {
        const char* label;
        ColorScheme scheme;
        bool matchesMac;
        double level;
        bool reduceTransparency;
        bool isMacOS26;
    };
    const std::vector<AppearanceGlassCase> appearance{
        {"glass-match-mac-light", ColorScheme::light, true, 0.5, false, true},
        {"glass-match-mac-dark", ColorScheme::dark, true, 0.5, false, true},
        {"glass-slider-clear-light", ColorScheme::light, false, 0.15, false, true},
        {"glass-slider-clear-dark", ColorScheme::dark, false, 0.15, false, true},
        {"glass-slider-tinted-light", ColorScheme::light, false, 0.6, false, true},
        {"glass-reduce-transparency-light", ColorScheme::light, false, 0.3, true, true},
        {"glass-reduce-transparency-dark", ColorScheme::dark, false, 0.3, true, true},
        {"glass-macos14-light", ColorScheme::light, false, 0.3, false, false},
    };
    for (const auto& entry : appearance) {
        auto scene = settingsScene(SettingsPane::appearance, entry.scheme,
                                   std::string("settings-split-appearance-") + entry.label);
        scene.glassMatchesMac = entry.matchesMac;
        scene.glassLevel = entry.level;
        // Storing even a false makes the optional hold a value, so these scenes ignore the run's
        // override. The general scenes below leave it empty and follow the override.
        scene.reduceTransparency = entry.reduceTransparency;
        scene.isMacOS26 = entry.isMacOS26;
        scenes.push_back(std::move(scene));
    }
    struct GeneralGlassCase {
        const char* label;
        ColorScheme scheme;
        double level;
    };
    // The two ends of the slider, 0 and 1, each in both schemes. glassMatchesMac is switched off
    // for them below, since a window that matches the system would not take its look from the
    // level.
    const std::vector<GeneralGlassCase> general{
        {"glass-clear-light", ColorScheme::light, 0},
        {"glass-clear-dark", ColorScheme::dark, 0},
        {"glass-solid-light", ColorScheme::light, 1},
        {"glass-solid-dark", ColorScheme::dark, 1},
    };
    for (const auto& entry : general) {
        auto scene = settingsScene(SettingsPane::general, entry.scheme,
                                   std::string("settings-split-general-") + entry.label);
        scene.glassMatchesMac = false;
        scene.glassLevel = entry.level;
        scenes.push_back(std::move(scene));
    }
}

// Microphone and notifications are granted in both scenes, so call audio is the one permission
// that differs between the pair.
void appendCallAudioScenes(std::vector<SettingsScene>& scenes) {
    for (const auto& [label, granted] : {std::pair{"recording-call-audio-not-allowed-light", false},
                                         std::pair{"recording-call-audio-allowed-light", true}}) {
        auto scene = settingsScene(SettingsPane::recording, ColorScheme::light,
                                   std::string("settings-split-") + label);
        scene.inputDevices = SettingsSplitScenes::recordingFixtureDevices();
        scene.microphoneGranted = true;
        scene.notificationsGranted = true;
        scene.systemAudioGranted = granted;
        scenes.push_back(std::move(scene));
    }
}

void appendMeetingsListScenes(std::vector<SettingsScene>& scenes) {
    using Fixture = MeetingsListFixture::Scene;
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto rows = settingsScene(SettingsPane::meetings, scheme, settingsSceneName("meetings-rows", scheme));
        rows.meetingsFixture = Fixture::list;
        // Only the rows scene shows the calendars card's list together with the meetings; the
        // other three leave visibleCalendars empty.
        rows.visibleCalendars = settingsSceneCalendarList();
        scenes.push_back(std::move(rows));
        auto quiet =
            settingsScene(SettingsPane::meetings, scheme, settingsSceneName("meetings-quiet-today", scheme));
        quiet.meetingsFixture = Fixture::quietToday;
        scenes.push_back(std::move(quiet));
        auto hover =
            settingsScene(SettingsPane::meetings, scheme, settingsSceneName("meetings-hover", scheme));
        hover.meetingsFixture = Fixture::hover;
        // Pushed as a copy because hover is still needed: the glass scene is made from it next and
        // keeps its pane, scheme and fixture, changing just the name and the glass values.
        scenes.push_back(hover);
        auto glass = std::move(hover);
        glass.name = settingsSceneName("meetings-glass", scheme);
        glass.glassMatchesMac = false;
        glass.glassLevel = 0.15;
        scenes.push_back(std::move(glass));
    }
}

}  // namespace

// The order of these calls is the catalogue order, so a new group placed between two others shifts
// everything after it.
std::vector<SettingsSplitScenes::Scene> SettingsSplitScenes::scenes() {
    std::vector<Scene> scenes;
    appendBaselineScenes(scenes);
    appendSingleScenes(scenes);
    appendMeetingsCalendarScenes(scenes);
    appendGlassScenes(scenes);
    appendCallAudioScenes(scenes);
    appendMeetingsListScenes(scenes);
    return scenes;
}

std::vector<Snapshot::Surface> SettingsSplitScenes::surfaces() {
    std::vector<Snapshot::Surface> surfaces;
    for (const auto& scene : scenes()) {
        surfaces.push_back(surface(scene));
    }
    return surfaces;
}

// The closure holds its own copy of the scene, since the surface can outlive the argument. The
// lines and titles are worked out now but the view only when the closure runs. The override for
// reduced transparency is therefore read at both times and must not change in between.
Snapshot::Surface SettingsSplitScenes::surface(const Scene& scene) {
    return Snapshot::Surface{scene.name, [scene] { return settingsSceneView(scene); }, settingsSceneWidth,
                             modelLines(scene), controlTitles(scene)};
}

// A scene that says false stays false even when the run's override is true; the override counts
// only where the scene says nothing.
bool SettingsSplitScenes::resolvedReduceTransparency(const Scene& scene) {
    return scene.reduceTransparency.value_or(HaloMaterial::reduceTransparencyOverride().value_or(false));
}

// Five lines are always present. The window glass line, the microphone menu line and the meetings
// list line follow in that order, each only when the scene calls for it.
std::vector<std::string> SettingsSplitScenes::modelLines(const Scene& scene) {
    std::string sidebar;
    // Titles are joined in the order of the raw value table, with the separator put before every
    // title but the first.
    for (const auto& [pane, raw] : RawValues<SettingsPane>::entries) {
        sidebar += (sidebar.empty() ? "" : " · ") + std::string(SettingsPaneStyle::title(pane));
    }
    // Tells what the scene itself asks for, so an empty optional reads "default". The window glass
    // line below uses the resolved value instead, so a scene can read "default" here and "solid"
    // there.
    const char* reduceWord =
        !scene.reduceTransparency ? "default" : (*scene.reduceTransparency ? "on" : "off");
    // The window title and "call detection: on" are fixed words. The latter mirrors
    // callDetectionRuns in settingsSceneDependencies, so the two have to change together.
    std::vector<std::string> lines{
        "window title: Orvik Settings · opened by Settings… while Halo is on",
        "sidebar: " + sidebar,
        "selected pane: " + std::string(SettingsPaneStyle::title(scene.pane)) +
            " · scheme: " + settingsSceneSchemeName(scene.scheme),
        std::string("glass: match mac ") + (scene.glassMatchesMac ? "true" : "false") + " level " +
            settingsSceneReal(scene.glassLevel) + " · reduce transparency: " + reduceWord,
        "open at login: " + settingsSceneLoginText(scene.loginStatus) +
            " · call detection: on · macOS 26: " + (scene.isMacOS26 ? "yes" : "no"),
    };
    if (!scene.glassMatchesMac) {
        lines.push_back(windowGlassLine(false, scene.glassLevel, resolvedReduceTransparency(scene)));
    }
    if (scene.pane == SettingsPane::recording) {
        lines.push_back(microphoneMenuLine(scene.inputDevices));
    }
    if (scene.meetingsFixture) {
        lines.push_back("meetings list: " +
                        std::string(MeetingsListFixture::rawValue(*scene.meetingsFixture)));
    }
    return lines;
}

// Chosen by pane alone: a general scene with calendars gets the same titles as one without, and
// panes not named here get an empty list.
std::vector<std::string> SettingsSplitScenes::controlTitles(const Scene& scene) {
    if (scene.pane == SettingsPane::general) {
        return {"Meetings…"};
    }
    if (scene.pane == SettingsPane::storage) {
        return {"Change…", "Reset to default", "Reveal in Files", "Choose…"};
    }
    return {};
}

// Each section that has devices is led by a dash entry, and an empty one adds nothing. Two real
// devices A and B and one virtual device C give the automatic title, then " | — | A | B | — | C";
// with both sections empty only the title remains.
std::string SettingsSplitScenes::microphoneMenuLine(const std::vector<InputDevice>& devices) {
    const auto menu = RecordingPaneText::microphoneMenu(devices);
    std::string line = std::string("microphone menu: ") + RecordingPaneText::kAutomaticItemTitle;
    for (const auto* section : {&menu.real, &menu.virtualDevices}) {
        if (!section->empty()) {
            line += " | —";
        }
        for (const auto& device : *section) {
            line += " | " + device.name;
        }
    }
    return line;
}

// The order of the tests sets the priority: reduced transparency beats matching the system, and
// both beat the level. A level equal to kSolidFrom is already solid, while one equal to
// kClearBelow is still tinted. modelLines passes false for matchesMac, so "match my mac" serves
// other callers.
std::string SettingsSplitScenes::windowGlassLine(bool matchesMac, double level, bool reduceTransparency) {
    std::string value;
    if (reduceTransparency) {
        value = "solid";
    } else if (matchesMac) {
        value = "match my mac";
    } else if (level >= GlassRendering::kSolidFrom) {
        value = "solid";
    } else if (level < GlassRendering::kClearBelow) {
        value = "clear " + settingsSceneReal(level);
    } else {
        value = "tinted " + settingsSceneReal(level);
    }
    return "window glass: " + value;
}

const std::vector<InputDevice>& SettingsSplitScenes::recordingFixtureDevices() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Scenes copy the list into their own inputDevices.
    static const std::vector<InputDevice> devices{
        {41, "BuiltInMicrophoneDevice", "Built-in Audio Analog Stereo", true, false},
        {77, "airpods-uid", "AirPods Pro", false, false},
        {90, "teams-audio-uid", "Microsoft Teams Audio", false, true},
    };
    return devices;
}

const std::filesystem::path& SettingsSplitScenes::storageFixtureFolder() {
    // The folder need not exist, because settingsSceneProbe accepts any path.
    static const std::filesystem::path folder("/mnt/archive/Orvik Recordings");
    return folder;
}

// The same six calendars the meetings list shows.
const std::vector<VisibleCalendar>& SettingsSplitScenes::visibleCalendarsFixture() {
    return MeetingsListFixture::calendarList();
}

}  // namespace ruzovired
