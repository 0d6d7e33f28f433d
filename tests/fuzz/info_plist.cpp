// The application's property list: any text either reads as a dictionary or fails with the
// reader's own error.
#include <cstdint>
#include <string_view>

#include "configuration/InfoPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        ruzovired::InfoPlist::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ruzovired::InfoPlistError&) {
    }
    return 0;
}
