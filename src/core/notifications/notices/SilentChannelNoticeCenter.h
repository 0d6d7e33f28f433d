#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "notifications/vocabulary/NotificationRequest.h"

namespace ruzovired {

struct BothSilentEscalation;
struct SilentChannelAlert;

// The notices about silent channels of the running recording: one channel silent (no buttons), and
// both silent so long the meeting may be over (stop or keep buttons, the session in the user info).
// Pure functions; both are silent notices shown at once.
namespace SilentChannelNoticeCenter {

inline constexpr std::string_view sessionKey = "orvik.health.bothSilent.session";

NotificationContent content(const SilentChannelAlert& alert);
NotificationContent content(const BothSilentEscalation& escalation);
NotificationRequest request(const SilentChannelAlert& alert);
NotificationRequest request(const BothSilentEscalation& escalation);
// The decimal session number under sessionKey; nothing when missing or not a 64-bit unsigned number.
std::optional<std::uint64_t> session(const std::map<std::string, std::string>& userInfo);

}  // namespace SilentChannelNoticeCenter

}  // namespace ruzovired
