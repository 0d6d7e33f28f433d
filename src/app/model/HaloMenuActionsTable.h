#pragma once

#include <functional>
#include <optional>
#include <string>

#include "menubar/HaloMenuActions.h"

namespace ruzovired {

class HaloMenuHandlers;

// The status menu's table for one opening, over the handlers (the model's menu flow) and the
// meeting ids its status inputs named then; the chord's table has no ids. A refused action reports
// `lastError`: as a press notice while notifications are allowed, else by opening the menu again
// (`openMenu` queues that, so the action returns first). The closures hold the handlers by
// reference: the model that owns them outlives every menu. Main thread only.
HaloMenuActions haloMenuActions(HaloMenuHandlers& handlers, std::function<void()> openMenu,
                                std::optional<std::string> armedMeetingId,
                                std::optional<std::string> skippedMeetingId,
                                std::optional<std::string> consentGateMeetingId);

// What the menu says when a meeting it showed moved on before the user acted.
inline constexpr const char* menuChangedSentence =
    "The next meeting changed while the menu was open, so nothing was changed. Check it here.";

}  // namespace ruzovired
