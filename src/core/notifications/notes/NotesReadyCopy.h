#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruzovired {

// The texts of the notes-ready notice. Pure functions.
namespace NotesReadyCopy {

inline constexpr std::string_view title = "Notes ready";
inline constexpr std::string_view openAction = "Open notes";

// One piece of what the notes hold, and whether it reads as one thing ("is") or several ("are").
struct Part {
    std::string text{};
    bool singular = false;
    bool operator==(const Part&) const = default;
};

// The duration in minutes, halves away from zero, at least 1.
std::int64_t roundedMinutes(std::int64_t durationSeconds);
std::vector<Part> parts(bool hasSummary, std::int64_t decisions, std::int64_t followUps);
// "A", "A and B", "A, B and C"; empty without parts.
std::string list(bool hasSummary, std::int64_t decisions, std::int64_t followUps);
// "Weekly sync · 30 min. 2 decisions and 1 follow-up are in Orvik."
std::string body(const std::optional<std::string>& meetingTitle, std::int64_t durationSeconds,
                 bool hasSummary, std::int64_t decisions, std::int64_t followUps);

}  // namespace NotesReadyCopy

}  // namespace ruzovired
