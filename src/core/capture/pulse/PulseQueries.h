#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ruzovired {

class PulseConnection;

// Blocking reads of the sound server's state, each bounded by PulseConnection::replyLimit. They
// throw CaptureCoreError::soundServer with the client call's name and the server's error. Never call
// them on a connection's loop thread.
namespace pulse {

inline constexpr std::uint32_t kInvalidIndex = 0xFFFFFFFFU;

struct ServerDefaults {
    std::string defaultSinkName;
    std::string defaultSourceName;
};

struct SinkEntry {
    std::uint32_t index = kInvalidIndex;
    std::string name;
    std::string monitorSourceName;
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
};

struct SourceEntry {
    std::uint32_t index = kInvalidIndex;
    std::string name;
    std::string description;
    // The sink this source monitors; kInvalidIndex for a real input.
    std::uint32_t monitorOfSink = kInvalidIndex;
    bool isHardware = false;

    bool isMonitor() const { return monitorOfSink != kInvalidIndex; }
};

// A client's record stream (source output) or playback stream (sink input).
struct ClientStreamEntry {
    std::uint32_t index = kInvalidIndex;
    // The source a record stream reads, or the sink a playback stream plays to.
    std::uint32_t deviceIndex = kInvalidIndex;
    bool corked = false;
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    // The client's identity: "application.id", else "pipewire.access.portal.app_id", else
    // "application.process.binary"; empty when none is set.
    std::string identity;
};

ServerDefaults serverDefaults(PulseConnection& connection);
SinkEntry sinkByName(PulseConnection& connection, const std::string& name);
std::vector<SourceEntry> sources(PulseConnection& connection);
std::optional<SourceEntry> sourceByIndex(PulseConnection& connection, std::uint32_t index);
std::vector<ClientStreamEntry> sourceOutputs(PulseConnection& connection);
std::vector<ClientStreamEntry> sinkInputs(PulseConnection& connection);
// The record stream of that index; nothing when the server has no such stream.
std::optional<ClientStreamEntry> sourceOutputByIndex(PulseConnection& connection, std::uint32_t index);

}  // namespace pulse
}  // namespace ruzovired
