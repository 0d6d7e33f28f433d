#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QtCore/QRect>

namespace ruzovired {

// What the Halo window does to stay where it was put, at its size, above other windows and out of
// the taskbar when the window manager does not see to it. After each show, change of card or change
// of screens the panel reports what the X server has for the window; the hold answers with a move
// and resize again (a few times, later each time: a window manager may still be settling), the
// panel's window state asked for again, a raise, when to look again, and a line to log the first
// time in its life that the place or the stacking could not be held. A window manager that takes the
// state back when asked is not logged: it keeps the panel above. A plain value; main thread only.
class HaloWindowHold {
  public:
    static constexpr int kFirstCheckMilliseconds = 150;
    static constexpr int kMovesAfterShow = 3;
    static constexpr int kAsksAfterShow = 3;

    // Whether the window manager keeps the window above others.
    enum class Stacking {
        kept,
        // It supports the keep-above state but the window's state lacks it now.
        lost,
        // It does not support the keep-above state at all.
        unsupported,
    };

    struct Report {
        QRect target;
        // Nothing where no X server answers (another platform, a window already gone).
        std::optional<QRect> actual;
        Stacking stacking = Stacking::kept;
        // The window's state keeps it out of the taskbar and the pager and asks for no attention.
        bool outOfTaskbar = true;
    };

    struct Steps {
        bool moveAgain = false;
        bool askState = false;
        bool raise = false;
        std::optional<int> checkAgainAfterMilliseconds;
        std::vector<std::string> log;

        bool operator==(const Steps&) const = default;
    };

    // The window was mapped again, took another card or another screen: the moves, the asks and the
    // raise start afresh.
    void shown();
    Steps check(const Report& report);

  private:
    void holdStacking(const Report& report, Steps& steps);
    void holdPlace(const Report& report, Steps& steps);

    int moves_ = 0;
    int asks_ = 0;
    bool raised_ = false;
    bool placementLogged_ = false;
    bool stackingLogged_ = false;
};

}  // namespace ruzovired
