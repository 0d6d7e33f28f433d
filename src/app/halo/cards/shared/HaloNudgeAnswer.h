#pragma once

#include <functional>
#include <string>

#include "halo/chrome/HaloButton.h"

namespace ruzovired {

// One answer of a card: the button's title (also the answer's identity, so the titles of one row
// are distinct), its look, and what pressing it does (nothing when empty).
struct HaloNudgeAnswer {
    std::string title;
    HaloButton::Kind kind = HaloButton::Kind::quiet;
    std::function<void()> perform;

    const std::string& id() const { return title; }
};

}  // namespace ruzovired
