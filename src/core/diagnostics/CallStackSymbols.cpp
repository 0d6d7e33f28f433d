/*
 * Turns raw return addresses into readable text: backtrace collects them, dladdr finds the module
 * and nearest symbol, and the C++ ABI demangler restores source names. The same demangler serves
 * type names.
 */
#include "CallStackSymbols.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <fmt/format.h>

namespace ruzovired {
namespace {

// Falls back to the text as given when demangling fails, as it does for a plain C name such as
// main. The demangler's buffer comes from malloc, hence std::free as the deleter.
std::string demangle(const char* symbol) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(symbol);
}

std::string frameText(void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) {
        return fmt::format("? 0x{:x}", reinterpret_cast<std::uintptr_t>(address));
    }
    const std::string module =
        info.dli_fname != nullptr ? std::filesystem::path(info.dli_fname).filename().string() : "?";
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    if (info.dli_sname != nullptr && info.dli_saddr != nullptr) {
        return fmt::format("{} {}+0x{:x}", module, demangle(info.dli_sname),
                           at - reinterpret_cast<std::uintptr_t>(info.dli_saddr));
    }
    return fmt::format("{} 0x{:x}", module, at - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

}  // namespace

std::vector<std::string> callStackSymbols(std::size_t maxFrames, std::size_t skip) {
    // One more than asked for, because the first address belongs to this function. With maxFrames
    // 32 and skip 0, 33 addresses are requested and index 0 is dropped, leaving up to 32.
    const std::size_t wanted = maxFrames + skip + 1;
    std::vector<void*> addresses(wanted);
    const int count = backtrace(addresses.data(), static_cast<int>(wanted));
    std::vector<std::string> frames;
    for (std::size_t i = skip + 1; i < static_cast<std::size_t>(count); ++i) {
        frames.push_back(frameText(addresses[i]));
    }
    return frames;
}

std::string demangledTypeName(const std::type_info& type) {
    return demangle(type.name());
}

}  // namespace ruzovired
