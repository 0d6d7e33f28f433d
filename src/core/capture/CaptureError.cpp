/*
 * Each factory fixes a kind, and the constructor derives the what() text from it while keeping the
 * caller's message separately.
 */
#include "capture/CaptureError.h"

#include <utility>

namespace ruzovired {
namespace {

std::string describe(CaptureError::Kind kind, const std::string& message) {
    switch (kind) {
        case CaptureError::Kind::sourceFailed:
            return message;
        case CaptureError::Kind::alreadyRunning:
            return "alreadyRunning";
        case CaptureError::Kind::notRunning:
            return "notRunning";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

}  // namespace

// The base is initialized before the members, so describe reads message before it is moved into
// message_.
CaptureError::CaptureError(Kind kind, std::string message)
    : std::runtime_error(describe(kind, message)), kind_(kind), message_(std::move(message)) {}

CaptureError CaptureError::sourceFailed(std::string message) {
    return {Kind::sourceFailed, std::move(message)};
}
CaptureError CaptureError::alreadyRunning() {
    return {Kind::alreadyRunning, {}};
}
CaptureError CaptureError::notRunning() {
    return {Kind::notRunning, {}};
}

}  // namespace ruzovired
