#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ruzovired::testing {

// The whole file as bytes; empty when it cannot be opened.
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the file with exactly these bytes.
inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace ruzovired::testing
