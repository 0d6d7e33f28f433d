/*
 * Looks up the channel entry; a null lookup, like any other text, means release.
 */
#include "UpdateChannel.h"

namespace ruzovired::UpdateChannel {

bool isTestBuild(const PlistDictionary* info) {
    const auto* channel = info == nullptr ? nullptr : plistEntry<std::string>(*info, infoKey);
    return channel != nullptr && *channel == devValue;
}

}  // namespace ruzovired::UpdateChannel
