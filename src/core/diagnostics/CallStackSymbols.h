#pragma once

#include <cstddef>
#include <string>
#include <typeinfo>
#include <vector>

namespace ruzovired {

// The calling thread's stack, innermost first, one text per frame:
// "<module file name> <demangled symbol>+0x<offset>", or "<module file name> 0x<offset in module>"
// when the frame has no symbol. Modules are named by their file name alone, never by their path.
// `skip` leaves out that many innermost frames besides this function's own.
std::vector<std::string> callStackSymbols(std::size_t maxFrames, std::size_t skip = 0);

// The type's name as written in source, such as "std::runtime_error".
std::string demangledTypeName(const std::type_info& type);

}  // namespace ruzovired
