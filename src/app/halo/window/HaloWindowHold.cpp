/*
 * Compares what the X server reports with what was wanted and answers with steps, carrying none of
 * them out. check() lets the stacking part and then the place part write into one Steps, so a
 * single answer can hold a state request, a raise and a move. The counters last between checks, so
 * shown() has to run at each new show, or tries used up earlier leave no more moves or asks.
 */
#include "halo/window/HaloWindowHold.h"

#include <algorithm>

namespace ruzovired {

namespace {

std::string haloRectText(const QRect& rect) {
    return std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + " at (" +
           std::to_string(rect.x()) + ", " + std::to_string(rect.y()) + ")";
}

// The sooner wish wins: a second ask wanting 600 ms and a first move wanting 300 ms give 300.
void checkAgainAfter(HaloWindowHold::Steps& steps, int milliseconds) {
    steps.checkAgainAfterMilliseconds =
        std::min(steps.checkAgainAfterMilliseconds.value_or(milliseconds), milliseconds);
}

}  // namespace

// The two logged flags stay set, so a later show does not repeat their lines.
void HaloWindowHold::shown() {
    moves_ = 0;
    asks_ = 0;
    raised_ = false;
}

HaloWindowHold::Steps HaloWindowHold::check(const Report& report) {
    Steps steps;
    // holdPlace dereferences the actual frame unchecked, so a report without one must end here.
    if (!report.actual) {
        return steps;
    }
    holdStacking(report, steps);
    holdPlace(report, steps);
    return steps;
}

// A window manager that re-manages the window (a map racing its own handling of the previous
// unmap) may start it afresh without its state: asking again is what a user's tool would do.
void HaloWindowHold::holdStacking(const Report& report, Steps& steps) {
    if (report.stacking == Stacking::unsupported && !raised_) {
        raised_ = true;
        steps.raise = true;
        if (!stackingLogged_) {
            stackingLogged_ = true;
            steps.log.emplace_back(
                "halo: the window manager does not support keeping the panel above other windows; it is "
                "raised "
                "when it shows, and a window activated later may cover it");
        }
    }
    if (report.stacking != Stacking::lost && report.outOfTaskbar) {
        return;
    }
    if (asks_ < kAsksAfterShow) {
        ++asks_;
        steps.askState = true;
        steps.raise = report.stacking == Stacking::lost;
        // The count has already gone up, so the three asks wait 300, 600 and 1200 ms.
        checkAgainAfter(steps, kFirstCheckMilliseconds << asks_);
    } else if (report.stacking == Stacking::lost && !stackingLogged_) {
        stackingLogged_ = true;
        steps.log.emplace_back(
            "halo: the window manager dropped the panel's keep-above state and did not take it back when "
            "asked; "
            "a window activated later may cover the panel");
    }
}

void HaloWindowHold::holdPlace(const Report& report, Steps& steps) {
    if (*report.actual == report.target) {
        return;
    }
    if (moves_ < kMovesAfterShow) {
        ++moves_;
        steps.moveAgain = true;
        checkAgainAfter(steps, kFirstCheckMilliseconds << moves_);
    } else if (!placementLogged_) {
        placementLogged_ = true;
        steps.log.emplace_back("halo: the window manager keeps the panel " + haloRectText(*report.actual) +
                               " instead of " + haloRectText(report.target) + ", where it was put");
    }
}

}  // namespace ruzovired
