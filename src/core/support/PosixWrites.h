#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace ruzovired {

// Writes every byte, going on after interruptions and short writes. 0 when all went out, else the
// error number (EIO when the descriptor takes nothing without saying why). `written`, when given,
// receives how many bytes did go out.
int writeAll(int fd, std::string_view bytes, std::size_t* written = nullptr);
int writeAll(int fd, std::span<const std::uint8_t> bytes, std::size_t* written = nullptr);

// Flushes a folder's entries (a rename or a new file in it) to stable storage; "" is the current
// folder. 0 or the error number of the open or the fsync.
int syncFolder(const std::filesystem::path& folder);

}  // namespace ruzovired
