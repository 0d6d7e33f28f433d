/*
 * Picks one call out of the identities now holding audio input and works out the name to show for
 * it. A browser source also keeps a browser identity from the set, because displayName() falls
 * back to it when no meeting service is known.
 */
#include "meetings/calls/HeldCall.h"

#include <algorithm>

namespace ruzovired {

std::optional<HeldCall> HeldCall::in(const std::set<std::string>& ids) {
    const auto source = CallSource::first(ids, {});
    if (!source) {
        return std::nullopt;
    }
    if (!source->isBrowser()) {
        return HeldCall{*source, std::nullopt};
    }
    const auto browser =
        std::find_if(ids.begin(), ids.end(), [](const std::string& id) { return CallSource::isBrowser(id); });
    return HeldCall{*source, *browser};
}

std::optional<std::string> HeldCall::displayName(std::optional<std::string_view> joinProvider) const {
    if (const auto platform = source.platform()) {
        return std::string(ruzovired::displayName(*platform));
    }
    // Asked only when the source has no platform, so a join provider cannot rename a conferencing
    // application's call.
    if (const auto service = platformForJoinProvider(joinProvider)) {
        return std::string(ruzovired::displayName(*service));
    }
    if (!browserBundleID) {
        return std::nullopt;
    }
    const auto name = CallSource::browserName(*browserBundleID);
    return name ? std::optional<std::string>(*name) : std::nullopt;
}

}  // namespace ruzovired
