#include "capture/CaptureCoreError.h"

#include <utility>

namespace ruzovired {
namespace {

std::string describe(CaptureCoreError::Kind kind, const std::string& text, std::int32_t status) {
    if (kind == CaptureCoreError::Kind::osStatus) {
        return text + " failed: OSStatus " + std::to_string(status);
    }
    return "missing: " + text;
}

}  // namespace

CaptureCoreError::CaptureCoreError(Kind kind, std::string text, std::int32_t status)
    : std::runtime_error(describe(kind, text, status)),
      kind_(kind),
      text_(std::move(text)),
      status_(status) {}

CaptureCoreError CaptureCoreError::osStatus(std::string call, std::int32_t status) {
    return {Kind::osStatus, std::move(call), status};
}

CaptureCoreError CaptureCoreError::missing(std::string text) {
    return {Kind::missing, std::move(text), 0};
}

}  // namespace ruzovired
