#pragma once

#include <string>
#include <vector>

#include "launch/OpenURLHandling.h"

namespace ruzovired {

// Test double: keeps every URL it is handed, in order. Main thread only, like the seam.
class RecordingOpenURLHandler final : public OpenURLHandling {
  public:
    void handleOpenURL(const std::string& url) override;

    const std::vector<std::string>& urls() const { return urls_; }

  private:
    std::vector<std::string> urls_;
};

}  // namespace ruzovired
