#pragma once

#include <set>
#include <string>
#include <string_view>

namespace ruzovired {

// The server's refusal codes of recording authorization.
struct ConsentCodes {
    static constexpr std::string_view recordingDisabled = "recording_disabled";
    static constexpr std::string_view readOnlySeat = "read_only_seat";

    // The ten codes that explain a 403 on their own: such a refusal goes straight to the caller and
    // is never taken for an expired sign-in.
    static const std::set<std::string, std::less<>>& selfExplaining();
};

}  // namespace ruzovired
