/*
 * Sorts a clicked item's key by its prefix, cuts off the id or name behind it and passes that to
 * the matching callback of the actions. The prefixes are tried in turn and the fixed rows come
 * last, so a key with a known prefix never reaches the row lookup, even when its id is missing.
 */
#include "menubar/HaloMenuTarget.h"

#include <string_view>

#include "support/SkippedHookLog.h"

namespace ruzovired {

namespace {

// The id after `prefix`, untrimmed; nothing when the key has another prefix or no id.
std::optional<std::string> haloMenuTargetIdAfter(const std::string& key, std::string_view prefix) {
    if (!key.starts_with(prefix) || key.size() == prefix.size())
        return std::nullopt;
    return key.substr(prefix.size());
}

void haloMenuTargetRun(const HaloMenuActions::MeetingAction& action, const std::string& id) {
    if (hookInstalledOrLogged(action, "a status menu meeting entry without a closure"))
        action(id);
}

}  // namespace

void HaloMenuTarget::fire(const std::string& key) const {
    if (key.starts_with("hide.")) {
        if (const auto id = haloMenuTargetIdAfter(key, "hide."))
            haloMenuTargetRun(actions_.onHideChosenMeeting, *id);
    } else if (key.starts_with("unskip.")) {
        if (const auto id = haloMenuTargetIdAfter(key, "unskip."))
            haloMenuTargetRun(actions_.onUnskipChosenMeeting, *id);
    } else if (key.starts_with("meeting.")) {
        if (const auto id = haloMenuTargetIdAfter(key, "meeting."))
            haloMenuTargetRun(actions_.onRecordChosenMeeting, *id);
    } else if (key.starts_with("action.")) {
        // Seven is the length of "action.", so "action.xyz" looks up "xyz"; a name that matches no
        // action ends here without a call.
        if (const auto action = fromRawValue<HaloMenuStatus::Action>(std::string_view(key).substr(7)))
            actions_.perform(*action);
    } else if (const auto row = fromRawValue<HaloMenuStatus::Row>(key)) {
        actions_.perform(*row);
    }
}

}  // namespace ruzovired
