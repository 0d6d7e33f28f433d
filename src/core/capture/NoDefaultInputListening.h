#pragma once

#include "capture/DefaultInputListening.h"

namespace ruzovired {

// Never reports anything: a recorder built with it ignores changes of the default input.
class NoDefaultInputListening final : public DefaultInputListening {
  public:
    void startListening(std::function<void()> /*onChange*/) override {}
    void stopListening() override {}
};

}  // namespace ruzovired
