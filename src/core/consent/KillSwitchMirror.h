#pragma once

#include <mutex>

namespace ruzovired {

// A lock-guarded copy of the kill-switch flag that any thread may write. Until the first `set` it
// is unseeded, and an unseeded mirror reads as switched off.
class KillSwitchMirror {
  public:
    KillSwitchMirror() = default;
    KillSwitchMirror(const KillSwitchMirror&) = delete;
    KillSwitchMirror& operator=(const KillSwitchMirror&) = delete;

    void set(bool disabled);
    // Back to unseeded with the flag cleared.
    void reset();

    // The stored flag once seeded; true while unseeded.
    bool isDisabled() const;

    // The two stored fields as they are.
    bool disabled() const;
    bool seeded() const;

  private:
    mutable std::mutex lock_;
    bool disabled_ = false;
    bool seeded_ = false;
};

}  // namespace ruzovired
