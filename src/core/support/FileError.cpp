#include "support/FileError.h"

#include <cstring>

namespace ruzovired {
namespace {

std::string systemErrorText(int errorNumber) {
    char buffer[256] = {};
    // GNU strerror_r may return a static string instead of filling the buffer.
    return strerror_r(errorNumber, buffer, sizeof buffer);
}

std::string describe(int errorNumber, const std::string& operation, const std::filesystem::path& path) {
    return operation + " " + path.string() + ": " + systemErrorText(errorNumber);
}

}  // namespace

FileError::FileError(int errorNumber, std::string operation, std::filesystem::path path)
    : std::runtime_error(describe(errorNumber, operation, path)),
      errorNumber_(errorNumber),
      operation_(std::move(operation)),
      path_(std::move(path)) {}

}  // namespace ruzovired
