#include "halo/window/HaloWindowHold.h"

namespace ruzovired {

namespace {

std::string haloPointText(QPoint point) {
    return "(" + std::to_string(point.x()) + ", " + std::to_string(point.y()) + ")";
}

}  // namespace

void HaloWindowHold::shown() {
    moves_ = 0;
    raised_ = false;
}

HaloWindowHold::Steps HaloWindowHold::check(const Report& report) {
    Steps steps;
    if (!report.actual) {
        return steps;
    }
    if (!report.keptAbove && !raised_) {
        raised_ = true;
        steps.raise = true;
        if (!stackingLogged_) {
            stackingLogged_ = true;
            steps.log.emplace_back(
                "halo: the window manager does not keep the panel above other windows; it is raised when "
                "it shows, and a window activated later may cover it");
        }
    }
    if (*report.actual == report.target) {
        return steps;
    }
    if (moves_ < kMovesAfterShow) {
        ++moves_;
        steps.moveAgain = true;
        steps.checkAgainAfterMilliseconds = kFirstCheckMilliseconds << moves_;
    } else if (!placementLogged_) {
        placementLogged_ = true;
        steps.log.emplace_back("halo: the window manager keeps the panel at " +
                               haloPointText(*report.actual) + " instead of " + haloPointText(report.target) +
                               ", where it was put");
    }
    return steps;
}

}  // namespace ruzovired
