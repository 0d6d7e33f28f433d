#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ruzovired {

class UserDefaults;

// The application version whose update note was last shown or recorded as seen, kept in the
// preferences; absent until the first time.
class UpdateNoteState {
  public:
    static constexpr std::string_view key = "ai.brenvale.ruzovired.lastSeenVersion";

    explicit UpdateNoteState(UserDefaults& defaults) : defaults_(defaults) {}

    // Nothing when the key is absent or holds no text.
    std::optional<std::string> lastSeenVersion() const;
    void markSeen(std::string version);
    void reset();

  private:
    std::reference_wrapper<UserDefaults> defaults_;
};

}  // namespace ruzovired
