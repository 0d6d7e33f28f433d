#pragma once

#include <string>

#include "menubar/HaloMenuActions.h"

namespace ruzovired {

// Turns an item key of one open status menu into at most one call of the actions it was made with:
// "hide.", "unskip." and "meeting." with an id, "action." with a status action's name, or a fixed
// row's key. Keys it does not know ("status", "next", "unsendableNotice", a prefix without an id)
// do nothing. Main thread only; lives as long as its menu.
class HaloMenuTarget {
  public:
    explicit HaloMenuTarget(HaloMenuActions actions) : actions_(std::move(actions)) {}

    void fire(const std::string& key) const;
    const HaloMenuActions& actions() const { return actions_; }

  private:
    HaloMenuActions actions_;
};

}  // namespace ruzovired
