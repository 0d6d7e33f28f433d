#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QPoint>

namespace ruzovired {

// What the Halo window does to stay where it was put and above other windows when the window
// manager does not see to it. After each show the panel reports where the X server has the window
// and whether the window manager keeps it above; the hold answers with a move again (a few times,
// later each time: a window manager may still be settling), a raise, when to look again, and a line
// to log the first time in its life that either could not be held. A plain value; main thread only.
class HaloWindowHold {
  public:
    static constexpr int kFirstCheckMilliseconds = 150;
    static constexpr int kMovesAfterShow = 3;

    struct Report {
        QPoint target;
        // Nothing where no X server answers (another platform, a window already gone).
        std::optional<QPoint> actual;
        // The window manager supports the keep-above state and kept it on the window.
        bool keptAbove = true;
    };

    struct Steps {
        bool moveAgain = false;
        bool raise = false;
        std::optional<int> checkAgainAfterMilliseconds;
        std::vector<std::string> log;

        bool operator==(const Steps&) const = default;
    };

    // The window was mapped again: the moves and the raise start afresh.
    void shown();
    Steps check(const Report& report);

  private:
    int moves_ = 0;
    bool raised_ = false;
    bool placementLogged_ = false;
    bool stackingLogged_ = false;
};

}  // namespace ruzovired
