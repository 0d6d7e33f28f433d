#pragma once

#include <functional>

namespace ruzovired {

// One preference as a control sees it: reading gives the store's published field, writing goes
// through the store's single-field write. Valid while the store that made it lives.
template <typename Value>
struct SettingsBinding {
    std::function<Value()> get;
    std::function<void(Value)> set;
};

}  // namespace ruzovired
