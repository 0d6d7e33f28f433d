/*
 * Classifies an error by testing it and then the errors nested inside it, one level at a time,
 * until a test matches or the chain ends. The overloads for exception_ptr rethrow to obtain a
 * std::exception and then join the same walk. Both tests rely on errnoOf to turn differing error
 * types into one number.
 */
#include "storage/WriteFailure.h"

#include <cerrno>
#include <optional>
#include <system_error>

#include "storage/RecordingStoreError.h"
#include "support/FileError.h"

namespace ruzovired::WriteFailure {
namespace {

constexpr int kMaxErrorsTested = 8;

std::optional<int> errnoOf(const std::exception& error) {
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        // Codes of other categories are not errno values and could equal ENOSPC or EIO by chance,
        // so they yield nothing.
        const auto& category = system->code().category();
        if (category == std::generic_category() || category == std::system_category()) {
            return system->code().value();
        }
        return std::nullopt;
    }
    if (const auto* file = dynamic_cast<const FileError*>(&error)) {
        return file->errorNumber();
    }
    return std::nullopt;
}

bool isOutOfSpace(const std::exception& error) {
    const auto code = errnoOf(error);
    // An empty optional equals no number, so an error without an errno is simply not a match.
    return code == ENOSPC || code == EDQUOT;
}

bool isGone(const std::exception& error) {
    // A store error is judged by its kind alone; the errno test is not tried on it.
    if (const auto* store = dynamic_cast<const RecordingStoreError*>(&error)) {
        return store->kind() == RecordingStoreError::Kind::notFound;
    }
    const auto code = errnoOf(error);
    return code == EIO || code == ENOENT;
}

// The error this one wraps, if it wraps one that is a std::exception.
template <class Visit>
bool visitUnderlying(const std::exception& error, Visit&& visit) {
    const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
    if (nested == nullptr || !nested->nested_ptr()) {
        return false;
    }
    // Rethrowing is how the exception_ptr becomes a typed reference. The visit runs inside the
    // handler, while that reference is certainly valid.
    try {
        std::rethrow_exception(nested->nested_ptr());
    } catch (const std::exception& underlying) {
        return visit(underlying);
    } catch (...) {
        return false;
    }
}

bool walk(const std::exception& error, bool (*test)(const std::exception&), int tested) {
    if (test(error)) {
        return true;
    }
    // The count covers the errors before this one: the eighth arrives with 7, 7 + 1 reaches the
    // limit, and the walk ends without looking beneath it.
    if (tested + 1 >= kMaxErrorsTested) {
        return false;
    }
    return visitUnderlying(
        error, [&](const std::exception& underlying) { return walk(underlying, test, tested + 1); });
}

bool walk(const std::exception_ptr& error, bool (*test)(const std::exception&)) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return walk(thrown, test, 0);
    } catch (...) {
        return false;
    }
}

}  // namespace

bool isDiskFull(const std::exception& error) {
    return walk(error, isOutOfSpace, 0);
}
bool isDiskFull(const std::exception_ptr& error) {
    return walk(error, isOutOfSpace);
}
bool isStorageUnavailable(const std::exception& error) {
    return walk(error, isGone, 0);
}
bool isStorageUnavailable(const std::exception_ptr& error) {
    return walk(error, isGone);
}

}  // namespace ruzovired::WriteFailure
