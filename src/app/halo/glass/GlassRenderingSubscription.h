#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "halo/glass/GlassRendering.h"
#include "settings/UserDefaults.h"

namespace ruzovired {

class Executor;

// Follows the stored glass look: after each announced change of the preferences it reads the two
// glass keys afresh and hands the look to its receiver on the executor, never twice in a row the
// same look (the first always passes). Nothing is delivered at subscription, nor after the
// subscription is destroyed. Without preferences (null) the defaults hold. Made and destroyed on
// the executor's thread.
class GlassRenderingSubscription {
  public:
    using Receiver = std::function<void(GlassRendering)>;

    GlassRenderingSubscription(std::shared_ptr<UserDefaults> defaults, Executor& executor, Receiver receiver);
    ~GlassRenderingSubscription();
    GlassRenderingSubscription(GlassRenderingSubscription&&) noexcept;
    GlassRenderingSubscription& operator=(GlassRenderingSubscription&&) noexcept;

  private:
    struct State;

    std::shared_ptr<State> state_;
    UserDefaults::ChangeObservation observation_;
};

}  // namespace ruzovired
