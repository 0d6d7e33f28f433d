#pragma once

#include <stdexcept>
#include <string_view>

namespace ruzovired {

// A check the updater refused to run: a scheduled check while a recording runs (code 1). It is
// remembered and runs once the recording has ended. what() is the description.
class UpdaterError : public std::runtime_error {
  public:
    static constexpr std::string_view domain = "ai.brenvale.ruzovired.updates";
    static constexpr int checkRefusedCode = 1;

    static UpdaterError checkRefused();

    int code() const { return code_; }

  private:
    UpdaterError(int code, const char* description) : std::runtime_error(description), code_(code) {}

    int code_;
};

}  // namespace ruzovired
