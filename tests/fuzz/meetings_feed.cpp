// What the meetings service sends: the feed (and the offline copy the poller keeps of it, which is
// the same document) and the frames of the realtime channel. Anything either reads or is refused in
// the reader's own way, never a crash, and a feed that reads survives its own offline copy.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "meetings/feed/MeetingCache.h"
#include "meetings/feed/MeetingsResponse.h"
#include "meetings/realtime/RealtimeWakeSignal.h"
#include "support/StrictJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruzovired;
    const std::string body(reinterpret_cast<const char*>(data), size);
    RealtimeWakeSignal::classify(body);
    try {
        const auto response = MeetingsResponse::decode(strictjson::parse(body));
        const auto copy = MeetingCache::minimizedBody(response.meetings);
        if (MeetingsResponse::decode(strictjson::parse(copy)).meetings.size() != response.meetings.size()) {
            __builtin_trap();
        }
    } catch (const strictjson::DecodingError&) {
    }
    return 0;
}
