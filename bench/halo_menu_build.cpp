// The status menu with 40 meeting rows: building its value tree (the status block and the entries)
// against building and laying out the popup that draws it, 200 rounds each, alternating. The popup's
// median must be at most three times the value tree's. Prints both medians and the goal's line;
// exits non-zero on a miss.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QtWidgets/QApplication>

#include "FastestRuns.h"
#include "menubar/HaloMenuPopup.h"

namespace {

constexpr int kMenuRounds = 200;
using MenuBuildClock = std::chrono::steady_clock;

// Takes its own copy, so sorting leaves the caller's samples in order. With an even count it
// returns the upper of the two middle values: for 200 samples, index 100. The list must not be
// empty.
double menuBuildMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

ruzovired::HaloMenu menuBuildMenu() {
    using namespace std::chrono_literals;
    // One reading of the clock serves the status inputs, the next meeting's start and the menu
    // clock, so they agree within a menu.
    const auto now = std::chrono::system_clock::now();
    ruzovired::HaloMenuStatus::Inputs inputs;
    inputs.isPaired = true;
    inputs.state = ruzovired::MenuBarState::recording;
    inputs.elapsedSeconds = 600;
    inputs.recordingTitle = "Weekly sync";
    inputs.now = now;
    ruzovired::HaloMenuMeetings::Sections sections;
    sections.next = ruzovired::HaloMenuMeetings::Next{
        {.id = "next", .title = "Standup", .offersRecord = true}, now + 25min, "10:25 AM", {}};
    // Rows 0 to 19 go to today and 20 to 39 to tomorrow; the next meeting comes on top of these
    // 40.
    for (int i = 0; i < 40; ++i) {
        ruzovired::HaloMenuMeetings::Item item{.id = "m-" + std::to_string(i),
                                               .title = "Meeting " + std::to_string(i),
                                               .subtitle = "1:00 \u2013 2:00 PM",
                                               .offersRecord = true};
        (i < 20 ? sections.today : sections.tomorrow).push_back(item);
    }
    return ruzovired::HaloMenu::menu(
        ruzovired::RuzoviredIdentity{"Ada Lovelace", "ada@example.com", std::nullopt}, "Acme", {},
        std::nullopt, inputs, ruzovired::HaloMenuClock{now, true}, sections, false);
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication, which picks its platform plugin when constructed; the final 0
    // keeps a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::vector<double> tree;
    std::vector<double> popup;
    std::size_t entries = 0;
    for (int round = 0; round < kMenuRounds; ++round) {
        auto began = MenuBuildClock::now();
        {
            // The inner scope destroys the menu before the clock is read again, so teardown counts
            // as part of the cost, as the delete does for the popup.
            const auto menu = menuBuildMenu();
            entries += menu.items().size();
        }
        tree.push_back(std::chrono::duration<double>(MenuBuildClock::now() - began).count());
        began = MenuBuildClock::now();
        {
            // The popup's time includes building a value tree of its own, so a limit of 3.0 leaves
            // about two tree builds for the widgets and their layout.
            auto* shown = new ruzovired::HaloMenuPopup(menuBuildMenu(), nullptr, {});
            // Sizes the popup to its contents without showing it, so no painting is timed.
            shown->adjustSize();
            delete shown;
        }
        popup.push_back(std::chrono::duration<double>(MenuBuildClock::now() - began).count());
    }
    const double treeMedian = menuBuildMedian(tree);
    const double popupMedian = menuBuildMedian(popup);
    const double ratio = popupMedian / treeMedian;
    std::printf("value tree %.3f ms, popup %.3f ms, entries %zu\n", treeMedian * 1e3, popupMedian * 1e3,
                entries / kMenuRounds);
    return ruzovired::bench::reportGoal("halo_menu_build", ratio, 3.0) ? EXIT_SUCCESS : EXIT_FAILURE;
}
