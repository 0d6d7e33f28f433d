// A recording's "meta.json" as the store reads it from disk: any text either decodes or fails with
// a decoding error, and what decodes is written and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "storage/RecordingItem.h"
#include "support/StrictJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto item = ruzovired::RecordingItem::fromJson(text);
        if (ruzovired::RecordingItem::fromJson(item.toJson()) != item) {
            std::abort();
        }
    } catch (const ruzovired::strictjson::DecodingError&) {
    }
    return 0;
}
