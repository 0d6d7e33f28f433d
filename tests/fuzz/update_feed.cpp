// The update feed's XML: read into releases, then asked for a candidate. A text that is not a feed
// fails with the fetch error, never a crash.
#include <cstdint>
#include <string>

#include "updates/UpdateFeed.h"
#include "updates/UpdateFetchError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruzovired;
    const std::string xml(reinterpret_cast<const char*>(data), size);
    try {
        const auto feed = UpdateFeed::parse(xml);
        feed.candidate("x86_64", "100");
        feed.candidate("aarch64", "not-digits");
    } catch (const UpdateFetchError&) {
    }
    return 0;
}
