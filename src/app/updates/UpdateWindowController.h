#pragma once

#include <memory>
#include <optional>

#include "halo/glass/GlassWindowFollower.h"
#include "updates/UpdateWindow.h"

namespace ruzovired {

// Keeps the one Software Update window: new content replaces the window that shows, and a closed
// window goes once its close has been reported. Main thread only; `shared` lives for the process
// and its window goes with the event loop.
class UpdateWindowController {
  public:
    static UpdateWindowController& shared();

    void show(const UpdateWindowContent& content, UpdateWindowActions actions);
    UpdateWindow* window() const { return window_.get(); }

  private:
    void forget();

    std::unique_ptr<UpdateWindow> window_;
    std::optional<GlassWindowFollower> glassFollower_;
};

}  // namespace ruzovired
