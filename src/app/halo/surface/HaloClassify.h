#pragma once

#include <memory>

namespace ruzovired {

class ClassifyCard;

// The card that names and classifies an unplanned recording. The card is the model's shared,
// edited-in-place object: two values are equal exactly when they hold the same object, whatever it
// holds, so an edit never makes a new surface and a fresh object always does.
struct HaloClassify {
    std::shared_ptr<ClassifyCard> card;

    bool operator==(const HaloClassify& other) const { return card.get() == other.card.get(); }
};

}  // namespace ruzovired
