#pragma once

#include <QtGui/QColor>

namespace ruzovired {

// The six tile tints of company initials (amber, green, blue, violet, rose, teal), each in a light
// and a dark version: pale tiles with a dark letter, deep tiles with a pale letter. Fixed values;
// any thread.
namespace IdentityRamp {

struct Tint {
    QColor bg;
    QColor fg;

    bool operator==(const Tint&) const = default;
};

// Every integer selects a tint: the index is taken modulo 6, negative ones included.
Tint tint(int index, bool dark);

}  // namespace IdentityRamp

}  // namespace ruzovired
