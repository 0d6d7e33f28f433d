#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ruzovired {

// An audio input (a sound server source that is not a monitor of an output).
struct InputDevice {
    // The server's index of the source; valid only while it stays connected.
    std::uint32_t id = 0;
    // The source's name: what the preference stores, since it survives reconnects and restarts.
    std::string uid;
    // The source's description; the uid when it has none.
    std::string name;
    // The server's default source when the list was taken.
    bool isDefault = false;
    // Not backed by hardware (a null, pipe, remap or network source).
    bool isVirtual = false;

    bool operator==(const InputDevice&) const = default;

    // The first device whose uid is exactly `preferredUID`; never the default as a fallback.
    static std::optional<InputDevice> resolve(const std::optional<std::string>& preferredUID,
                                              const std::vector<InputDevice>& among);
};

}  // namespace ruzovired
