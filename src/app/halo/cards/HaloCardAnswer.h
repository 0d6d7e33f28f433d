#pragma once

#include <functional>
#include <string>

#include "halo/chrome/HaloButton.h"

namespace ruzovired {

// One answer of a question card: a button's title (also the answer's identity within its row),
// look and action; a trailing answer is pushed to the row's trailing edge. A plain value.
struct HaloCardAnswer {
    std::string title;
    HaloButton::Kind kind = HaloButton::Kind::quiet;
    std::function<void()> perform;
    bool trailing = false;
};

}  // namespace ruzovired
