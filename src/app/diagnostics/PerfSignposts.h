#pragma once

#include <cstdint>
#include <string>

namespace ruzovired {

// The application's performance signposts: lines in the system log's "perf" category, written only
// while the Qt logging category "ai.brenvale.ruzovired.perf" is enabled for debug messages (off by
// default; QT_LOGGING_RULES turns it on). Safe from any thread.
namespace PerfSignposts {

inline constexpr const char* kHaloShow = "halo show";
inline constexpr const char* kHaloPanelPrewarmed = "halo panel prewarmed";
inline constexpr const char* kMenuBuild = "menu build";
inline constexpr const char* kMenuOpen = "menu open";

bool isEnabled();

// An interval: begins when made, with a fresh identifier, and ends when destroyed (every way out)
// or at `end()`, whichever comes first.
class Interval {
  public:
    explicit Interval(std::string name);
    ~Interval();
    Interval(const Interval&) = delete;
    Interval& operator=(const Interval&) = delete;

    void end();
    // 0 when signposts were off as it began (nothing is written for it then).
    std::uint64_t id() const { return id_; }

  private:
    std::string name_;
    std::uint64_t id_ = 0;
};

void event(const std::string& name);

}  // namespace PerfSignposts

}  // namespace ruzovired
